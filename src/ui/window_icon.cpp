/*
 * Turns an encoded picture into a window icon by moving decode_image's RGBA pixels and size into a
 * WindowIcon; the form without arguments decodes the embedded "window_icon" image; any failing
 * step yields none.
 */
#include "ui/window_icon.hpp"

#include <utility>

#include "ui/embedded_images.hpp"
#include "ui/image_decoder.hpp"

std::optional<WindowIcon> decode_window_icon(std::span<const unsigned char> encoded) {
    std::optional<RgbaImage> image = decode_image(encoded);
    if (!image) return std::nullopt;
    return WindowIcon{image->width, image->height, std::move(image->pixels)};
}

std::optional<WindowIcon> decode_window_icon() {
    const auto encoded = find_embedded_image("window_icon");
    if (!encoded) return std::nullopt;
    return decode_window_icon(*encoded);
}

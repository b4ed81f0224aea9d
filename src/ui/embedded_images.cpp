/*
 * Finds an embedded picture by scanning EMBEDDED_IMAGES in order and returning the data of the
 * first entry whose name matches exactly.
 */
#include "ui/embedded_images.hpp"

#include "embedded_image_data.hpp"

std::optional<std::span<const unsigned char>> find_embedded_image(std::string_view name) {
    for (const EmbeddedImage& image : EMBEDDED_IMAGES) {
        if (image.name == name) {
            return image.data;
        }
    }
    return std::nullopt;
}

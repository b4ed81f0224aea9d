/*
 * Holds an uploaded texture's name, id and size, and runs the store's release callback when the
 * texture is destroyed. check_texture_pixels rejects sizes that are not positive and pixel spans
 * that are not width * height * 4 bytes.
 */
#include <stdexcept>
#include <utility>

#include "platform/window/texture_uploader.hpp"

Texture::Texture(std::string name, ImTextureID id, int width, int height,
                 std::function<void()> release)
    : name_(std::move(name)),
      id_(id),
      width_(width),
      height_(height),
      release_(std::move(release)) {}

Texture::~Texture() {
    if (release_) release_();
}

void check_texture_pixels(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::invalid_argument("texture pixels do not match the size " +
                                    std::to_string(width) + "x" + std::to_string(height));
    }
}

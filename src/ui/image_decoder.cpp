/*
 * Decodes images held in memory into four-channel RGBA through stb_image. decode_png accepts data
 * only after checking the eight-byte PNG signature, then hands it to decode_image. decode_image
 * asks stb for four channels, copies the pixels into an owned RgbaImage, and frees stb's buffer on
 * every path.
 */
#include "ui/image_decoder.hpp"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory>

namespace {

constexpr std::array<unsigned char, 8> PNG_SIGNATURE = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};

}  // namespace

std::optional<RgbaImage> decode_png(std::span<const unsigned char> data) {
    // stb_image picks its decoder from the data; a PNG signature makes that the PNG decoder.
    if (data.size() < PNG_SIGNATURE.size() ||
        !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), data.begin())) {
        return std::nullopt;
    }
    return decode_image(data);
}

std::optional<RgbaImage> decode_image(std::span<const unsigned char> data) {
    // stb_image takes the length as an int, so empty data and data longer than INT_MAX are refused
    // before the cast.
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels_in_file = 0;
    // Requesting 4 channels makes the output RGBA whatever the file holds; the unique_ptr hands
    // the buffer back to stbi_image_free on every return.
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height,
                              &channels_in_file, 4),
        &stbi_image_free);
    if (!pixels || width < 1 || height < 1) return std::nullopt;
    // Computed in size_t, so a large width times height cannot overflow int.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return RgbaImage{width, height, {pixels.get(), pixels.get() + size}};
}

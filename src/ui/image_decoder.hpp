#pragma once
// Decodes encoded pictures held in memory into RGBA pixels.

#include <optional>
#include <span>

#include "ui/rgba_image.hpp"

// PNG data only, whatever else the bytes might also be read as; none when it fails to decode.
std::optional<RgbaImage> decode_png(std::span<const unsigned char> data);

// Any format the decoder recognises from the data; none when it fails to decode.
std::optional<RgbaImage> decode_image(std::span<const unsigned char> data);

#pragma once
// The faint logo under the sensor table.

#include <optional>

#include "platform/window/texture_uploader.hpp"

// Paints the logo at an eighth of its opacity into the current window, centred across the
// width of the window's content region and in its lower third, counted from the window's corner.
void draw_watermark(const std::optional<TextureHandle>& logo);

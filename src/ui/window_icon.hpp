#pragma once
// The program's icon for the window, decoded from the embedded picture.

#include <optional>
#include <span>

#include "platform/window/window.hpp"

// The encoded icon as RGBA at its own size, its format recognised from the data; none when
// it cannot be decoded.
std::optional<WindowIcon> decode_window_icon(std::span<const unsigned char> encoded);

// The embedded icon; none when it is missing or cannot be decoded.
std::optional<WindowIcon> decode_window_icon();

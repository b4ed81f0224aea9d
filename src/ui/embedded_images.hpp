#pragma once
// The program's pictures, built into it as PNG data from assets/ and found by file name without
// ".png": "usb_light", "usb_dark", ..., "keyboard_stop_button", "window_icon".

#include <optional>
#include <span>
#include <string_view>

// The PNG bytes of the named picture; none for a name that is not embedded (exact, case-sensitive).
std::optional<std::span<const unsigned char>> find_embedded_image(std::string_view name);

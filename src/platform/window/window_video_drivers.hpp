#pragma once
// The SDL video drivers the window may use on this platform.

#include <optional>
#include <string>

// A comma-separated list in order of preference; empty leaves the choice to SDL.
std::optional<std::string> allowed_video_drivers();

/*
 * On Windows no list is given, so SDL picks its own video driver.
 */
#include "platform/window/window_video_drivers.hpp"

std::optional<std::string> allowed_video_drivers() { return std::nullopt; }

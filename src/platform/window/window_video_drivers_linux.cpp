#include "platform/window/window_video_drivers.hpp"

// X11 first: injected keys reach X programs, and a native Wayland window gets no icon. Without
// either, SDL would fall back to its offscreen driver and "succeed" with no window at all.
std::optional<std::string> allowed_video_drivers() { return "x11,wayland"; }

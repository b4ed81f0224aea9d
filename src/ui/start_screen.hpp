#pragma once
// The page shown while the table cannot be: logo, what to do next, and its picture.

#include "platform/window.hpp"

void show_start_screen(const FrameContext& frame, bool connected, bool plates_known);

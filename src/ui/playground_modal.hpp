#pragma once
// The dialog that explains the online playground before it is opened in the browser.

#include "platform/window/window.hpp"

struct PlaygroundModal {
    bool open = false;

    // Draws the dialog while open; true in the frame in which the user confirms it.
    bool show(const FrameContext& frame);
};

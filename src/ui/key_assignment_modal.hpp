#pragma once
// The dialog that gives one plate a new key: the user presses it on the keyboard.

#include <optional>
#include <string>

#include "platform/window.hpp"

struct KeyAssignment {
    std::string receiver_id;
    std::string module_id;
    char32_t key;
};

struct KeyAssignmentModal {
    std::string receiver_id;
    std::string module_id;
    bool open = false;

    // Draws the dialog while open; returns the key captured in this frame, if any.
    std::optional<KeyAssignment> show(const FrameContext& frame);
};

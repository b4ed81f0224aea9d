#pragma once
// The dialog that gives one plate a new key: the user presses it on the keyboard.

#include <optional>
#include <span>
#include <string>

#include "platform/window/window.hpp"

struct KeyAssignment {
    std::string receiver_id;
    std::string module_id;
    char32_t key;
};

// What one frame's key presses do to the open dialog.
struct KeyCapture {
    std::optional<char32_t> key;  // '0'..'9' or 'a'..'z'; a later press replaces an earlier one
    bool close_requested = false;
};

// Reads the presses in order; only those without Alt, Ctrl, Shift or the platform's command
// modifier count, repeats included. Escape closes; a digit or letter is taken and closes.
KeyCapture capture_key(std::span<const KeyDown> key_downs);

struct KeyAssignmentModal {
    std::string receiver_id;
    std::string module_id;
    bool open = false;

    // Draws the dialog while open; returns the key captured in this frame, if any.
    std::optional<KeyAssignment> show(const FrameContext& frame);
};

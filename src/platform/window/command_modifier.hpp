#pragma once
// The modifier key that this platform's shortcuts use: Ctrl, or the Command key on macOS.

// True when a key press made with these keys held carries the command modifier; `gui` is the
// Command key on macOS and the Windows or Super key elsewhere.
bool command_modifier_held(bool ctrl, bool gui);

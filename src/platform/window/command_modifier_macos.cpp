/*
 * On macOS only the Command key counts; Ctrl is ignored.
 */
#include "platform/window/command_modifier.hpp"

bool command_modifier_held(bool /*ctrl*/, bool gui) { return gui; }

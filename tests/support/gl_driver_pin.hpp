#pragma once
// For test programs that open the real window under the leak checker: Mesa unloads its GL driver
// when SDL closes the X display, while memory that the driver still holds stays allocated, and
// the leak check at exit can then no longer see what held it. Pinned, the driver stays mapped.

// Call once the window's GL context exists.
void pin_loaded_gl_drivers();

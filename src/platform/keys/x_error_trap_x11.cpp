#include "platform/keys/x_error_trap_x11.hpp"

namespace {

// Xlib has one error handler for the process; only the user-interface thread sets traps.
XErrorTrap* INNERMOST_TRAP = nullptr;

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), outer_(INNERMOST_TRAP), previous_(XSetErrorHandler(&XErrorTrap::handle)) {
    INNERMOST_TRAP = this;
}

XErrorTrap::~XErrorTrap() {
    INNERMOST_TRAP = outer_;
    XSetErrorHandler(previous_);
}

bool XErrorTrap::failed_after_sync() {
    XSync(display_, False);
    return failed_;
}

int XErrorTrap::handle(Display* display, XErrorEvent* error) {
    XErrorTrap* outermost = nullptr;
    for (XErrorTrap* trap = INNERMOST_TRAP; trap != nullptr; trap = trap->outer_) {
        if (trap->display_ == display) {
            trap->failed_ = true;
            return 0;
        }
        outermost = trap;
    }
    if (outermost != nullptr && outermost->previous_ != nullptr) {
        return outermost->previous_(display, error);
    }
    return 0;
}

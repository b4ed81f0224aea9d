// GoogleTest before the X headers, whose None macro would break its own None.
#include <gtest/gtest.h>

#include "platform/keys/keyboard_layout_x11.hpp"
#include "platform/keys/x_error_trap_x11.hpp"
#include "support/xvfb.hpp"

namespace {

// Counts the errors that reach the handler the fixture installs; the fixture constructor resets
// it, so each test starts from zero.
int ERRORS_SEEN_BEFORE = 0;

// Put in place of Xlib's default handler, which ends the program, so an error that no trap catches
// is counted instead of fatal.
int count_error(Display*, XErrorEvent*) {
    ++ERRORS_SEEN_BEFORE;
    return 0;
}

// A request the server refuses: keycodes below 8 do not exist.
void make_a_bad_request(Display* display) {
    int per_keycode = 0;
    // Keycode 1 lies below the lowest keycode of 8, so the server answers with an error. The call
    // waits for its reply, so the error has been handled by the time it returns.
    KeySym* syms = XGetKeyboardMapping(display, 1, 1, &per_keycode);
    if (syms != nullptr) XFree(syms);
}

class XErrorTrapUnderXvfb : public ::testing::Test {
  protected:
    XErrorTrapUnderXvfb()
        : ours_(XOpenDisplay(server_.display_name().c_str())),
          other_(XOpenDisplay(server_.display_name().c_str())) {
        // The destructor puts the saved handler back. Errors that a trap passes on, and errors
        // after a trap has ended, should land in this counter.
        previous_ = XSetErrorHandler(&count_error);
        ERRORS_SEEN_BEFORE = 0;
    }
    ~XErrorTrapUnderXvfb() override { XSetErrorHandler(previous_); }

    Xvfb server_;
    DisplayConnection ours_;
    DisplayConnection other_;
    XErrorHandler previous_ = nullptr;
};

// Xlib's default handler ends the program on such an error.
TEST_F(XErrorTrapUnderXvfb, CatchesItsConnectionsErrorAndLeavesOthersToTheHandlerThereWas) {
    ASSERT_TRUE(ours_ && other_);
    {
        XErrorTrap trap(ours_.get());
        EXPECT_FALSE(trap.failed_after_sync());
        make_a_bad_request(ours_.get());
        EXPECT_TRUE(trap.failed());
        EXPECT_EQ(ERRORS_SEEN_BEFORE, 0);

        make_a_bad_request(other_.get());
        EXPECT_EQ(ERRORS_SEEN_BEFORE, 1) << "another connection's error";
    }
    make_a_bad_request(ours_.get());
    EXPECT_EQ(ERRORS_SEEN_BEFORE, 2) << "the handler there was is back";
}

// The inner trap watches the other connection. It must not claim the error on ours_, and the outer
// trap must still record it even while the inner one is the newer.
TEST_F(XErrorTrapUnderXvfb, NestedTrapsEachCatchTheirOwn) {
    ASSERT_TRUE(ours_ && other_);
    XErrorTrap outer(ours_.get());
    {
        XErrorTrap inner(other_.get());
        make_a_bad_request(ours_.get());
        EXPECT_FALSE(inner.failed());
    }
    EXPECT_TRUE(outer.failed());
    EXPECT_EQ(ERRORS_SEEN_BEFORE, 0);
}

}  // namespace

#pragma once
// Catches the protocol errors of one X connection while it lives, so that a request that races a
// keyboard change (a keycode the new keyboard lacks) fails that request instead of ending the
// program in Xlib's default handler. Errors of other connections go to the handler there was.
// It covers the requests whose answer comes while it lives: a request with a reply, or those
// before a call of failed_after_sync().

#include <X11/Xlib.h>

class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Whether an error has come so far.
    bool failed() const { return failed_; }
    // Waits for the server's answer to every request so far, then says whether one failed.
    bool failed_after_sync();

  private:
    Display* display_;
    XErrorTrap* outer_;
    XErrorHandler previous_;
    bool failed_ = false;

    static int handle(Display* display, XErrorEvent* error);
};

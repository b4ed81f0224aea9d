/*
 * Opens its own X connection and a small window that it maps, focuses and waits on, so that key
 * events for the focused window arrive here. next waits for one key press or release and turns it
 * into a RecordedKey, with the keysym looked up and the local arrival time. collect and
 * collect_until_quiet call next repeatedly. keys_down, keysyms_of and empty_keycodes ask the
 * server about keyboard state and mapping instead of reading the event queue.
 */
#include "support/x_key_recorder.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <stdexcept>

namespace {

// One deadline covers both the map wait and the focus wait, so the constructor gives up within 10
// s in all.
constexpr std::chrono::seconds READY_TIMEOUT{10};

// Waits for events on the connection until one matches or the deadline passes.
template <typename Match>
bool wait_for_event(Display* display, std::chrono::steady_clock::time_point deadline, XEvent& event,
                    Match match) {
    for (;;) {
        // Events Xlib has already queued are drained first, since poll sees only data not yet read
        // from the socket. A MappingNotify refreshes Xlib's keymap before matching, so later
        // lookups use the new binding, and non-matching events are dropped.
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
            if (match(event)) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wanted{ConnectionNumber(display), POLLIN, 0};
        // The extra millisecond makes up for truncating to whole milliseconds, so the wait does
        // not end just short of the deadline. Whatever poll returns, the loop checks the queue and
        // the clock again.
        poll(&wanted, 1, static_cast<int>(left.count()) + 1);
    }
}

}  // namespace

XKeyRecorder::XKeyRecorder(const std::string& display_name, int x, int y)
    : display_(XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("the key recorder cannot open the X display " + display_name);
    }
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, 320, 200, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XStoreName(display_, window_, "x_key_recorder");
    XSelectInput(display_, window_,
                 KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(display_, window_);

    const auto deadline = std::chrono::steady_clock::now() + READY_TIMEOUT;
    XEvent event;
    const bool mapped = wait_for_event(display_, deadline, event, [&](const XEvent& e) {
        return e.type == MapNotify && e.xmap.window == window_;
    });
    // Focus is requested only once the window is mapped, because X refuses focus to a window that
    // is not viewable.
    if (mapped) XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    const bool focused = mapped && wait_for_event(display_, deadline, event, [&](const XEvent& e) {
                             return e.type == FocusIn && e.xfocus.window == window_;
                         });
    if (!focused) {
        // The display is closed here because a constructor that throws never runs the destructor.
        XCloseDisplay(display_);
        throw std::runtime_error("the key recorder's window did not get the input focus");
    }
    // Xlib reads its keyboard map and asks for map changes only at the first lookup, and the
    // server may take that request after a binding made by then: the change would never be
    // announced. The first lookup is made here, and the server has the request on return.
    XkbKeycodeToKeysym(display_, 0, 0, 0);
    XSync(display_, False);
}

XKeyRecorder::~XKeyRecorder() { XCloseDisplay(display_); }

std::optional<RecordedKey> XKeyRecorder::next(std::chrono::milliseconds timeout) {
    XEvent event;
    const bool got =
        wait_for_event(display_, std::chrono::steady_clock::now() + timeout, event,
                       [](const XEvent& e) { return e.type == KeyPress || e.type == KeyRelease; });
    if (!got) return std::nullopt;
    const auto received = std::chrono::steady_clock::now();
    KeySym keysym = NoSymbol;
    char text[32];
    // Only the keysym is kept from the lookup; the text buffer is unused. State and server time
    // come from the event, and received from the local steady clock.
    XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
    return RecordedKey{event.type == KeyPress, event.xkey.keycode, keysym,
                       event.xkey.state,       received,           event.xkey.time};
}

std::vector<RecordedKey> XKeyRecorder::collect(std::size_t count,
                                               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<RecordedKey> keys;
    // The remaining time is recomputed before each call, and the loop stops at the deadline or
    // when next times out, so fewer than count keys may come back.
    while (keys.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        auto key = next(left);
        if (!key) break;
        keys.push_back(*key);
    }
    return keys;
}

std::vector<RecordedKey> XKeyRecorder::collect_until_quiet(std::chrono::milliseconds quiet) {
    std::vector<RecordedKey> keys;
    while (auto key = next(quiet)) keys.push_back(*key);
    return keys;
}

std::vector<unsigned> XKeyRecorder::keys_down() const {
    char keymap[32];
    XQueryKeymap(display_, keymap);
    std::vector<unsigned> down;
    for (unsigned keycode = 0; keycode < 256; ++keycode) {
        // XQueryKeymap gives one bit per keycode, lowest bit first: keycode 38 is bit 6 of byte 4.
        if (keymap[keycode / 8] & (1 << (keycode % 8))) down.push_back(keycode);
    }
    return down;
}

std::vector<unsigned long> XKeyRecorder::keysyms_of(unsigned keycode) const {
    int per_keycode = 0;
    // Asks for one keycode's row of keysyms. per_keycode gives its width, empty slots hold
    // NoSymbol, and the array is freed with XFree.
    KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(keycode), 1, &per_keycode);
    std::vector<unsigned long> keysyms;
    for (int i = 0; i < per_keycode; ++i) {
        if (syms[i] != NoSymbol) keysyms.push_back(syms[i]);
    }
    XFree(syms);
    return keysyms;
}

std::vector<unsigned> XKeyRecorder::empty_keycodes() const {
    std::vector<unsigned> empty;
    // Starts at 8, the lowest keycode X allows; each keycode costs one XGetKeyboardMapping
    // request.
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
        if (keysyms_of(keycode).empty()) empty.push_back(keycode);
    }
    return empty;
}

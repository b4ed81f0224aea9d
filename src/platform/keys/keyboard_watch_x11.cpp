#include "platform/keys/keyboard_watch_x11.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

KeyboardWatch::KeyboardWatch(const char* display_name, std::function<void()> on_change)
    : display_(XOpenDisplay(display_name)), on_change_(std::move(on_change)) {
    if (!display_) throw std::runtime_error("cannot open the X display to watch the keyboard");
    int opcode = 0, event_base = 0, error_base = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_.get(), &opcode, &event_base, &error_base, &major, &minor)) {
        throw std::runtime_error("the X server offers no XKEYBOARD extension");
    }
    XkbSelectEvents(display_.get(), XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                    XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    XkbSelectEventDetails(display_.get(), XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                          XkbGroupStateMask);
    XFlush(display_.get());
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make the keyboard watch's pipe: ") +
                                 std::strerror(errno));
    }
    stop_read_ = pipe_ends[0];
    stop_write_ = pipe_ends[1];
    thread_ = std::thread([this] { run(); });
}

KeyboardWatch::~KeyboardWatch() {
    const char stop = 0;
    while (write(stop_write_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(stop_read_);
    close(stop_write_);
}

void KeyboardWatch::run() {
    Display* display = display_.get();
    pollfd waits[] = {{ConnectionNumber(display), POLLIN, 0}, {stop_read_, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        if ((waits[0].revents & (POLLERR | POLLHUP)) != 0) return;
        // Every event this connection gets announces a change: it asked for nothing else.
        bool changed = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            changed = true;
        }
        if (changed) {
            ++changes_;
            on_change_();
        }
    }
}

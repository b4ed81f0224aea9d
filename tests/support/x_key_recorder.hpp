#pragma once
// A plain X client that records the key events it receives: its own window, mapped and given the
// input focus, so injected keys land there as they would in any program of the session.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

struct RecordedKey {
    bool pressed;
    unsigned keycode;
    // What the client sees: the keysym resolved with the layout and the event's modifiers.
    unsigned long keysym;
    // The event's raw modifier bits (ShiftMask is 1).
    unsigned state;
    // When the recorder took the event off the connection.
    std::chrono::steady_clock::time_point received;
    // When the server sent it, in the server's milliseconds: right however late it is read.
    unsigned long server_time = 0;
};

class XKeyRecorder {
  public:
    // Opens the display (":N"; empty for DISPLAY) and returns once the window, its top-left
    // corner at (x, y) of the screen, has the focus. Throws std::runtime_error when it cannot.
    explicit XKeyRecorder(const std::string& display_name, int x = 0, int y = 0);
    ~XKeyRecorder();
    XKeyRecorder(const XKeyRecorder&) = delete;
    XKeyRecorder& operator=(const XKeyRecorder&) = delete;

    // The next key event, or none when the timeout passes first.
    std::optional<RecordedKey> next(std::chrono::milliseconds timeout);
    // Key events until `count` have arrived or the timeout has passed.
    std::vector<RecordedKey> collect(std::size_t count, std::chrono::milliseconds timeout);
    // Key events that arrive until the connection has been quiet for `quiet`.
    std::vector<RecordedKey> collect_until_quiet(std::chrono::milliseconds quiet);

    // Keycodes that the server holds down right now (XQueryKeymap).
    std::vector<unsigned> keys_down() const;
    // The keysyms the server maps to a keycode, all levels and groups (core mapping).
    std::vector<unsigned long> keysyms_of(unsigned keycode) const;
    // The keycodes to which the server maps no keysym at all.
    std::vector<unsigned> empty_keycodes() const;

    unsigned long window() const { return window_; }

  private:
    _XDisplay* display_;
    unsigned long window_;
};

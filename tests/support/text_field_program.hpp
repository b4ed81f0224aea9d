#pragma once
// A real program's text field on a test's X server, focused, reporting what it receives: a
// browser page, a Qt 5 or Qt 6 text edit, a GTK 3 text view, an SDL 2 text input (the tools
// text_field.html, text_field_qt.py, text_field_gtk.py, sdl_text_field).

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/temporary_directory.hpp"
#include "support/x_window.hpp"

enum class TextFieldKind { Chromium, Qt5, Qt6, Gtk3, Sdl2 };

std::string name_of(TextFieldKind kind);

// One thing the field reported, in the order it came: SDL 2's text and key events, Chromium's
// key events.
struct FieldEvent {
    enum class Kind { Text, KeyDown, KeyUp };
    Kind kind = Kind::Text;
    std::string text;         // UTF-8: of a text event; Chromium's `key` of a key event
    int scancode = 0;         // SDL's, of a key event
    int sym = 0;              // SDL's keycode, of a key event
    unsigned x_keycode = 0;   // the X server's keycode, of an SDL key event
    std::string code;         // Chromium's `code` of a key event (KeyA, ShiftLeft)
    bool repeat = false;      // a key-down the desktop's key repeat made
};

class TextFieldProgram {
  public:
    // Starts the program, gives its window the input focus through the probe and returns once
    // the field reports that it has the keyboard. Throws std::runtime_error, with the program's
    // output, when it does not come up.
    TextFieldProgram(TextFieldKind kind, const std::string& display_name, XWindowProbe& probe);
    // Asks the program to end (SIGTERM), so that a browser takes its helper processes along.
    ~TextFieldProgram();
    TextFieldProgram(const TextFieldProgram&) = delete;
    TextFieldProgram& operator=(const TextFieldProgram&) = delete;

    // What the field holds (the toolkits report their whole text; SDL's text events are joined).
    std::string text() const;
    std::u32string characters() const;
    // Waits until the field holds at least this many characters.
    bool wait_for_characters(std::size_t count, std::chrono::milliseconds timeout) const;
    std::vector<FieldEvent> events() const;
    // The program's own lines, for a failure's message.
    std::string log() const;
    Window window() const { return window_; }
    TextFieldKind kind() const { return kind_; }

  private:
    std::vector<std::string> lines() const;
    void wait_for_a_shift_round_trip(XWindowProbe& probe) const;

    TextFieldKind kind_;
    TemporaryDirectory folder_;
    std::optional<ChildProcess> process_;
    Window window_ = 0;
};

#pragma once
// A private X server for one test: Xvfb on a display number of its own choosing, with keyboard
// and screen like a plain desktop. Stopped when the object goes away.

#include <sys/types.h>
#include <string>
#include <vector>

class Xvfb {
  public:
    // Extra arguments go after the standard ones, e.g. {"-extension", "XTEST"} to turn XTEST off.
    // Throws std::runtime_error when the server does not come up.
    explicit Xvfb(const std::vector<std::string>& extra_args = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", for XOpenDisplay or the DISPLAY variable.
    const std::string& display_name() const { return display_name_; }

    // Gives the keyboard another layout with setxkbmap ("us", "de", "us,de" for two groups).
    // Throws std::runtime_error when setxkbmap fails.
    void set_keyboard_layout(const std::string& layout) const;

  private:
    pid_t pid_ = -1;
    std::string display_name_;
};

// Sets DISPLAY (or removes it, for an empty name) for the lifetime of the object.
class ScopedDisplayVariable {
  public:
    explicit ScopedDisplayVariable(const std::string& display_name);
    ~ScopedDisplayVariable();
    ScopedDisplayVariable(const ScopedDisplayVariable&) = delete;
    ScopedDisplayVariable& operator=(const ScopedDisplayVariable&) = delete;

  private:
    bool had_value_ = false;
    std::string old_value_;
};

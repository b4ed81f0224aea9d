#pragma once
// Tells the program when the desktop changes its keyboard layout or group, so that keys bound
// ahead follow the change at once, while the user-interface thread sleeps, not at the next step.
// A thread of its own waits on an X connection of its own.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/keys/keyboard_layout_x11.hpp"

class KeyboardWatch {
  public:
    // Calls on_change on the watch's thread after every change; it must be safe from any thread.
    // Throws std::runtime_error when the display cannot be opened.
    KeyboardWatch(const char* display_name, std::function<void()> on_change);
    ~KeyboardWatch();
    KeyboardWatch(const KeyboardWatch&) = delete;
    KeyboardWatch& operator=(const KeyboardWatch&) = delete;

    // Counts the changes seen so far, from any thread: a reader whose own connection has not yet
    // received a change this one has seen knows to wait for it.
    unsigned changes() const { return changes_.load(); }

  private:
    void run();

    DisplayConnection display_;
    std::function<void()> on_change_;
    int stop_read_ = -1;
    int stop_write_ = -1;
    std::atomic<unsigned> changes_{0};
    std::thread thread_;
};

#pragma once
// Turns repaint requests from any thread into as few wake-ups of the window's event loop as
// keep every request answered by a frame that starts after it.

#include <atomic>
#include <functional>
#include <mutex>

class RepaintChannel {
  public:
    // `wake` puts one wake-up into the event loop; it must not block on the user interface.
    explicit RepaintChannel(std::function<void()> wake);

    // Any thread. Collapses with every other request made before the next frame begins.
    void request();

    // User-interface thread, at the start of a frame: requests from now on bring another frame.
    void begin_frame();

    // After this returns, requests do nothing; the event loop may be gone.
    void close();

  private:
    std::function<void()> wake_;
    std::atomic<bool> pending_ = false;
    std::mutex wake_mutex_;
    bool open_ = true;
};

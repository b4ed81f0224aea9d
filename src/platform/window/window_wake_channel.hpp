#pragma once
// Turns requests from any thread into as few wake-ups of the window's event loop as keep every
// request answered by something the loop does after it: a frame for repaints, a call of the
// application's wake-up handler for wake-up requests.

#include <atomic>
#include <functional>
#include <mutex>

class WakeChannel {
  public:
    // `wake` puts one wake-up into the event loop; it must not block on the user interface.
    explicit WakeChannel(std::function<void()> wake);

    // Any thread. Collapses with every other request made before the next rearm().
    void request();

    // User-interface thread, just before it answers: requests from now on wake the loop again.
    void rearm();

    // After this returns, requests do nothing; the event loop may be gone.
    void close();

  private:
    std::function<void()> wake_;
    std::atomic<bool> pending_ = false;
    std::mutex wake_mutex_;
    bool open_ = true;
};

#pragma once
// Polls a condition until it holds or a generous deadline passes, for tests of threads: never
// a fixed sleep as synchronisation, and no timing is asserted.

#include <chrono>
#include <thread>

template <typename Condition>
bool wait_until(Condition condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

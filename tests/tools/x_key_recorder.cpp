// Test-only X client: records the keys typed into its focused window and prints one line each.
//   ready <window id hex>                       once the window has the focus
//   press|release <keysym hex> <monotonic ns> <state hex> <keycode>
// The nanoseconds are CLOCK_MONOTONIC (steady_clock), comparable with other processes' stamps.
// Usage: x_key_recorder [display]; runs until killed or the X server goes away.

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "support/x_key_recorder.hpp"

int main(int argc, char** argv) {
    try {
        XKeyRecorder recorder(argc > 1 ? argv[1] : "");
        std::printf("ready 0x%lx\n", recorder.window());
        std::fflush(stdout);
        for (;;) {
            const auto key = recorder.next(std::chrono::hours(1));
            if (!key) continue;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                key->received.time_since_epoch())
                                .count();
            std::printf("%s 0x%lx %lld 0x%x %u\n", key->pressed ? "press" : "release", key->keysym,
                        static_cast<long long>(ns), key->state, key->keycode);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "x_key_recorder: %s\n", error.what());
        return 1;
    }
}

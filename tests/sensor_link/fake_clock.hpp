#pragma once
// A monotonic clock that the test moves by hand. It counts its readings, so a test can wait
// until the reader loop, which reads it on every turn, has turned a few more times.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "module/key_state_manager.hpp"

class FakeClock {
  public:
    static constexpr MonotonicInstant ORIGIN = MonotonicInstant(std::chrono::hours(1000));

    void set(std::chrono::milliseconds since_origin) { state_->now_ms = since_origin.count(); }

    // The next readings return these instants, one each, before the clock goes back to the
    // instant that set() gave.
    void script(std::initializer_list<std::chrono::milliseconds> readings) {
        std::lock_guard lock(state_->mutex);
        for (auto reading : readings) state_->scripted.push_back(reading.count());
    }

    std::uint64_t readings() const { return state_->readings; }

    // Shares the clock's state, so it stays valid in threads that outlive the test object.
    MonotonicClock function() const {
        return [state = state_] {
            std::int64_t now = state->now_ms;
            {
                std::lock_guard lock(state->mutex);
                if (!state->scripted.empty()) {
                    now = state->scripted.front();
                    state->scripted.pop_front();
                }
            }
            ++state->readings;
            return ORIGIN + std::chrono::milliseconds(now);
        };
    }

  private:
    struct State {
        std::atomic<std::int64_t> now_ms{0};
        std::atomic<std::uint64_t> readings{0};
        std::mutex mutex;
        std::deque<std::int64_t> scripted;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

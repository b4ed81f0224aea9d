/*
 * Drives KeyRepeat::check by hand. One FakeClock is shared by the repeat and the key state, so
 * holds and checks happen at chosen instants. From the cases: a key held for at least 500 ms is
 * pressed again, no sooner than 100 ms after the last counted check. A check made with simulation
 * off is not counted.
 */
#include "module/treadgrid/key_repeat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_clock.hpp"
#include "key_event_printing.hpp"

namespace {

using namespace std::chrono_literals;

// Keys held together come out of one check in an order the tests do not fix. Sorting by code point
// makes the vector comparisons stable.
std::vector<KeyEvent> sorted_by_key(std::vector<KeyEvent> events) {
    std::sort(events.begin(), events.end(),
              [](const KeyEvent& left, const KeyEvent& right) { return left.key < right.key; });
    return events;
}

class KeyRepeatCheck : public testing::Test {
  protected:
    // The repeat starts counting at 0 ms.
    KeyRepeatCheck() : repeat(clock.function()) {}

    // The key state reads the clock when it records the press, so setting the clock first makes
    // since the start of the hold.
    void hold(char32_t key, std::chrono::milliseconds since) {
        clock.set(since);
        update_key_state_direct(key_state, true, key, "0AB3_0042_0");
    }

    // One check, then every event it queued, with the channel emptied for the next call.
    std::vector<KeyEvent> check_at(std::chrono::milliseconds at) {
        clock.set(at);
        repeat.check(key_state, channel.first, simulation);
        std::vector<KeyEvent> events;
        while (auto event = channel.second.try_receive()) events.push_back(*event);
        return events;
    }

    FakeClock clock;
    Guarded<KeyStateManager> key_state{clock.function()};
    std::pair<KeySender, KeyReceiver> channel = make_key_channel();
    std::atomic<bool> simulation{true};
    KeyRepeat repeat;
};

TEST_F(KeyRepeatCheck, KeyHeldHalfASecondIsPressedAgainAtMostEvery100Ms) {
    hold(U'a', 0ms);
    EXPECT_TRUE(check_at(499ms).empty());
    EXPECT_EQ(check_at(599ms), std::vector{KeyEvent::press(U'a')});
    EXPECT_TRUE(check_at(698ms).empty());
    EXPECT_EQ(check_at(699ms), std::vector{KeyEvent::press(U'a')});
}

TEST_F(KeyRepeatCheck, HeldExactly500MsCounts) {
    hold(U'a', 0ms);
    EXPECT_EQ(check_at(500ms), std::vector{KeyEvent::press(U'a')});
}

TEST_F(KeyRepeatCheck, NothingHappensWithinTheFirst100Ms) {
    // The key has been held for 2099 ms at the first check. The repeat still waits 100 ms from its
    // own start at 0 ms, so 99 ms gives nothing and 100 ms gives a press.
    hold(U'a', -2000ms);
    EXPECT_TRUE(check_at(99ms).empty());
    EXPECT_EQ(check_at(100ms), std::vector{KeyEvent::press(U'a')});
}

TEST_F(KeyRepeatCheck, ReleasedKeyIsNotRepeated) {
    hold(U'a', 0ms);
    update_key_state_direct(key_state, false, U'a', "0AB3_0042_0");
    EXPECT_TRUE(check_at(1000ms).empty());
}

// With simulation off the check is not counted, so switching it on repeats at the next turn.
TEST_F(KeyRepeatCheck, SimulationOffLeavesTheLastCheckWhereItWas) {
    // At 150 ms the key has been held 1150 ms, but simulation is off. The last counted check is
    // still at 0 ms, so 160 ms is past the 100 ms gap and repeats.
    hold(U'a', -1000ms);
    simulation = false;
    EXPECT_TRUE(check_at(150ms).empty());
    simulation = true;
    EXPECT_EQ(check_at(160ms), std::vector{KeyEvent::press(U'a')});
}

// A check that finds nothing to repeat still counts as the last check.
TEST_F(KeyRepeatCheck, CheckWithNothingHeldStillCounts) {
    // The check at 100 ms counts even with nothing held. At 150 ms only 50 ms have passed, so
    // nothing is sent; at 200 ms the gap is 100 ms and the key repeats.
    EXPECT_TRUE(check_at(100ms).empty());
    hold(U'a', -1000ms);
    EXPECT_TRUE(check_at(150ms).empty());
    EXPECT_EQ(check_at(200ms), std::vector{KeyEvent::press(U'a')});
}

// The hold is measured at the instant taken under the lock; the next check counts from the
// instant the check began.
TEST_F(KeyRepeatCheck, HoldIsMeasuredUnderTheLockAndTheCheckCountsFromItsStart) {
    hold(U'a', 0ms);
    hold(U'b', -1000ms);
    // The check's first clock reading gives 100 ms (its start, and the next check's base). The
    // reading under the lock gives 500 ms, so 'a' has been held exactly 500 ms. At 200 ms the gap
    // since 100 ms is 100 ms: 'b' (1200 ms held) repeats, while 'a' (200 ms held) does not.
    clock.script({100ms, 500ms});
    EXPECT_EQ(sorted_by_key(check_at(0ms)),
              (std::vector{KeyEvent::press(U'a'), KeyEvent::press(U'b')}));
    EXPECT_EQ(check_at(200ms), std::vector{KeyEvent::press(U'b')});
}

TEST_F(KeyRepeatCheck, EveryHeldKeyGetsOnePressAndNoRelease) {
    hold(U'a', 0ms);
    hold(U'\u00A7', 0ms);
    // 'Q' is held on another field id. Each held key gets a single press however many fields hold
    // it.
    update_key_state_direct(key_state, true, U'Q', "0AB3_0043_1");
    EXPECT_EQ(
        sorted_by_key(check_at(700ms)),
        (std::vector{KeyEvent::press(U'Q'), KeyEvent::press(U'a'), KeyEvent::press(U'\u00A7')}));
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "support/table_page.hpp"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A key is down in the desktop exactly while a step holds it. The desktop repeats a held key
// after 300 ms, ten times a second, so a key left down keeps typing.
class HeldKeys : public TablePage {
  protected:
    HeldKeys() : TablePage({"-ardelay", "300", "-arinterval", "100"}) {}

    // The step on the plate, seen pressing `key` in the recorder.
    XKeyRecorder& step_on(unsigned long key = 'a') {
        XKeyRecorder& keys = start_recorder();
        receiver.write(STEP);
        const auto press = keys.next(20s);
        EXPECT_TRUE(press && press->pressed && press->keysym == key) << "the step typed no key";
        return keys;
    }

    // Nothing holds a key but `held` since `since`: 0.6 s later no other key is down (and
    // `held` is), and nothing else is typed in the second after.
    void expect_nothing_else_down(XKeyRecorder& keys, SteadyClock::time_point since,
                                  std::optional<unsigned long> held = std::nullopt) {
        std::this_thread::sleep_until(since + 600ms);
        // What came before now.
        keys.collect_until_quiet(50ms);
        bool held_is_down = false;
        for (unsigned keycode : keys.keys_down()) {
            const auto keysyms = keys.keysyms_of(keycode);
            const bool is_held =
                held && std::find(keysyms.begin(), keysyms.end(), *held) != keysyms.end();
            held_is_down = held_is_down || is_held;
            EXPECT_TRUE(is_held) << "keycode " << keycode << " is down"
                                 << (keysyms.empty() ? "" : ", keysym ")
                                 << (keysyms.empty() ? 0 : keysyms.front());
        }
        EXPECT_TRUE(!held || held_is_down) << "the step does not hold the new key";
        for (const RecordedKey& typed : keys.collect(SIZE_MAX, 1000ms)) {
            EXPECT_TRUE(held && typed.keysym == *held) << "typed on: keysym " << typed.keysym;
        }
    }
};

TEST_F(HeldKeys, SimulationSwitchedOffLetsGoOfTheHeldKeyAtOnce) {
    XKeyRecorder& keys = step_on();
    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    expect_nothing_else_down(keys, SteadyClock::now());
}

TEST_F(HeldKeys, ThresholdRaisedAboveTheStepReleasesAtThePlatesNextFrame) {
    XKeyRecorder& keys = step_on();
    click(THRESHOLD_SLIDER_TOP[0], THRESHOLD_SLIDER_TOP[1]);
    ASSERT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"0001_0001\": 180") == std::string::npos;
    })) << read_text(settings());
    // The foot is still on the plate.
    receiver.write(STEP);
    expect_nothing_else_down(keys, SteadyClock::now());
}

TEST_F(HeldKeys, LostLinkLetsGoOfTheHeldKeyAtOnce) {
    XKeyRecorder& keys = step_on();
    receiver.hang_up();
    expect_nothing_else_down(keys, SteadyClock::now());
}

// The plate's key is one the key dialog ignores, so the desktop's repeat of the held key does
// not answer the dialog before the test's own key does.
class HeldKeyReassigned : public HeldKeys {
  protected:
    void SetUp() override {
        std::ofstream(settings()) << R"({"thresholds": {"0001_0001": 180}, )"
                                  << R"("key_assignments": {"0001_0001": "-"}, )"
                                  << R"("language": "German"})";
        HeldKeys::SetUp();
    }
};

TEST_F(HeldKeyReassigned, NewKeyReleasesTheOldOneAndTheStepHoldsTheNewOne) {
    XKeyRecorder& keys = step_on('-');
    click(ASSIGN_KEY_BUTTON[0], ASSIGN_KEY_BUTTON[1]);
    probe.focus(window);
    // A quick tap: the step's press of q comes within milliseconds, and the test's own release
    // of the same key after it would let it go.
    probe.press_key('q', true);
    probe.press_key('q', false);
    ASSERT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"0001_0001\": \"q\"") != std::string::npos;
    })) << read_text(settings());
    const auto reassigned = SteadyClock::now();
    probe.focus(keys.window());
    expect_nothing_else_down(keys, reassigned, 'q');

    receiver.write(REST);
    expect_nothing_else_down(keys, SteadyClock::now());
}

}  // namespace

/*
 * Drives KeyStateManager through tables of field recordings under a fake clock. After every step
 * it checks the printed line, the key's combined state and its press time. Further tests check the
 * initial state, the order of the key pool, and that each recorded field keeps its own entry.
 */
#include "module/key_state_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "key_state_line.hpp"

namespace {

using std::chrono::milliseconds;

// function() returns a lambda that captures this, so the FakeClock must outlive the manager that
// holds the clock; tests move now between calls.
struct FakeClock {
    MonotonicInstant now{};
    MonotonicClock function() {
        return [this] { return now; };
    }
};

// line is the exact standard output expected from this recording, empty when the key's combined
// state does not change.
struct Recording {
    char32_t key;
    bool pressed;
    std::string field_id;
    // What the recording must leave behind.
    bool key_state;
    // Instant of the key's press time in fake milliseconds; none when it has none.
    std::optional<int> press_time_ms;
    std::string line;
};

struct KeyStateCase {
    std::string name;
    std::vector<Recording> recordings;
};

void PrintTo(const KeyStateCase& key_state_case, std::ostream* out) { *out << key_state_case.name; }

// Recording i happens at fake instant (i + 1) * 10 ms.
std::vector<KeyStateCase> key_state_cases() {
    // A key is pressed while any of its fields is pressed; the line and the press time change only
    // when that combined state flips. In TwoFieldsOfOneKeyCombine: at 10 ms field 0 presses 'a'
    // (line printed, press time 10); at 20 ms field 1 changes nothing; at 30 ms releasing field 0
    // leaves 'a' held by field 1; at 40 ms releasing field 1 releases 'a', prints that field's id
    // and removes the press time; at 50 ms a new press sets it to 50.
    return {
        {"TwoFieldsOfOneKeyCombine",
         {
             {U'a', true, "0AB3_0042_0", true, 10, line("a", false, true, "a_0AB3_0042_0")},
             {U'a', true, "0AB3_0042_1", true, 10, ""},
             {U'a', false, "0AB3_0042_0", true, 10, ""},
             {U'a', false, "0AB3_0042_1", false, {}, line("a", true, false, "a_0AB3_0042_1")},
             {U'a', true, "0AB3_0042_1", true, 50, line("a", false, true, "a_0AB3_0042_1")},
         }},
        {"TwoPlatesOfOneKeyCombine",
         {
             {U's', true, "0AB3_0042_3", true, 10, line("s", false, true, "s_0AB3_0042_3")},
             {U's', true, "0AB3_0043_3", true, 10, ""},
             {U's', false, "0AB3_0042_3", true, 10, ""},
             {U's', false, "0AB3_0043_3", false, {}, line("s", true, false, "s_0AB3_0043_3")},
         }},
        {"SameStateTwiceChangesNothing",
         {
             {U'd', true, "0AB3_0042_0", true, 10, line("d", false, true, "d_0AB3_0042_0")},
             {U'd', true, "0AB3_0042_0", true, 10, ""},
             {U'd', false, "0AB3_0042_0", false, {}, line("d", true, false, "d_0AB3_0042_0")},
             {U'd', false, "0AB3_0042_0", false, {}, ""},
         }},
        {"UnderscoreKeyCountsOnlyItsOwnFields",
         {
             {U'_', true, "0AB3_0042_0", true, 10, line("_", false, true, "__0AB3_0042_0")},
             {U'a', true, "_0AB3_0042_0", true, 20, line("a", false, true, "a__0AB3_0042_0")},
             {U'_', false, "0AB3_0042_0", false, {}, line("_", true, false, "__0AB3_0042_0")},
             {U'a', false, "_0AB3_0042_0", false, {}, line("a", true, false, "a__0AB3_0042_0")},
         }},
        {"KeyOutsideThePool",
         {
             {U'A', true, "0AB3_0042_0", true, 10, line("A", false, true, "A_0AB3_0042_0")},
             {U'\u00E9', true, "0AB3_0042_1", true, 20,
              line("\u00E9", false, true, "\u00E9_0AB3_0042_1")},
             {U'A', false, "0AB3_0042_0", false, {}, line("A", true, false, "A_0AB3_0042_0")},
         }},
        {"MultiByteKeyIsWrittenAsUtf8",
         {
             {U'\u00A7', true, "0AB3_0042_7", true, 10,
              line("\u00A7", false, true, "\u00A7_0AB3_0042_7")},
         }},
        // The plate's key went from f to g while field 0 was active: f_..._0 is never recorded
        // again and keeps f held.
        {"FieldNeverRecordedAgainKeepsItsKeyHeld",
         {
             {U'f', true, "0AB3_0042_0", true, 10, line("f", false, true, "f_0AB3_0042_0")},
             {U'g', false, "0AB3_0042_0", false, {}, ""},
             {U'f', true, "0AB3_0042_1", true, 10, ""},
             {U'f', false, "0AB3_0042_1", true, 10, ""},
         }},
    };
}

class KeyStateCaseTest : public testing::TestWithParam<KeyStateCase> {};

// Each step sets the clock to step * 10 ms before recording, so the expected press times are those
// multiples.
TEST_P(KeyStateCaseTest, RecordingsCombinePerKey) {
    FakeClock clock;
    KeyStateManager state(clock.function());
    int step = 0;
    for (const Recording& recording : GetParam().recordings) {
        ++step;
        clock.now = MonotonicInstant(milliseconds(step * 10));
        // Standard output is captured around each single recording, so every step's line is
        // compared on its own.
        testing::internal::CaptureStdout();
        state.set_key_state_for_field(recording.key, recording.pressed, recording.field_id);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), recording.line) << "recording " << step;

        // at() throws if the key has no entry, so this also checks that keys outside the pool,
        // such as 'A' and U+00E9, get one once recorded.
        EXPECT_EQ(state.key_states().at(recording.key), recording.key_state)
            << "recording " << step;
        const auto press_time = state.press_times().find(recording.key);
        if (recording.press_time_ms) {
            ASSERT_NE(press_time, state.press_times().end()) << "recording " << step;
            EXPECT_EQ(press_time->second, MonotonicInstant(milliseconds(*recording.press_time_ms)))
                << "recording " << step;
        } else {
            EXPECT_EQ(press_time, state.press_times().end()) << "recording " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KeyStateManager, KeyStateCaseTest, testing::ValuesIn(key_state_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(KeyStateManager, StartsWithEveryPoolKeyReleased) {
    // Built with the default clock; only the initial maps are checked, so no clock is called.
    const KeyStateManager state;
    EXPECT_EQ(state.key_states().size(), AVAILABLE_KEYS.size());
    for (char32_t key : AVAILABLE_KEYS) EXPECT_FALSE(state.key_states().at(key));
    EXPECT_TRUE(state.field_states().empty());
    EXPECT_TRUE(state.press_times().empty());
}

TEST(KeyStateManager, PoolHoldsTheFiftyEightKeysInOrder) {
    // The expected order is asdf, the ten digits, the remaining 22 lowercase letters, then 22
    // punctuation signs: 4 + 10 + 22 + 22 = 58.
    const std::u32string expected =
        U"asdf0123456789bceghijklmnopqrtuvwxyz!\"\u00A7$%&/()=?-_:;,.#+*~@";
    EXPECT_EQ(std::u32string(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end()), expected);
}

TEST(KeyStateManager, EveryRecordedFieldKeepsItsOwnEntry) {
    KeyStateManager state;
    // Releases of keys that were never pressed still create field entries: the three ids differ
    // because each begins with its key, so three entries result, all false.
    state.set_key_state_for_field(U'a', false, "0AB3_0042_0");
    state.set_key_state_for_field(U'b', false, "0AB3_0042_0");
    state.set_key_state_for_field(U'Z', false, "0AB3_0042_0");
    EXPECT_EQ(state.field_states().size(), 3u);
    EXPECT_FALSE(state.field_states().at("Z_0AB3_0042_0"));
    EXPECT_FALSE(state.key_states().at(U'Z')) << "a key outside the pool gets its entry";
}

}  // namespace

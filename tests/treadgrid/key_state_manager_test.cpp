#include "module/key_state_manager.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

struct FakeClock {
    MonotonicInstant now{};
    MonotonicClock function() {
        return [this] { return now; };
    }
};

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

std::string line(const std::string& key, bool from, bool to, const std::string& key_field_id) {
    auto text = [](bool state) { return state ? "true" : "false"; };
    return "  Key '" + key + "' state changed: " + text(from) + " -> " + text(to) +
           " (field: " + key_field_id + ")\n";
}

// Recording i happens at fake instant (i + 1) * 10 ms.
std::vector<KeyStateCase> key_state_cases() {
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

TEST_P(KeyStateCaseTest, RecordingsCombinePerKey) {
    FakeClock clock;
    KeyStateManager state(clock.function());
    int step = 0;
    for (const Recording& recording : GetParam().recordings) {
        ++step;
        clock.now = MonotonicInstant(milliseconds(step * 10));
        testing::internal::CaptureStdout();
        state.set_key_state_for_field(recording.key, recording.pressed, recording.field_id);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), recording.line) << "recording " << step;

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
    const KeyStateManager state;
    EXPECT_EQ(state.key_states().size(), AVAILABLE_KEYS.size());
    for (char32_t key : AVAILABLE_KEYS) EXPECT_FALSE(state.key_states().at(key));
    EXPECT_TRUE(state.field_states().empty());
    EXPECT_TRUE(state.press_times().empty());
}

TEST(KeyStateManager, PoolHoldsTheFiftyEightKeysInOrder) {
    const std::u32string expected =
        U"asdf0123456789bceghijklmnopqrtuvwxyz!\"\u00A7$%&/()=?-_:;,.#+*~@";
    EXPECT_EQ(std::u32string(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end()), expected);
}

TEST(KeyStateManager, EveryRecordedFieldKeepsItsOwnEntry) {
    KeyStateManager state;
    state.set_key_state_for_field(U'a', false, "0AB3_0042_0");
    state.set_key_state_for_field(U'b', false, "0AB3_0042_0");
    state.set_key_state_for_field(U'Z', false, "0AB3_0042_0");
    EXPECT_EQ(state.field_states().size(), 3u);
    EXPECT_FALSE(state.field_states().at("Z_0AB3_0042_0"));
    EXPECT_FALSE(state.key_states().at(U'Z')) << "a key outside the pool gets its entry";
}

// Points standard output at another file descriptor until destroyed.
class StdoutRedirect {
  public:
    explicit StdoutRedirect(int target) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(target, STDOUT_FILENO);
    }
    ~StdoutRedirect() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

  private:
    int saved_;
};

std::string read_available(int fd) {
    std::string text;
    pollfd ready{fd, POLLIN, 0};
    char chunk[256];
    while (poll(&ready, 1, 0) == 1) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count <= 0) break;
        text.append(chunk, static_cast<std::size_t>(count));
    }
    return text;
}

TEST(KeyStateManager, PipeReaderSeesEachLineAtOnce) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    KeyStateManager state;
    std::string first;
    std::string second;
    {
        const StdoutRedirect redirect(ends[1]);
        state.set_key_state_for_field(U'a', true, "0AB3_0042_0");
        first = read_available(ends[0]);
        state.set_key_state_for_field(U'a', false, "0AB3_0042_0");
        second = read_available(ends[0]);
    }
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(first, line("a", false, true, "a_0AB3_0042_0"));
    EXPECT_EQ(second, line("a", true, false, "a_0AB3_0042_0"));
}

TEST(KeyStateManager, UnwritableStdoutDoesNotStopTheRecording) {
    KeyStateManager state;
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    {
        const StdoutRedirect redirect(full);
        state.set_key_state_for_field(U'a', true, "0AB3_0042_0");
    }
    close(full);
    EXPECT_TRUE(state.key_states().at(U'a'));
    EXPECT_EQ(state.press_times().count(U'a'), 1u);

    testing::internal::CaptureStdout();
    state.set_key_state_for_field(U'a', false, "0AB3_0042_0");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line("a", true, false, "a_0AB3_0042_0"))
        << "the next line is written whole once standard output works again";
}

}  // namespace

/*
 * Checks that KeyStateManager's output line is readable on standard output as soon as each key
 * change is recorded, and that failing writes neither lose the recorded state nor spoil later
 * lines. Standard output is pointed at a pipe or at /dev/full through StdoutRedirect, and the pipe
 * is drained without blocking right after each call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "key_state_line.hpp"
#include "module/key_state_manager.hpp"

namespace {

// Points standard output at another file descriptor until destroyed.
class StdoutRedirect {
  public:
    // Flushing before dup2 sends any earlier buffered text to the old destination rather than into
    // the target.
    explicit StdoutRedirect(int target) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(target, STDOUT_FILENO);
    }
    ~StdoutRedirect() {
        // Flushes pending output into the target before the saved descriptor is put back and
        // closed.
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
    // A zero timeout makes poll report only bytes already in the pipe, so the result shows what
    // was written before this call returned; an empty pipe gives an empty string.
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
    // Every write to /dev/full fails, so the press below is recorded while its line cannot be
    // written.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    {
        const StdoutRedirect redirect(full);
        state.set_key_state_for_field(U'a', true, "0AB3_0042_0");
    }
    close(full);
    EXPECT_TRUE(state.key_states().at(U'a'));
    EXPECT_EQ(state.press_times().count(U'a'), 1u);

    // The release must produce exactly one line, with nothing left over from the failed press
    // line.
    testing::internal::CaptureStdout();
    state.set_key_state_for_field(U'a', false, "0AB3_0042_0");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line("a", true, false, "a_0AB3_0042_0"))
        << "the next line is written whole once standard output works again";
}

}  // namespace

/*
 * Checks default_url_opener by putting a symlink named xdg-open, pointing at an argv_recorder
 * tool, alone on PATH. The recorder writes its arguments, its open descriptors and, when asked,
 * its signal state to the record file. It then stays alive until let_go opens the hold FIFO. This
 * lets the tests see that open returns while the opener still runs, that the URL arrives as one
 * unchanged argument, that only descriptors 0 to 2 are inherited, that SIGPIPE is not ignored and
 * no signal is blocked in the child, and that the ended child is reaped. fake_opener_children
 * counts such children through /proc.
 */
#include "platform/desktop/url_opener.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/scoped_environment.hpp"
#include "support/temporary_directory.hpp"
#include "support/wait_until.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Limit for every wait in these tests, so a failure ends the test instead of hanging it.
constexpr auto DEADLINE = 30s;

// Children of this process running the fake opener, zombies included.
int fake_opener_children() {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const auto comm_end = line.rfind(')');
        // The command name is in parentheses and could itself contain spaces, so the later fields
        // are read after the last ')'; e.g. "123 (xdg-open) S 456 ..." gives state S and parent
        // 456.
        if (comm_end == std::string::npos || line.find("(xdg-open)") == std::string::npos) continue;
        // comm_end + 2 skips the ')' and the blank after it.
        std::istringstream rest(line.substr(comm_end + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        // A zombie still has its stat entry, so a child that ended but was never waited for is
        // still counted.
        if (parent == getpid()) ++count;
    }
    closedir(proc);
    return count;
}

class UrlOpenerTest : public ::testing::Test {
  protected:
    UrlOpenerTest() {
        // PATH holds only the temporary folder, so a test that installs no opener leaves the
        // lookup nothing to find.
        environment_.set("PATH", dir().string());
        environment_.set("ARGV_RECORDER_OUT", (dir() / "record").string());
        environment_.set("ARGV_RECORDER_HOLD", (dir() / "hold").string());
    }

    // PATH holds this folder alone, so the fake opener is the only one there is.
    const fs::path& dir() const { return directory_.path(); }

    void install_fake_opener() {
        // The link's name, xdg-open, is the command name /proc shows for the child, which
        // fake_opener_children matches on.
        fs::create_symlink(TREADGRID_TOOLS_DIR "/argv_recorder", dir() / "xdg-open");
        ASSERT_EQ(mkfifo((dir() / "hold").c_str(), 0600), 0);
    }

    // Lets the fake opener end.
    void let_go() {
        // Opening the FIFO for writing lets the recorder's open for reading complete; closing it
        // at once gives that reader end of file.
        const int fd = ::open((dir() / "hold").c_str(), O_WRONLY);
        if (fd >= 0) close(fd);
    }

    std::vector<std::string> record_lines() {
        std::ifstream record(dir() / "record");
        std::vector<std::string> lines;
        for (std::string line; std::getline(record, line);) lines.push_back(line);
        return lines;
    }

    TemporaryDirectory directory_;
    ScopedEnvironment environment_;
};

TEST_F(UrlOpenerTest, StartsTheOpenerWithTheUrlAsOneArgumentAndDoesNotWaitForIt) {
    install_fake_opener();
    // A descriptor of the program that is not marked close-on-exec.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    // The URL holds shell metacharacters, quotes and blanks; a shell between the program and the
    // opener would split or run them, so the record must show it whole.
    const std::string url = "https://example.org/playground?a=1&b=$(touch x); 'q' \"z\" *";

    // open runs on another thread, so an open that waits for the opener shows up as a timeout
    // instead of blocking the test.
    auto opened = std::async(std::launch::async, [&] { return default_url_opener().open(url); });
    ASSERT_EQ(opened.wait_for(DEADLINE), std::future_status::ready)
        << "open waited for the opener to end";
    EXPECT_TRUE(opened.get());

    ASSERT_TRUE(wait_until([&] { return fs::exists(dir() / "record"); }, DEADLINE));
    EXPECT_EQ(record_lines(), (std::vector<std::string>{"arg " + url, "fd 0", "fd 1", "fd 2"}));
    // Exactly one child is still running, held by the FIFO.
    EXPECT_EQ(fake_opener_children(), 1);

    let_go();
    close(leaked);
    // After the release, the child must be waited for without the test doing it, or it would stay
    // as a zombie and keep the count at 1.
    EXPECT_TRUE(wait_until([] { return fake_opener_children() == 0; }, DEADLINE))
        << "the ended opener was not reaped";
}

// The program ignores SIGPIPE; a browser that inherited that would not end when its output
// pipe closes. A signal blocked by the calling thread would stay blocked in the browser too.
TEST_F(UrlOpenerTest, StartsTheOpenerWithSigpipeAtItsDefaultAndNoSignalBlocked) {
    install_fake_opener();
    ScopedEnvironment record_signals;
    record_signals.set("ARGV_RECORDER_SIGNALS", "1");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_pipe {};
    // The parent ignores SIGPIPE for the length of the call; the child must not inherit that.
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_pipe), 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigset_t old_mask;
    // SIGUSR1 and SIGTERM are blocked on the calling thread only, the one that calls open.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);

    const bool opened = default_url_opener().open("https://example.org/playground");
    // Both are restored before any assertion, so a failed assertion cannot leave the process with
    // this signal state.
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    ASSERT_TRUE(opened);

    ASSERT_TRUE(wait_until([&] { return fs::exists(dir() / "record"); }, DEADLINE));
    let_go();
    const std::vector<std::string> lines = record_lines();
    // The lines after "signals" describe the child's signal state; only an ignored SIGPIPE or any
    // "blocked" line counts as inherited.
    const auto signals = std::find(lines.begin(), lines.end(), "signals");
    ASSERT_NE(signals, lines.end()) << "the opener recorded no signals";
    std::vector<std::string> inherited;
    std::copy_if(
        signals + 1, lines.end(), std::back_inserter(inherited), [](const std::string& line) {
            return line == "ignored " + std::to_string(SIGPIPE) || line.starts_with("blocked");
        });
    EXPECT_EQ(inherited, std::vector<std::string>{});
    EXPECT_TRUE(wait_until([] { return fake_opener_children() == 0; }, DEADLINE));
}

TEST_F(UrlOpenerTest, AMissingOpenerIsReportedAsFailure) {
    // Nothing named xdg-open is on PATH, so open must return false.
    EXPECT_FALSE(default_url_opener().open("https://example.org/playground"));
}

}  // namespace

// Google Test first: Xlib defines macros (None, Bool) that clash with its names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/temporary_directory.hpp"
#include "support/wait_until.hpp"
#include "support/x_window.hpp"
#include "support/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// Path of the helper program every test runs, taken from a macro fixed at compile time.
const std::string SMOKE = std::string(TREADGRID_TOOLS_DIR) + "/window_smoke";
const std::string TITLE = "TREADgrid connect";

// wait_until with a 60-second limit, used wherever the server or the child may be slow.
template <typename Condition>
bool eventually(Condition condition) {
    return wait_until(condition, 60s);
}

// Collects whole lines that begin with prefix; rfind(prefix, 0) can match only at position 0.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The smoke program with these variables set; DISPLAY and WAYLAND_DISPLAY only when given.
class Smoke {
  public:
    // folder_ is declared before process_, so the temporary directory exists before the child
    // starts in it and is removed only after the process object is gone.
    explicit Smoke(const std::map<std::string, std::string>& settings,
                   const std::string& title = TITLE)
        : process_(options(settings, title, folder_)) {}

    std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s) {
        return process_.wait_for_exit(limit);
    }
    std::string out() const { return process_.standard_output(); }
    std::string err() const { return process_.standard_error(); }
    // Counts output lines beginning "frame ", one per frame the child printed.
    int frames() const { return static_cast<int>(lines_starting(out(), "frame ").size()); }

  private:
    static ChildProcess::Options options(const std::map<std::string, std::string>& settings,
                                         const std::string& title,
                                         const TemporaryDirectory& folder) {
        // DISPLAY and WAYLAND_DISPLAY map to nullopt, so they are cleared for the child unless
        // settings gives them a value; settings then overwrite or add entries.
        ChildProcess::Options options{
            .args = {SMOKE, title},
            .environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
            .working_directory = folder.path()};
        for (const auto& [name, value] : settings) options.environment[name] = value;
        return options;
    }

    TemporaryDirectory folder_;
    ChildProcess process_;
};

// The window the smoke program opened, once it is mapped.
Window window_titled(XWindowProbe& x, const std::string& title) {
    // Throws instead of returning empty, so a test stops when no mapped window with that title
    // appears within 60 seconds.
    const auto window = x.wait_for_window(title, 60s);
    if (!window) throw std::runtime_error("no window titled " + title);
    return *window;
}

class RealWindow : public ::testing::Test {
  protected:
    // One Xvfb server is shared by every test in the suite; it starts before the first test and is
    // deleted after the last.
    static void SetUpTestSuite() { xvfb = new Xvfb(); }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    static std::map<std::string, std::string> on_display(std::map<std::string, std::string> env) {
        env["DISPLAY"] = xvfb->display_name();
        return env;
    }

    static Xvfb* xvfb;
};

Xvfb* RealWindow::xvfb = nullptr;

TEST_F(RealWindow, OpensAt800By600WithTitleAndIconAndClosesNormally) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_ICON", "1"}}));
    XWindowProbe x(xvfb->display_name());
    const Window window = window_titled(x, TITLE);

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.display(), window, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    EXPECT_EQ(x.property_text(window, "_NET_WM_NAME"), TITLE);

    std::vector<unsigned long> icon;
    eventually([&] { return !(icon = x.property_cardinals(window, "_NET_WM_ICON")).empty(); });
    // Two size numbers followed by 16 × 16 pixels gives 258 values.
    ASSERT_EQ(icon.size(), 2u + 16 * 16);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[1], 16u);
    // Each pixel arrives in an unsigned long, which may be 64 bits wide, so only the low 32 bits
    // are compared.
    EXPECT_EQ(icon[2] & 0xFFFFFFFFu, 0xFFFF0000u);  // opaque red as ARGB

    // The close request is sent only once a first frame has been printed.
    ASSERT_TRUE(eventually([&] { return smoke.frames() > 0; }));
    x.request_close(window);
    EXPECT_EQ(smoke.wait_exit(), 0) << smoke.err();
    // The child must print that its app was destroyed right before reporting closed.
    EXPECT_THAT(smoke.out(), ::testing::HasSubstr("app destroyed\nclosed\n"));
}

TEST_F(RealWindow, FramesComeOnlyFromInputAndRepaintsAndWakeUpsDrawNone) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_WAKE_MS", "1000"}}), "smoke wakeups");
    XWindowProbe x(xvfb->display_name());
    window_titled(x, "smoke wakeups");

    ASSERT_TRUE(eventually([&] { return !lines_starting(smoke.out(), "wake ").empty(); }))
        << smoke.out();
    const std::string wake = lines_starting(smoke.out(), "wake ").front();
    // substr(5) skips "wake " and stoi reads the number after it, which must be at least 1000.
    EXPECT_GE(std::stoi(wake.substr(5)), 1000) << wake;
    const int settled = smoke.frames();
    // With no input, the frame count must stay the same over the next half second.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(smoke.frames(), settled) << "frames while nothing happened:\n" << smoke.out();
    // rfind starting at the first "wake " finds the last frame line before it; equal positions
    // mean no frame line follows the wake-up.
    EXPECT_EQ(smoke.out().rfind("frame "), smoke.out().rfind("frame ", smoke.out().find("wake ")))
        << "the wake-up drew a frame:\n"
        << smoke.out();

    // Pointer motion is input, so it must bring new frames.
    x.move_pointer(200, 200);
    EXPECT_TRUE(eventually([&] { return smoke.frames() > settled; }));
}

TEST_F(RealWindow, WakeUpRequestedFromAnotherThreadIsAnsweredWithoutAFrame) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_WAKE_REQUEST", "1"}}), "smoke requested wake-up");
    XWindowProbe x(xvfb->display_name());
    window_titled(x, "smoke requested wake-up");
    ASSERT_TRUE(eventually([&] {
        return !lines_starting(smoke.out(), "woken by request").empty();
    })) << smoke.out();
    const std::string out = smoke.out();
    // Same position check as above, with "woken by request" as the mark.
    EXPECT_EQ(out.rfind("frame "), out.rfind("frame ", out.find("woken by request")))
        << "the wake-up drew a frame:\n"
        << out;
    // The window is looked up again by title because the earlier handle was not kept.
    x.request_close(window_titled(x, "smoke requested wake-up"));
    EXPECT_EQ(smoke.wait_exit(), 0) << smoke.err();
}

TEST_F(RealWindow, RepaintRequestedDuringAFrameBringsTheNextOne) {
    // The child stops by itself here; it must exit with 0 after printing exactly 40 frame lines.
    Smoke smoke(on_display({{"TREADGRID_SMOKE_FRAMES", "40"}}));
    ASSERT_EQ(smoke.wait_exit(), 0) << smoke.out() << smoke.err();
    EXPECT_EQ(smoke.frames(), 40);
}

TEST_F(RealWindow, KeyPressesArriveInOrderWithOnlyTheFourModifiers) {
    Smoke smoke(on_display({}), "smoke keys");
    XWindowProbe x(xvfb->display_name());
    const Window window = window_titled(x, "smoke keys");
    ASSERT_TRUE(eventually([&] { return smoke.frames() > 0; }));
    x.focus(window);
    ASSERT_TRUE(eventually([&] { return x.input_focus() == window; }));

    // The sequence is a, Shift+b, c between two Num Lock presses, d held long enough to
    // autorepeat, then Escape; Num Lock must not show up as a modifier on c.
    x.type_key(XK_a);
    x.press_key(XK_Shift_L, true);
    x.type_key(XK_b);
    x.press_key(XK_Shift_L, false);
    x.type_key(XK_Num_Lock);
    x.type_key(XK_c);
    x.type_key(XK_Num_Lock);
    // Held past the server's autorepeat delay.
    x.press_key(XK_d, true);
    std::this_thread::sleep_for(1200ms);
    x.press_key(XK_d, false);
    x.type_key(XK_Escape);

    // Codes are ASCII, 97 to 100 for 'a' to 'd' and 27 for Escape; only 'b' has shift=1, and the
    // second 'd' line is the autorepeat.
    const std::vector<std::string> expected = {
        "key 97 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
        "key 98 repeat=0 shift=1 ctrl=0 alt=0 gui=0",
        "key 99 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
        "key 100 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
        "key 100 repeat=1 shift=0 ctrl=0 alt=0 gui=0",
        "key 27 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
    };
    // Keeps only letters and Escape, dropping the Shift and Num Lock lines.
    const auto printable = [&] {
        std::vector<std::string> keys;
        for (const std::string& line : lines_starting(smoke.out(), "key ")) {
            const int code = std::stoi(line.substr(4));
            if (code == 27 || (code >= 'a' && code <= 'z')) keys.push_back(line);
        }
        return keys;
    };
    // Waits until Escape, the last expected key, has arrived.
    EXPECT_TRUE(eventually([&] {
        const auto keys = printable();
        return !keys.empty() && keys.back() == expected.back();
    }));
    std::vector<std::string> keys = printable();
    const std::string repeat = expected[4];
    const auto repeats = std::count(keys.begin(), keys.end(), repeat);
    EXPECT_GE(repeats, 1);
    // The number of autorepeats depends on timing, so every repeat line but the first is erased.
    // For example, a b c d r r r Esc becomes a b c d r Esc: the range runs from after the first r
    // to the reverse iterator's base, one past the last r.
    if (repeats > 1) {
        keys.erase(std::find(keys.begin(), keys.end(), repeat) + 1,
                   std::find(keys.rbegin(), keys.rend(), repeat).base());
    }
    EXPECT_EQ(keys, expected);
}

TEST_F(RealWindow, ExceptionFromUpdateLeavesAfterTheAppIsGone) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_THROW", "1"}}));
    // Exit code 101, with "app destroyed" printed before "propagated", is required when update
    // throws.
    EXPECT_EQ(smoke.wait_exit(), 101) << smoke.err();
    EXPECT_THAT(smoke.out(), ::testing::HasSubstr("app destroyed\npropagated\n"));
    EXPECT_THAT(smoke.err(), ::testing::HasSubstr("smoke update failed"));
}

TEST(WindowWithoutDisplay, RunnerFailsInsteadOfDrawingNowhere) {
    // A fresh owner-only runtime directory named by process id; with DISPLAY and WAYLAND_DISPLAY
    // cleared, the child has no display to open.
    const auto runtime =
        std::filesystem::temp_directory_path() / ("window_no_display_" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    Smoke smoke({{"XDG_RUNTIME_DIR", runtime.string()}, {"TREADGRID_SMOKE_FRAMES", "1"}});
    // The child must exit with 1 and an "Error: " message, printing no frame line.
    EXPECT_EQ(smoke.wait_exit(), 1);
    EXPECT_THAT(smoke.err(), ::testing::StartsWith("Error: "));
    EXPECT_THAT(smoke.out(), ::testing::Not(::testing::HasSubstr("frame")));
    std::filesystem::remove_all(runtime);
}

}  // namespace

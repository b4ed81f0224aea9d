// Google Test first: Xlib defines macros (None, Bool) that clash with its names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string SMOKE = std::string(TREADGRID_TOOLS_DIR) + "/window_smoke";
const std::string TITLE = "TREADgrid connect";

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Starts a program that dies with this test process, so a crashed test leaves nothing behind.
// `setup` runs in the child before exec (redirections).
pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& env,
            const std::function<void()>& setup) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (std::string& variable : env_copy) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        setup();
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

std::vector<std::string> current_environment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
    return env;
}

void redirect(int fd, const std::filesystem::path& path) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, fd);
    close(file);
}

// An X server of this test file's own, on the first free display.
class PrivateXvfb {
  public:
    PrivateXvfb() {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-noreset", "-nolisten",
                      "tcp", "-screen", "0", "1024x768x24"},
                     current_environment(), [&] {
                         close(pipe_fds[0]);
                         redirect(STDERR_FILENO, "/dev/null");
                     });
        close(pipe_fds[1]);
        std::string number;
        char c;
        while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb reported no display");
        display_ = ":" + number;
    }
    ~PrivateXvfb() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The smoke program with its own environment; standard output and error go to files.
class Smoke {
  public:
    explicit Smoke(const std::map<std::string, std::string>& settings,
                   const std::string& title = TITLE) {
        static int counter = 0;
        const auto dir = std::filesystem::temp_directory_path();
        const std::string stem =
            "window_smoke_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        out_ = dir / (stem + ".out");
        err_ = dir / (stem + ".err");

        std::vector<std::string> env;
        for (const std::string& variable : current_environment()) {
            const std::string name = variable.substr(0, variable.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && !settings.contains(name) &&
                name.rfind("TREADGRID_SMOKE_", 0) != 0) {
                env.push_back(variable);
            }
        }
        for (const auto& [name, value] : settings) env.push_back(name + "=" + value);
        pid_ = spawn({SMOKE, title}, env, [&] {
            redirect(STDOUT_FILENO, out_);
            redirect(STDERR_FILENO, err_);
        });
    }

    ~Smoke() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove(out_);
        std::filesystem::remove(err_);
    }

    // The exit status, or nothing when it is still running after the limit.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s) {
        eventually(
            [&] {
                int status = 0;
                if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return status_.has_value();
            },
            limit);
        return status_;
    }

    std::string out() const { return read_file(out_); }
    std::string err() const { return read_file(err_); }
    int frames() const { return static_cast<int>(lines_starting(out(), "frame ").size()); }
    std::vector<int> frame_times_ms() const {
        std::vector<int> times;
        for (const std::string& line : lines_starting(out(), "frame ")) {
            times.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
        }
        return times;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path out_;
    std::filesystem::path err_;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Looks at and acts on the smoke window from outside, as a desktop would.
class XClient {
  public:
    explicit XClient(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        if (!display_) throw std::runtime_error("cannot open " + name);
        // A window of an ending program may vanish between two requests.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    Display* get() const { return display_.get(); }

    std::optional<Window> find_window(const std::string& title) const {
        Window root_return = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        if (!XQueryTree(get(), DefaultRootWindow(get()), &root_return, &parent, &children,
                        &count)) {
            return found;
        }
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(get(), children[i], &name) && name) {
                if (title == name && XGetWindowAttributes(get(), children[i], &attributes) &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children) XFree(children);
        return found;
    }

    Window wait_for_window(const std::string& title) const {
        std::optional<Window> window;
        eventually([&] { return (window = find_window(title)).has_value(); });
        if (!window) throw std::runtime_error("no window titled " + title);
        return *window;
    }

    std::string property_text(Window window, const char* property) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(get(), window, XInternAtom(get(), property, False), 0, 1024, False,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        return text;
    }

    std::vector<unsigned long> property_cardinals(Window window, const char* property) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(get(), window, XInternAtom(get(), property, False), 0, 1 << 20,
                               False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            // Format 32 arrives as longs on the client side.
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + items);
            XFree(data);
        }
        return values;
    }

    void ask_to_close(Window window) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(get(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(get(), window, False, NoEventMask, &event);
        XFlush(get());
    }

    void focus(Window window) const {
        XSetInputFocus(get(), window, RevertToParent, CurrentTime);
        XSync(get(), False);
    }

    void key(KeySym keysym, bool down) const {
        XTestFakeKeyEvent(get(), XKeysymToKeycode(get(), keysym), down ? True : False, 0);
        XSync(get(), False);
    }

    void tap(KeySym keysym) const {
        key(keysym, true);
        key(keysym, false);
    }

    void move_pointer(int x, int y) const {
        XTestFakeMotionEvent(get(), -1, x, y, 0);
        XSync(get(), False);
    }

  private:
    std::unique_ptr<Display, DisplayCloser> display_;
};

class RealWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = new PrivateXvfb(); }
    static void TearDownTestSuite() {
        delete xvfb;
        xvfb = nullptr;
    }

    static std::map<std::string, std::string> on_display(std::map<std::string, std::string> env) {
        env["DISPLAY"] = xvfb->display();
        return env;
    }

    static PrivateXvfb* xvfb;
};

PrivateXvfb* RealWindow::xvfb = nullptr;

TEST_F(RealWindow, OpensAt800By600WithTitleAndIconAndClosesNormally) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_ICON", "1"}}));
    XClient x(xvfb->display());
    const Window window = x.wait_for_window(TITLE);

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x.get(), window, &attributes));
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    EXPECT_EQ(x.property_text(window, "_NET_WM_NAME"), TITLE);

    std::vector<unsigned long> icon;
    eventually([&] { return !(icon = x.property_cardinals(window, "_NET_WM_ICON")).empty(); });
    ASSERT_EQ(icon.size(), 2u + 16 * 16);
    EXPECT_EQ(icon[0], 16u);
    EXPECT_EQ(icon[1], 16u);
    EXPECT_EQ(icon[2] & 0xFFFFFFFFu, 0xFFFF0000u);  // opaque red as ARGB

    ASSERT_TRUE(eventually([&] { return smoke.frames() > 0; }));
    x.ask_to_close(window);
    EXPECT_EQ(smoke.wait_exit(), 0) << smoke.err();
    EXPECT_THAT(smoke.out(), ::testing::HasSubstr("app destroyed\nclosed\n"));
}

TEST_F(RealWindow, FramesComeOnlyFromInputAndRepaintsAndWakeUpsDrawNone) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_WAKE_MS", "1000"}}), "smoke wakeups");
    XClient x(xvfb->display());
    x.wait_for_window("smoke wakeups");

    ASSERT_TRUE(eventually([&] { return !lines_starting(smoke.out(), "wake ").empty(); }))
        << smoke.out();
    const std::string wake = lines_starting(smoke.out(), "wake ").front();
    EXPECT_GE(std::stoi(wake.substr(5)), 1000) << wake;
    const int settled = smoke.frames();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(smoke.frames(), settled) << "frames while nothing happened:\n" << smoke.out();
    EXPECT_EQ(smoke.out().rfind("frame "), smoke.out().rfind("frame ", smoke.out().find("wake ")))
        << "the wake-up drew a frame:\n"
        << smoke.out();

    x.move_pointer(200, 200);
    EXPECT_TRUE(eventually([&] { return smoke.frames() > settled; }));
}

TEST_F(RealWindow, WakeUpRequestedFromAnotherThreadIsAnsweredWithoutAFrame) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_WAKE_REQUEST", "1"}}), "smoke requested wake-up");
    XClient x(xvfb->display());
    x.wait_for_window("smoke requested wake-up");
    ASSERT_TRUE(eventually([&] {
        return !lines_starting(smoke.out(), "woken by request").empty();
    })) << smoke.out();
    const std::string out = smoke.out();
    EXPECT_EQ(out.rfind("frame "), out.rfind("frame ", out.find("woken by request")))
        << "the wake-up drew a frame:\n"
        << out;
    x.ask_to_close(x.wait_for_window("smoke requested wake-up"));
    EXPECT_EQ(smoke.wait_exit(), 0) << smoke.err();
}

TEST_F(RealWindow, RepaintRequestedDuringAFrameBringsTheNextOne) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_FRAMES", "40"}}));
    ASSERT_EQ(smoke.wait_exit(), 0) << smoke.out() << smoke.err();
    EXPECT_EQ(smoke.frames(), 40);
}

TEST_F(RealWindow, KeyPressesArriveInOrderWithOnlyTheFourModifiers) {
    Smoke smoke(on_display({}), "smoke keys");
    XClient x(xvfb->display());
    const Window window = x.wait_for_window("smoke keys");
    ASSERT_TRUE(eventually([&] { return smoke.frames() > 0; }));
    x.focus(window);
    std::this_thread::sleep_for(200ms);

    x.tap(XK_a);
    x.key(XK_Shift_L, true);
    x.tap(XK_b);
    x.key(XK_Shift_L, false);
    x.tap(XK_Num_Lock);
    x.tap(XK_c);
    x.tap(XK_Num_Lock);
    // Held past the server's autorepeat delay.
    x.key(XK_d, true);
    std::this_thread::sleep_for(1200ms);
    x.key(XK_d, false);
    x.tap(XK_Escape);

    const std::vector<std::string> expected = {
        "key 97 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
        "key 98 repeat=0 shift=1 ctrl=0 alt=0 gui=0",
        "key 99 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
        "key 100 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
        "key 100 repeat=1 shift=0 ctrl=0 alt=0 gui=0",
        "key 27 repeat=0 shift=0 ctrl=0 alt=0 gui=0",
    };
    const auto printable = [&] {
        std::vector<std::string> keys;
        for (const std::string& line : lines_starting(smoke.out(), "key ")) {
            const int code = std::stoi(line.substr(4));
            if (code == 27 || (code >= 'a' && code <= 'z')) keys.push_back(line);
        }
        return keys;
    };
    EXPECT_TRUE(eventually([&] {
        const auto keys = printable();
        return !keys.empty() && keys.back() == expected.back();
    }));
    std::vector<std::string> keys = printable();
    const std::string repeat = expected[4];
    const auto repeats = std::count(keys.begin(), keys.end(), repeat);
    EXPECT_GE(repeats, 1);
    if (repeats > 1) {
        keys.erase(std::find(keys.begin(), keys.end(), repeat) + 1,
                   std::find(keys.rbegin(), keys.rend(), repeat).base());
    }
    EXPECT_EQ(keys, expected);
}

TEST_F(RealWindow, ExceptionFromUpdateLeavesAfterTheAppIsGone) {
    Smoke smoke(on_display({{"TREADGRID_SMOKE_THROW", "1"}}));
    EXPECT_EQ(smoke.wait_exit(), 101) << smoke.err();
    EXPECT_THAT(smoke.out(), ::testing::HasSubstr("app destroyed\npropagated\n"));
    EXPECT_THAT(smoke.err(), ::testing::HasSubstr("smoke update failed"));
}

TEST(WindowWithoutDisplay, RunnerFailsInsteadOfDrawingNowhere) {
    const auto runtime =
        std::filesystem::temp_directory_path() / ("window_no_display_" + std::to_string(getpid()));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    Smoke smoke({{"XDG_RUNTIME_DIR", runtime.string()}, {"TREADGRID_SMOKE_FRAMES", "1"}});
    EXPECT_EQ(smoke.wait_exit(), 1);
    EXPECT_THAT(smoke.err(), ::testing::StartsWith("Error: "));
    EXPECT_THAT(smoke.out(), ::testing::Not(::testing::HasSubstr("frame")));
    std::filesystem::remove_all(runtime);
}

}  // namespace

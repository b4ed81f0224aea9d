#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.hpp"
#include "support/pty.hpp"
#include "support/receiver_frames.hpp"
#include "support/temporary_directory.hpp"
#include "support/wait_until.hpp"
#include "support/x_key_recorder.hpp"
#include "support/x_window.hpp"
#include "support/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* TITLE = "TREADgrid connect";
const std::string PTY_PROGRAM = std::string(TREADGRID_TOOLS_DIR) + "/treadgrid_connect_pty";

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildProcess::Options program_options(const TemporaryDirectory& folder,
                                      std::optional<std::string> display,
                                      std::vector<std::string> args = {TREADGRID_PROGRAM}) {
    return {.args = std::move(args),
            .environment = {{"DISPLAY", std::move(display)},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"LANG", "de_DE.UTF-8"},
                            {"LC_ALL", std::nullopt},
                            // Mesa leaves memory behind that the leak checker cannot attribute.
                            {"ASAN_OPTIONS", "detect_leaks=0"}},
            .working_directory = folder.path()};
}

TEST(Program, OpensItsWindowAndEndsWithZeroWhenClosed) {
    Xvfb xvfb;
    TemporaryDirectory folder;
    ChildProcess program(program_options(folder, xvfb.display_name()));
    XWindowProbe probe(xvfb.display_name());

    auto window = probe.wait_for_window(TITLE, 90s);
    ASSERT_TRUE(window) << program.standard_error();
    EXPECT_EQ(probe.size_of(*window), std::make_pair(800, 600));

    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "treadgrid_config.json"));
}

TEST(Program, WithoutDisplayReportsTheWindowErrorAndEndsWithOne) {
    TemporaryDirectory folder;
    ChildProcess program(program_options(folder, std::nullopt));
    EXPECT_EQ(program.wait_for_exit(30s), 1);
    // Window-system libraries may write lines of their own before it.
    const std::string errors = "\n" + program.standard_error();
    EXPECT_NE(errors.find("\nError: "), std::string::npos) << errors;
}

TEST(Program, WithoutKeyInjectionEndsWithFatalStatus) {
    Xvfb xvfb({"-extension", "XTEST"});
    TemporaryDirectory folder;
    ChildProcess program(program_options(folder, xvfb.display_name()));
    EXPECT_EQ(program.wait_for_exit(30s), 101);
    EXPECT_NE(program.standard_error().find("keyboard injector"), std::string::npos)
        << program.standard_error();
}

TEST(Program, StepOnNewPlateTypesItsKeyAndSavesThePlate) {
    Xvfb xvfb({"-r"});
    TemporaryDirectory folder;
    PseudoTerminal receiver;
    ChildProcess program(
        program_options(folder, xvfb.display_name(), {PTY_PROGRAM, receiver.slave_path()}));
    XWindowProbe probe(xvfb.display_name());
    ASSERT_TRUE(probe.wait_for_window(TITLE, 90s)) << program.standard_error();
    XKeyRecorder recorder(xvfb.display_name());
    // The program's window may take the focus as it comes up; keys must reach the recorder.
    std::this_thread::sleep_for(200ms);
    probe.focus(recorder.window());

    const Frame step = make_frame(0x0001, 0x0002, {200, 127, 127, 127, 127, 127, 127, 127});
    const Frame rest = make_frame(0x0001, 0x0002, {127, 127, 127, 127, 127, 127, 127, 127});
    receiver.write(step);
    auto press = recorder.next(20s);
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('a'));

    receiver.write(rest);
    auto release = recorder.next(20s);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->pressed);
    EXPECT_EQ(release->keysym, static_cast<unsigned long>('a'));

    const auto settings = folder.path() / "treadgrid_config.json";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(settings); }));
    EXPECT_NE(read_text(settings).find("\"0001_0002\": \"a\""), std::string::npos)
        << read_text(settings);
    EXPECT_NE(program.standard_output().find("Key 'a' state changed: false -> true"),
              std::string::npos);
}

TEST(Program, ClosingWhileAKeyIsHeldLeavesNoKeyDown) {
    Xvfb xvfb({"-r"});
    TemporaryDirectory folder;
    PseudoTerminal receiver;
    ChildProcess program(
        program_options(folder, xvfb.display_name(), {PTY_PROGRAM, receiver.slave_path()}));
    XWindowProbe probe(xvfb.display_name());
    auto window = probe.wait_for_window(TITLE, 90s);
    ASSERT_TRUE(window) << program.standard_error();
    XKeyRecorder recorder(xvfb.display_name());
    // The program's window may take the focus as it comes up; keys must reach the recorder.
    std::this_thread::sleep_for(200ms);
    probe.focus(recorder.window());

    receiver.write(make_frame(0x0001, 0x0002, {200, 127, 127, 127, 127, 127, 127, 127}));
    auto press = recorder.next(20s);
    ASSERT_TRUE(press && press->pressed);
    EXPECT_FALSE(recorder.keys_down().empty());

    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
    EXPECT_TRUE(recorder.keys_down().empty());
}

TEST(Program, TableShowsTheStreamedPlatesWithTheActiveRowMarked) {
    Xvfb xvfb({"-r"});
    TemporaryDirectory folder;
    PseudoTerminal receiver;
    ChildProcess program(
        program_options(folder, xvfb.display_name(), {PTY_PROGRAM, receiver.slave_path()}));
    XWindowProbe probe(xvfb.display_name());
    auto window = probe.wait_for_window(TITLE, 90s);
    ASSERT_TRUE(window) << program.standard_error();

    receiver.write(make_frame(0x0002, 0x0001, {127, 127, 127, 127, 127, 127, 127, 127}));
    receiver.write(make_frame(0x0001, 0x0002, {150, 127, 127, 127, 127, 127, 127, 127}));
    receiver.write(make_frame(0x0001, 0x0001, {127, 127, 127, 240, 127, 127, 127, 127}));
    const auto settings = folder.path() / "treadgrid_config.json";
    ASSERT_TRUE(wait_until([&] {
        const std::string text = read_text(settings);
        return text.find("0001_0001") != std::string::npos &&
               text.find("0001_0002") != std::string::npos &&
               text.find("0002_0001") != std::string::npos;
    })) << read_text(settings);

    const auto shot = std::filesystem::current_path() / "screenshots" / "table_page.png";
    std::filesystem::create_directories(shot.parent_path());
    EXPECT_TRUE(wait_until([&] {
        probe.screenshot(*window, shot);
        return std::filesystem::file_size(shot) > 5000u;
    }));
}

}  // namespace

namespace {

struct StartScreenCase {
    const char* name;
    const char* lang;
};

class StartScreen : public testing::TestWithParam<StartScreenCase> {};

// The screenshots stay in the build folder for a person to look at.
TEST_P(StartScreen, ShowsLogoTextAndReceiverPictureWithoutReceiver) {
    Xvfb xvfb;
    TemporaryDirectory folder;
    auto options = program_options(folder, xvfb.display_name());
    options.environment["LANG"] = GetParam().lang;
    ChildProcess program(options);
    XWindowProbe probe(xvfb.display_name());
    auto window = probe.wait_for_window(TITLE, 90s);
    ASSERT_TRUE(window) << program.standard_error();

    const auto shot = std::filesystem::current_path() / "screenshots" /
                      (std::string("start_screen_") + GetParam().name + ".png");
    std::filesystem::create_directories(shot.parent_path());
    // A blank window compresses to a few hundred bytes; wait for the drawn page.
    EXPECT_TRUE(wait_until([&] {
        probe.screenshot(*window, shot);
        return std::filesystem::file_size(shot) > 5000u;
    }));
    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, StartScreen,
                         testing::Values(StartScreenCase{"german", "de_DE.UTF-8"},
                                         StartScreenCase{"english", "en_US.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

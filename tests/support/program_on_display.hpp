#pragma once
// The real program on a private X server, started as the window tests need it: a German
// desktop, no Wayland, a fresh working folder for its settings file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/file_text.hpp"
#include "support/program_report.hpp"
#include "support/pty.hpp"
#include "support/temporary_directory.hpp"
#include "support/wait_until.hpp"
#include "support/x_key_recorder.hpp"
#include "support/x_window.hpp"
#include "support/xvfb.hpp"

inline constexpr const char* PROGRAM_TITLE = "TREADgrid connect";
// The program's own start-up, with the pseudo-terminal given as its argument as the receiver.
inline const std::string PTY_PROGRAM = std::string(TREADGRID_TOOLS_DIR) + "/treadgrid_connect_pty";

inline ChildProcess::Options program_options(const TemporaryDirectory& folder,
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

// Where a window test keeps a screenshot, in the build folder, for a person to look at.
inline std::filesystem::path screenshot_file(const std::string& name) {
    const auto shot = std::filesystem::current_path() / "screenshots" / (name + ".png");
    std::filesystem::create_directories(shot.parent_path());
    return shot;
}

// The program with a pseudo-terminal as its receiver, its window up, on an X server that does
// not repeat held keys unless the fixture asks for other server arguments.
class ProgramWithReceiver : public testing::Test {
  protected:
    explicit ProgramWithReceiver(const std::vector<std::string>& server_args = {"-r"})
        : xvfb(server_args) {}

    void SetUp() override {
        using namespace std::chrono_literals;
        auto options =
            program_options(folder, xvfb.display_name(), {PTY_PROGRAM, receiver.slave_path()});
        for (const auto& [name, value] : environment) options.environment[name] = value;
        program.emplace(options);
        const auto found = wait_for_program_window(probe, *program, PROGRAM_TITLE, 90s);
        ASSERT_TRUE(found) << report_on(*program, probe);
        window = *found;
    }

    std::filesystem::path settings() const { return folder.path() / "treadgrid_config.json"; }

    // A recording X client holding the focus, for the keys the program types. Its window lies
    // beside the program's, so screenshots show the program alone.
    XKeyRecorder& start_recorder() {
        using namespace std::chrono_literals;
        // Without a window manager the program's window takes the focus once it is shown; the
        // recorder takes it only after that, so that keys reach the recorder.
        EXPECT_TRUE(wait_until([&] { return probe.input_focus() == window; }, 60s))
            << "the program's window never took the focus";
        const auto [left, top] = probe.position_of(window);
        recorder.emplace(xvfb.display_name(), left + probe.size_of(window).first, top);
        probe.focus(recorder->window());
        EXPECT_EQ(probe.input_focus(), recorder->window());
        return *recorder;
    }

    void screenshot(const std::string& name) { probe.screenshot(window, screenshot_file(name)); }

    Xvfb xvfb;
    // Set by a fixture before SetUp: more of the program's environment.
    std::map<std::string, std::optional<std::string>> environment;
    TemporaryDirectory folder;
    PseudoTerminal receiver;
    std::optional<ChildProcess> program;
    XWindowProbe probe{xvfb.display_name()};
    Window window = 0;
    std::optional<XKeyRecorder> recorder;
};

#pragma once
// The real program on a private X server, started as the window tests need it: a German
// desktop, no Wayland, a fresh working folder for its settings file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/file_text.hpp"
#include "support/program_report.hpp"
#include "support/pty.hpp"
#include "support/temporary_directory.hpp"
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

// The program with a pseudo-terminal as its receiver, its window up.
class ProgramWithReceiver : public testing::Test {
  protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        program.emplace(
            program_options(folder, xvfb.display_name(), {PTY_PROGRAM, receiver.slave_path()}));
        const auto found = wait_for_program_window(probe, *program, PROGRAM_TITLE, 90s);
        ASSERT_TRUE(found) << report_on(*program, probe);
        window = *found;
    }

    std::filesystem::path settings() const { return folder.path() / "treadgrid_config.json"; }

    // A recording X client holding the focus, for the keys the program types.
    XKeyRecorder& start_recorder() {
        recorder.emplace(xvfb.display_name());
        // The program's window may take the focus as it comes up; keys must reach the recorder.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        probe.focus(recorder->window());
        return *recorder;
    }

    void screenshot(const std::string& name) { probe.screenshot(window, screenshot_file(name)); }

    Xvfb xvfb{{"-r"}};
    TemporaryDirectory folder;
    PseudoTerminal receiver;
    std::optional<ChildProcess> program;
    XWindowProbe probe{xvfb.display_name()};
    Window window = 0;
    std::optional<XKeyRecorder> recorder;
};

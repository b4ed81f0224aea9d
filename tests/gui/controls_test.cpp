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

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Frame STEP = make_frame(0x0001, 0x0001, {220, 127, 127, 127, 127, 127, 127, 127});
const Frame REST = make_frame(0x0001, 0x0001, {127, 127, 127, 127, 127, 127, 127, 127});

// The program with one plate on the floor, its table shown, and a recording X client beside it.
class TablePage : public testing::Test {
  protected:
    void SetUp() override {
        program.emplace(ChildProcess::Options{
            .args = {std::string(TREADGRID_TOOLS_DIR) + "/treadgrid_connect_pty",
                     receiver.slave_path()},
            .environment = {{"DISPLAY", xvfb.display_name()},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"LANG", "de_DE.UTF-8"},
                            {"LC_ALL", std::nullopt},
                            {"ASAN_OPTIONS", "detect_leaks=0"}},
            .working_directory = folder.path()});
        auto found = probe.wait_for_window("TREADgrid connect", 90s);
        ASSERT_TRUE(found) << program->standard_error();
        window = *found;
        receiver.write(REST);
        ASSERT_TRUE(wait_until(
            [&] { return read_text(settings()).find("0001_0001") != std::string::npos; }));
        std::this_thread::sleep_for(300ms);
    }

    std::filesystem::path settings() const { return folder.path() / "treadgrid_config.json"; }

    void click(int x, int y) {
        probe.click(window, x, y);
        std::this_thread::sleep_for(300ms);
    }

    void screenshot(const std::string& name) {
        const auto shot = std::filesystem::current_path() / "screenshots" / (name + ".png");
        std::filesystem::create_directories(shot.parent_path());
        probe.screenshot(window, shot);
    }

    Xvfb xvfb{{"-r"}};
    TemporaryDirectory folder;
    PseudoTerminal receiver;
    std::optional<ChildProcess> program;
    XWindowProbe probe{xvfb.display_name()};
    Window window = 0;
};

// Points of the German table page with one plate, in window coordinates.
constexpr int SETTINGS_BUTTON[] = {444, 551};
constexpr int LANGUAGE_COMBO[] = {400, 277};
constexpr int ENGLISH_ENTRY[] = {380, 318};
constexpr int CLOSE_BUTTON[] = {519, 370};
constexpr int ASSIGN_KEY_BUTTON[] = {690, 78};
constexpr int SIMULATION_TOGGLE[] = {695, 551};

TEST_F(TablePage, SettingsSwitchToEnglishAtOnceAndSaveIt) {
    click(SETTINGS_BUTTON[0], SETTINGS_BUTTON[1]);
    click(LANGUAGE_COMBO[0], LANGUAGE_COMBO[1]);
    screenshot("settings_language_menu");
    click(ENGLISH_ENTRY[0], ENGLISH_ENTRY[1]);
    EXPECT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"language\": \"English\"") != std::string::npos;
    })) << read_text(settings());
    EXPECT_NE(program->standard_output().find("Sprache wurde ge\u00e4ndert\n"), std::string::npos);
    click(CLOSE_BUTTON[0], CLOSE_BUTTON[1]);
    screenshot("table_page_english");
}

TEST_F(TablePage, PressedKeyBecomesThePlatesKey) {
    click(ASSIGN_KEY_BUTTON[0], ASSIGN_KEY_BUTTON[1]);
    screenshot("key_assignment_dialog");
    probe.focus(window);
    probe.type_key('q');
    EXPECT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"0001_0001\": \"q\"") != std::string::npos;
    })) << read_text(settings());
    std::this_thread::sleep_for(300ms);
    screenshot("table_page_assigned_key");
}

TEST_F(TablePage, NoKeyReachesTheDesktopWhileSimulationIsOff) {
    XKeyRecorder recorder(xvfb.display_name());
    // The program's window may take the focus as it comes up; keys must reach the recorder.
    std::this_thread::sleep_for(200ms);
    probe.focus(recorder.window());
    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    screenshot("table_page_simulation_off");
    receiver.write(STEP);
    receiver.write(REST);
    EXPECT_TRUE(recorder.collect_until_quiet(1500ms).empty());

    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    receiver.write(STEP);
    auto press = recorder.next(20s);
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('a'));
    receiver.write(REST);
}

}  // namespace

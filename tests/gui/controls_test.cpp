#include <gtest/gtest.h>

#include "support/program_on_display.hpp"
#include "support/receiver_frames.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;

const Frame STEP = make_frame(0x0001, 0x0001, {220, 127, 127, 127, 127, 127, 127, 127});
const Frame REST = make_frame(0x0001, 0x0001, {127, 127, 127, 127, 127, 127, 127, 127});

// The program with one plate on the floor and its table shown.
class TablePage : public ProgramWithReceiver {
  protected:
    void SetUp() override {
        ProgramWithReceiver::SetUp();
        if (HasFatalFailure()) return;
        receiver.write(REST);
        ASSERT_TRUE(wait_until(
            [&] { return read_text(settings()).find("0001_0001") != std::string::npos; }));
        std::string last;
        ASSERT_TRUE(wait_until([&] { return settled(last); }, 60s));
    }

    // Each click waits for the program's answer, however slow the machine: the picture
    // changes, then holds still.
    void click(int x, int y) {
        const std::string before = picture();
        probe.click(window, x, y);
        std::string last = before;
        EXPECT_TRUE(wait_until([&] { return settled(last) && last != before; }, 60s))
            << "the window did not answer a click at " << x << "," << y;
    }

    // The window as a screenshot shows it, raw colours.
    std::string picture() {
        const auto file = folder.path() / "picture.rgb";
        probe.screenshot(window, file);
        return read_text(file);
    }

    // The picture has settled once two screenshots in a row are the same; `last` holds the
    // one before and takes the new one.
    bool settled(std::string& last) {
        std::string now = picture();
        const bool same = !now.empty() && now == last;
        last = std::move(now);
        return same;
    }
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
    std::string last;
    EXPECT_TRUE(wait_until([&] { return settled(last); }, 60s));
    screenshot("table_page_assigned_key");
}

TEST_F(TablePage, KeyDialogKeepsClicksFromTheControlsBelow) {
    click(ASSIGN_KEY_BUTTON[0], ASSIGN_KEY_BUTTON[1]);
    // Had the click reached the toggle below the dialog, the step would press no key.
    probe.click(window, SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    probe.focus(window);
    probe.type_key('q');
    ASSERT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"0001_0001\": \"q\"") != std::string::npos;
    })) << "the dialog did not stay open for the key: "
        << read_text(settings());

    XKeyRecorder& keys = start_recorder();
    receiver.write(STEP);
    auto press = keys.next(20s);
    ASSERT_TRUE(press) << "the click went through the dialog to the simulation toggle";
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('q'));
    receiver.write(REST);
}

TEST_F(TablePage, NoKeyReachesTheDesktopWhileSimulationIsOff) {
    XKeyRecorder& keys = start_recorder();
    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    screenshot("table_page_simulation_off");
    receiver.write(STEP);
    receiver.write(REST);
    EXPECT_TRUE(keys.collect_until_quiet(1500ms).empty());

    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    receiver.write(STEP);
    auto press = keys.next(20s);
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('a'));
    receiver.write(REST);
}

}  // namespace

/*
 * Runs the real program through the TablePage fixture and operates its table page by clicking
 * fixed window positions. It then checks the saved settings file, the program's output and the
 * keys that reach the recorder. The settings file is polled with wait_until, since the running
 * program writes it some time after the click. Screenshots record each state.
 */
#include <gtest/gtest.h>

#include "support/table_page.hpp"

namespace {

using namespace std::chrono_literals;

TEST_F(TablePage, SettingsSwitchToEnglishAtOnceAndSaveIt) {
    click(SETTINGS_BUTTON[0], SETTINGS_BUTTON[1]);
    click(LANGUAGE_COMBO[0], LANGUAGE_COMBO[1]);
    screenshot("settings_language_menu");
    click(ENGLISH_ENTRY[0], ENGLISH_ENTRY[1]);
    EXPECT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"language\": \"English\"") != std::string::npos;
    })) << read_text(settings());
    // The notice is in German, the language before the switch.
    EXPECT_NE(program->standard_output().find("Sprache wurde ge\u00e4ndert\n"), std::string::npos);
    click(CLOSE_BUTTON[0], CLOSE_BUTTON[1]);
    screenshot("table_page_english");
}

TEST_F(TablePage, PressedKeyBecomesThePlatesKey) {
    click(ASSIGN_KEY_BUTTON[0], ASSIGN_KEY_BUTTON[1]);
    screenshot("key_assignment_dialog");
    // The window gets the focus so that the typed q reaches the program's key dialog.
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
    // ASSERT rather than EXPECT, because the step below only means something once q is assigned.
    ASSERT_TRUE(wait_until([&] {
        return read_text(settings()).find("\"0001_0001\": \"q\"") != std::string::npos;
    })) << "the dialog did not stay open for the key: "
        << read_text(settings());

    XKeyRecorder& keys = start_recorder();
    // The step must now press q, the newly assigned key.
    receiver.write(STEP);
    auto press = keys.next(20s);
    ASSERT_TRUE(press) << "the click went through the dialog to the simulation toggle";
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('q'));
    // Lifting the foot leaves no key held for the tests that follow.
    receiver.write(REST);
}

TEST_F(TablePage, NoKeyReachesTheDesktopWhileSimulationIsOff) {
    XKeyRecorder& keys = start_recorder();
    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    screenshot("table_page_simulation_off");
    receiver.write(STEP);
    receiver.write(REST);
    // With simulation off, neither the step nor the rest may produce any key in the 1.5 s of
    // quiet.
    EXPECT_TRUE(keys.collect_until_quiet(1500ms).empty());

    click(SIMULATION_TOGGLE[0], SIMULATION_TOGGLE[1]);
    receiver.write(STEP);
    auto press = keys.next(20s);
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->pressed);
    // Once simulation is back on, the same step types the plate's key, a.
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('a'));
    receiver.write(REST);
}

}  // namespace

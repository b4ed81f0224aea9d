#pragma once
// The real program with one plate at rest on its floor and its table page shown, and clicks
// into it that wait for the program's answer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/program_on_display.hpp"
#include "support/receiver_frames.hpp"
#include "support/wait_until.hpp"

inline const Frame STEP = make_frame(0x0001, 0x0001, {220, 127, 127, 127, 127, 127, 127, 127});
inline const Frame REST = make_frame(0x0001, 0x0001, {127, 127, 127, 127, 127, 127, 127, 127});

// Points of the German table page with one plate, in window coordinates.
inline constexpr int SETTINGS_BUTTON[] = {444, 551};
inline constexpr int LANGUAGE_COMBO[] = {400, 277};
inline constexpr int ENGLISH_ENTRY[] = {380, 318};
inline constexpr int CLOSE_BUTTON[] = {519, 370};
inline constexpr int ASSIGN_KEY_BUTTON[] = {690, 78};
inline constexpr int SIMULATION_TOGGLE[] = {695, 551};
// Near the right end of the plate's threshold slider: 99 % or more.
inline constexpr int THRESHOLD_SLIDER_TOP[] = {376, 78};

class TablePage : public ProgramWithReceiver {
  protected:
    explicit TablePage(const std::vector<std::string>& server_args = {"-r"})
        : ProgramWithReceiver(server_args) {}

    void SetUp() override {
        using namespace std::chrono_literals;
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
        using namespace std::chrono_literals;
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

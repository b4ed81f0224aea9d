#include <gtest/gtest.h>

#include "platform/window_frame_pacing.hpp"

namespace {

using namespace std::chrono_literals;
const FramePacing::Clock::time_point T0{};

// Draws frames while the pacing asks to poll, as the event loop does when nothing else comes.
int quiet_frames_until_waiting(FramePacing& pacing, FramePacing::Clock::time_point now) {
    int frames = 0;
    while (pacing.next_wait().poll && frames < 10) {
        if (pacing.frame_due(false, false, now)) ++frames;
    }
    return frames;
}

TEST(FramePacing, NothingHappeningDrawsNothingAndWaitsForEvents) {
    FramePacing pacing;
    EXPECT_FALSE(pacing.frame_due(false, false, T0));
    const FramePacing::Wait wait = pacing.next_wait();
    EXPECT_FALSE(wait.poll);
    EXPECT_FALSE(wait.until.has_value());
}

TEST(FramePacing, InputAndRepaintsAreFollowedBySettlingFrames) {
    struct Case {
        bool input;
        bool repaint;
        int settling;
    };
    for (const Case& c : {Case{true, false, 2}, Case{false, true, 1}, Case{true, true, 2}}) {
        FramePacing pacing;
        EXPECT_TRUE(pacing.frame_due(c.input, c.repaint, T0));
        EXPECT_EQ(quiet_frames_until_waiting(pacing, T0), c.settling)
            << "input " << c.input << " repaint " << c.repaint;
        EXPECT_FALSE(pacing.next_wait().until.has_value());
    }
}

TEST(FramePacing, RepaintDuringSettlingDoesNotCutItShort) {
    FramePacing pacing;
    pacing.frame_due(true, false, T0);
    EXPECT_TRUE(pacing.frame_due(false, true, T0));
    EXPECT_EQ(quiet_frames_until_waiting(pacing, T0), 2);
}

TEST(FramePacing, EachWakeUpBringsAFrameNotBeforeItsInstant) {
    FramePacing pacing;
    pacing.wake_at(T0 + 9ms);
    pacing.wake_at(T0 + 5ms);
    pacing.wake_at(T0 + 5ms);
    EXPECT_EQ(pacing.next_wait().until, T0 + 5ms);
    EXPECT_FALSE(pacing.frame_due(false, false, T0 + 4ms));
    EXPECT_TRUE(pacing.frame_due(false, false, T0 + 5ms));
    EXPECT_EQ(pacing.next_wait().until, T0 + 9ms);
    EXPECT_FALSE(pacing.frame_due(false, false, T0 + 8ms));
    EXPECT_TRUE(pacing.frame_due(false, false, T0 + 9ms));
    EXPECT_FALSE(pacing.next_wait().until.has_value());
    EXPECT_FALSE(pacing.frame_due(false, false, T0 + 20ms));
}

TEST(FramePacing, WakeUpSurvivesFramesThatComeEarlier) {
    FramePacing pacing;
    pacing.wake_at(T0 + 5ms);
    EXPECT_TRUE(pacing.frame_due(true, false, T0 + 1ms));
    quiet_frames_until_waiting(pacing, T0 + 1ms);
    EXPECT_EQ(pacing.next_wait().until, T0 + 5ms);
    EXPECT_TRUE(pacing.frame_due(false, false, T0 + 6ms));
}

}  // namespace

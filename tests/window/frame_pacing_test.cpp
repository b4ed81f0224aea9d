/*
 * Tests FramePacing, which decides on each call of frame_due whether a frame is drawn. Through
 * next_wait, it also decides whether the event loop polls, waits until a set time or waits for
 * events with no limit. Input is drawn at once and followed by two immediate frames. A repaint
 * request is drawn at most once per refresh and followed by one paced frame. With nothing pending,
 * the loop sleeps. The first flag to frame_due marks input and the second a repaint request.
 */
#include <gtest/gtest.h>

#include "platform/window/window_frame_pacing.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = FramePacing::Clock;
const Clock::time_point T0 = Clock::time_point{} + 1h;
constexpr Clock::duration REFRESH = 16ms;

// Draws frames while the pacing asks to poll, as the event loop does when nothing else comes.
int immediate_frames_until_waiting(FramePacing& pacing, Clock::time_point now) {
    int frames = 0;
    // The limit of ten ends the loop if pacing kept asking to poll.
    while (pacing.next_wait().poll && frames < 10) {
        if (pacing.frame_due(false, false, now)) ++frames;
    }
    return frames;
}

TEST(FramePacing, NothingHappeningDrawsNothingAndWaitsForEvents) {
    FramePacing pacing(REFRESH);
    EXPECT_FALSE(pacing.frame_due(false, false, T0));
    const FramePacing::Wait wait = pacing.next_wait();
    EXPECT_FALSE(wait.poll);
    EXPECT_FALSE(wait.until.has_value());
}

TEST(FramePacing, InputIsDrawnAtOnceAndSettlesAtOnce) {
    FramePacing pacing(REFRESH);
    EXPECT_TRUE(pacing.frame_due(false, true, T0));
    // Input a millisecond after a frame does not wait for the refresh.
    EXPECT_TRUE(pacing.frame_due(true, false, T0 + 1ms));
    EXPECT_EQ(immediate_frames_until_waiting(pacing, T0 + 1ms), 2);
    EXPECT_FALSE(pacing.next_wait().until.has_value());
}

TEST(FramePacing, RepaintsComeAtMostOncePerRefreshWithOneSettlingFrame) {
    FramePacing pacing(REFRESH);
    EXPECT_TRUE(pacing.frame_due(false, true, T0));
    // Repaints before the refresh interval is over collapse into the next paced frame.
    for (auto at : {T0 + 1ms, T0 + 5ms, T0 + 15ms}) {
        EXPECT_FALSE(pacing.frame_due(false, true, at));
        EXPECT_EQ(pacing.next_wait().until, T0 + REFRESH);
        EXPECT_FALSE(pacing.next_wait().poll);
    }
    EXPECT_TRUE(pacing.frame_due(false, false, T0 + REFRESH));
    // The settling frame is paced as well, and then nothing more is drawn.
    EXPECT_EQ(pacing.next_wait().until, T0 + 2 * REFRESH);
    EXPECT_FALSE(pacing.frame_due(false, false, T0 + 2 * REFRESH - 1ms));
    // The settling frame is due at T0 + 32 ms: at 31 ms it is not, and at 35 ms it is drawn late
    // rather than skipped.
    EXPECT_TRUE(pacing.frame_due(false, false, T0 + 2 * REFRESH + 3ms));
    EXPECT_FALSE(pacing.next_wait().until.has_value());
    EXPECT_FALSE(pacing.frame_due(false, false, T0 + 10 * REFRESH));
}

TEST(FramePacing, RepaintLongAfterTheLastFrameIsDrawnAtOnce) {
    FramePacing pacing(REFRESH);
    EXPECT_TRUE(pacing.frame_due(true, false, T0));
    immediate_frames_until_waiting(pacing, T0);
    EXPECT_TRUE(pacing.frame_due(false, true, T0 + 1s));
}

TEST(FramePacing, InputAnswersAPendingRepaint) {
    FramePacing pacing(REFRESH);
    EXPECT_TRUE(pacing.frame_due(false, true, T0));
    EXPECT_TRUE(pacing.frame_due(false, false, T0 + REFRESH));  // settling frame
    // A repaint 2 ms after the settling frame waits for the refresh, but input 2 ms later is drawn
    // at once. Its two immediate frames cover the repaint, and then nothing waits.
    EXPECT_FALSE(pacing.frame_due(false, true, T0 + REFRESH + 2ms));
    EXPECT_TRUE(pacing.frame_due(true, false, T0 + REFRESH + 4ms));
    EXPECT_EQ(immediate_frames_until_waiting(pacing, T0 + REFRESH + 4ms), 2);
    EXPECT_FALSE(pacing.next_wait().until.has_value());
}

TEST(FramePacing, RepaintDuringSettlingIsDrawnAtOnceAndSettlingGoesOn) {
    FramePacing pacing(REFRESH);
    pacing.frame_due(true, false, T0);
    // Input at T0 started settling, and a repaint 1 ms later is drawn at once; only one immediate
    // frame follows it.
    EXPECT_TRUE(pacing.frame_due(false, true, T0 + 1ms));
    EXPECT_EQ(immediate_frames_until_waiting(pacing, T0 + 1ms), 1);
    EXPECT_FALSE(pacing.next_wait().until.has_value());
}

}  // namespace

/*
 * Tests a WakeChannel that feeds one counting callback from both RepaintRequester and
 * WakeRequester. Any request wakes only once until rearm is called, as begin_frame does for the
 * repaint channel. Requests must do nothing after close, and unconnected requesters of either kind
 * must be callable without a channel.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/window/window.hpp"
#include "platform/window/window_wake_channel.hpp"

namespace {

struct CountingChannel {
    std::atomic<int> wakeups = 0;
    // The lambda captures this, so the struct must outlive the channel's use; wakeups is declared
    // first and is ready before the channel exists.
    std::shared_ptr<WakeChannel> channel = std::make_shared<WakeChannel>([this] { ++wakeups; });
};

TEST(WakeChannel, RequestsBeforeTheNextFrameCollapseIntoOneWakeup) {
    CountingChannel counting;
    const RepaintRequester first(counting.channel);
    const RepaintRequester copy = first;
    first.request_repaint();
    copy.request_repaint();
    first.request_repaint();
    EXPECT_EQ(counting.wakeups, 1);
}

TEST(WakeChannel, RequestWhileAFrameIsBuiltBringsAnotherFrame) {
    CountingChannel counting;
    const RepaintRequester repaint(counting.channel);
    repaint.request_repaint();
    // rearm after the first wakeup lets one more request wake; the third request folds, giving 2.
    counting.channel->rearm();
    repaint.request_repaint();
    repaint.request_repaint();
    EXPECT_EQ(counting.wakeups, 2);
}

TEST(WakeChannel, RequestsFromManyThreadsGiveOneWakeupPerFrame) {
    CountingChannel counting;
    const RepaintRequester repaint(counting.channel);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([repaint] {
            for (int i = 0; i < 1000; ++i) repaint.request_repaint();
        });
    }
    for (std::thread& thread : threads) thread.join();
    // 8000 requests from 8 threads without rearm still give exactly one wakeup.
    EXPECT_EQ(counting.wakeups, 1);
}

TEST(WakeChannel, NothingHappensOnceTheWindowIsGoneOrWithoutOne) {
    CountingChannel counting;
    const RepaintRequester repaint(counting.channel);
    counting.channel->close();
    repaint.request_repaint();
    EXPECT_EQ(counting.wakeups, 0);

    const RepaintRequester unconnected;
    unconnected.request_repaint();
    // A default-built WakeRequester has no channel; calling it must simply return.
    const WakeRequester unconnected_wake_up;
    unconnected_wake_up.request_wake_up();
}

TEST(WakeChannel, WakeUpRequestsCollapseUntilTheLoopRearms) {
    CountingChannel counting;
    const WakeRequester wake_up(counting.channel);
    wake_up.request_wake_up();
    wake_up.request_wake_up();
    EXPECT_EQ(counting.wakeups, 1);
    // Both earlier wake-up requests gave one call; after rearm the next request makes the second.
    counting.channel->rearm();
    wake_up.request_wake_up();
    EXPECT_EQ(counting.wakeups, 2);
}

}  // namespace

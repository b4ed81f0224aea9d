/*
 * Tests that a RepaintChannel folds repaint requests into at most one call of its wakeup callback
 * until begin_frame is called. This holds for copies of one RepaintRequester and for many threads
 * sharing one. Requests do nothing after close, or from a requester with no channel. Each test
 * builds its own CountingChannel, so counts start at zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/window.hpp"
#include "platform/window_repaint.hpp"

namespace {

struct CountingChannel {
    std::atomic<int> wakeups = 0;
    // The lambda captures this, so the CountingChannel must outlive every call through the
    // channel; wakeups is declared first and so is initialised before the channel can use it.
    std::shared_ptr<RepaintChannel> channel =
        std::make_shared<RepaintChannel>([this] { ++wakeups; });
};

TEST(RepaintChannel, RequestsBeforeTheNextFrameCollapseIntoOneWakeup) {
    CountingChannel counting;
    const RepaintRequester first(counting.channel);
    const RepaintRequester copy = first;
    first.request_repaint();
    copy.request_repaint();
    first.request_repaint();
    EXPECT_EQ(counting.wakeups, 1);
}

TEST(RepaintChannel, RequestWhileAFrameIsBuiltBringsAnotherFrame) {
    CountingChannel counting;
    const RepaintRequester repaint(counting.channel);
    repaint.request_repaint();
    // The first request woke once; after begin_frame the next request wakes again and the one
    // after it folds, giving 2.
    counting.channel->begin_frame();
    repaint.request_repaint();
    repaint.request_repaint();
    EXPECT_EQ(counting.wakeups, 2);
}

TEST(RepaintChannel, RequestsFromManyThreadsGiveOneWakeupPerFrame) {
    CountingChannel counting;
    const RepaintRequester repaint(counting.channel);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([repaint] {
            for (int i = 0; i < 1000; ++i) repaint.request_repaint();
        });
    }
    for (std::thread& thread : threads) thread.join();
    // 8 threads × 1000 requests with no begin_frame still give a single wakeup.
    EXPECT_EQ(counting.wakeups, 1);
}

TEST(RepaintChannel, NothingHappensOnceTheWindowIsGoneOrWithoutOne) {
    CountingChannel counting;
    const RepaintRequester repaint(counting.channel);
    counting.channel->close();
    repaint.request_repaint();
    EXPECT_EQ(counting.wakeups, 0);

    const RepaintRequester unconnected;
    unconnected.request_repaint();
}

}  // namespace

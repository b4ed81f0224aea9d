/*
 * Tests KeyDrain, which passes queued key events from a KeyReceiver to a KeyInjector at most once
 * every 5 ms. Each test sends events through a channel from make_key_channel, calls a drain at
 * chosen instants after a fixed start, and checks what the recording injector received. drain
 * returns the time of the next wake-up while events are waiting and the interval has not yet
 * passed, and none otherwise. drain_waiting does the same between frames, and silence empties the
 * queue and releases every held key.
 */
#include "app/key_drain.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

// Records each press and release in the order it arrives; an event for failing_key is refused with
// false and left out of the record, and release_all calls are only counted.
struct RecordingInjector : KeyInjector {
    bool press(char32_t c) override { return record(KeyEvent::press(c)); }
    bool release(char32_t c) override { return record(KeyEvent::release(c)); }
    void release_all() override { ++releases_of_all; }
    bool record(KeyEvent event) {
        if (event.key == failing_key) return false;
        injected.push_back(event);
        return true;
    }
    char32_t failing_key = 0;
    std::vector<KeyEvent> injected;
    int releases_of_all = 0;
};

class KeyDrainTest : public testing::Test {
  protected:
    MonotonicInstant start{std::chrono::seconds(100)};
    std::pair<KeySender, KeyReceiver> channel = make_key_channel();
    // Both references point into `channel`, which is declared above them and so is initialised
    // before they bind.
    KeySender& sender = channel.first;
    KeyReceiver& receiver = channel.second;
    RecordingInjector injector;
    // Declared after `start` so that it is built with an initialised instant.
    KeyDrain key_drain{start};
};

TEST_F(KeyDrainTest, WaitsFiveMillisecondsAndKeepsOrder) {
    sender.send(KeyEvent::press(U'a'));
    sender.send(KeyEvent::press(U's'));
    sender.send(KeyEvent::release(U'a'));

    // At 4 ms the interval has not passed: nothing is injected and the wake-up falls at start + 5
    // ms.
    const auto wake = key_drain.drain(start + milliseconds(4), receiver, &injector);
    EXPECT_TRUE(injector.injected.empty());
    EXPECT_EQ(wake, start + milliseconds(5));

    // At 5 ms all three events go out in send order; nothing is left, so no wake-up is returned.
    EXPECT_EQ(key_drain.drain(start + milliseconds(5), receiver, &injector), std::nullopt);
    const std::vector<KeyEvent> expected{KeyEvent::press(U'a'), KeyEvent::press(U's'),
                                         KeyEvent::release(U'a')};
    EXPECT_EQ(injector.injected, expected);
    EXPECT_EQ(key_drain.last_key_poll(), start + milliseconds(5));
}

TEST_F(KeyDrainTest, SkippedDrainWithNothingQueuedSchedulesNoWakeUp) {
    // At 1 ms with an empty queue nothing happens, and the last poll stays at start.
    EXPECT_EQ(key_drain.drain(start + milliseconds(1), receiver, &injector), std::nullopt);
    EXPECT_EQ(key_drain.last_key_poll(), start);
}

TEST_F(KeyDrainTest, EventsSentDuringTheIntervalWaitForTheNextDrain) {
    // This drain at 10 ms, though the queue is empty, moves the last poll to 10 ms, so the press
    // sent afterwards waits until 10 + 5 = 15 ms.
    key_drain.drain(start + milliseconds(10), receiver, &injector);
    sender.send(KeyEvent::press(U'd'));
    EXPECT_EQ(key_drain.drain(start + milliseconds(12), receiver, &injector),
              start + milliseconds(15));
    key_drain.drain(start + milliseconds(15), receiver, &injector);
    EXPECT_EQ(injector.injected, std::vector<KeyEvent>{KeyEvent::press(U'd')});
}

TEST_F(KeyDrainTest, BetweenFramesOnlyWaitingEventsCountAsADrain) {
    // A wake-up with nothing queued leaves the interval alone, so a step just after it goes out
    // at once; a frame's drain of an empty queue would have held it back.
    EXPECT_EQ(key_drain.drain_waiting(start + milliseconds(5), receiver, &injector), std::nullopt);
    EXPECT_EQ(key_drain.last_key_poll(), start);
    sender.send(KeyEvent::press(U'a'));
    // At 6 ms, 6 ms have passed since start, so the press goes out at once and the last poll
    // becomes 6 ms.
    EXPECT_EQ(key_drain.drain_waiting(start + milliseconds(6), receiver, &injector), std::nullopt);
    EXPECT_EQ(injector.injected, std::vector<KeyEvent>{KeyEvent::press(U'a')});

    // The 5 ms between drains still hold.
    sender.send(KeyEvent::release(U'a'));
    // At 8 ms only 2 ms have passed since the last poll, so the release waits until 6 + 5 = 11 ms.
    EXPECT_EQ(key_drain.drain_waiting(start + milliseconds(8), receiver, &injector),
              start + milliseconds(11));
    EXPECT_EQ(injector.injected.size(), 1u);
}

TEST_F(KeyDrainTest, FailedInjectionDropsOnlyThatEvent) {
    injector.failing_key = U'x';
    sender.send(KeyEvent::press(U'x'));
    sender.send(KeyEvent::press(U'y'));
    // The refused press of x is dropped, y still goes out, and the queue ends up empty.
    key_drain.drain(start + milliseconds(5), receiver, &injector);
    EXPECT_EQ(injector.injected, std::vector<KeyEvent>{KeyEvent::press(U'y')});
    EXPECT_FALSE(receiver.has_pending());
}

TEST_F(KeyDrainTest, WithoutInjectorEventsAreDiscarded) {
    sender.send(KeyEvent::press(U'a'));
    // Without an injector the events are still taken off the queue, just not delivered.
    key_drain.drain(start + milliseconds(5), receiver, nullptr);
    EXPECT_FALSE(receiver.has_pending());
}

// A press the reader queued just before it saw simulation switched off would find no release.
TEST_F(KeyDrainTest, SilenceDropsWhatIsQueuedAndLetsGoOfEveryHeldKeyAtOnce) {
    sender.send(KeyEvent::press(U'a'));
    sender.send(KeyEvent::release(U's'));
    // silence injects none of the queued events, calls release_all once, and empties the queue; a
    // null injector is accepted too.
    KeyDrain::silence(receiver, &injector);
    EXPECT_TRUE(injector.injected.empty());
    EXPECT_EQ(injector.releases_of_all, 1);
    EXPECT_FALSE(receiver.has_pending());
    KeyDrain::silence(receiver, nullptr);
}

}  // namespace

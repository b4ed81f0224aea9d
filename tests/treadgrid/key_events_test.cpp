/*
 * Tests the key channel from make_key_channel: events arrive in the order they were sent, the
 * on_send callback runs after each send without the queue's lock held, and sends made after the
 * receiver is gone are dropped. It also tests that simulate_key_press queues only while its flag
 * is set when it is called, and that update_key_state_direct records through the Guarded lock,
 * prints the change line and throws PoisonedLock once the lock is poisoned.
 */
#include "module/treadgrid/key_events.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "module/key_state_manager.hpp"

namespace {

// Calls try_receive until it returns nullopt, so the receiver is empty afterwards.
std::vector<KeyEvent> drain(KeyReceiver& receiver) {
    std::vector<KeyEvent> events;
    while (auto event = receiver.try_receive()) events.push_back(*event);
    return events;
}

TEST(KeyChannel, DeliversEventsInSendingOrder) {
    auto [sender, receiver] = make_key_channel();
    EXPECT_FALSE(receiver.has_pending());
    EXPECT_EQ(receiver.try_receive(), std::nullopt);

    // The sender is copied into the thread; join comes before the checks, so every press/release
    // pair for each key in AVAILABLE_KEYS has been queued by then.
    std::thread reader_thread([sender = sender] {
        for (char32_t key : AVAILABLE_KEYS) {
            sender.send(KeyEvent::press(key));
            sender.send(KeyEvent::release(key));
        }
    });
    reader_thread.join();

    EXPECT_TRUE(receiver.has_pending());
    std::vector<KeyEvent> expected;
    for (char32_t key : AVAILABLE_KEYS) {
        expected.push_back(KeyEvent::press(key));
        expected.push_back(KeyEvent::release(key));
    }
    EXPECT_EQ(drain(receiver), expected);
    EXPECT_FALSE(receiver.has_pending());
}

TEST(KeyChannel, OnSendRunsAfterEachSendOutsideTheLock) {
    auto [sender, receiver] = make_key_channel();
    std::vector<bool> pending_when_called;
    // has_pending takes the queue's lock: called under it, this would deadlock.
    receiver.set_on_send([&receiver = receiver, &pending_when_called] {
        pending_when_called.push_back(receiver.has_pending());
    });
    sender.send(KeyEvent::press(U'a'));
    sender.send(KeyEvent::release(U'a'));
    // Both calls saw pending true, so the callback runs after the event is queued.
    EXPECT_EQ(pending_when_called, (std::vector<bool>{true, true}));
}

TEST(KeyChannel, SendAfterReceiverIsGoneIsDropped) {
    auto channel = make_key_channel();
    // The sender is copied out, so it outlives the receiver that is moved into the inner block.
    KeySender sender = channel.first;
    int calls = 0;
    {
        KeyReceiver receiver = std::move(channel.second);
        receiver.set_on_send([&calls] { ++calls; });
        sender.send(KeyEvent::press(U'a'));
    }
    // The receiver was destroyed at the end of the block, so this send reaches no callback and
    // calls stays 1.
    sender.send(KeyEvent::release(U'a'));
    EXPECT_EQ(calls, 1);
}

struct SimulationCase {
    bool enabled;
    bool pressed;
    std::vector<KeyEvent> sent;
};

TEST(SimulateKeyPress, QueuesOnlyWhileSimulationIsOn) {
    // Only the enabled cases queue an event; pressed then chooses between press and release.
    const std::vector<SimulationCase> cases = {
        {true, true, {KeyEvent::press(U'\u00A7')}},
        {true, false, {KeyEvent::release(U'\u00A7')}},
        {false, true, {}},
        {false, false, {}},
    };
    for (const SimulationCase& simulation : cases) {
        auto [sender, receiver] = make_key_channel();
        const std::atomic<bool> enabled = simulation.enabled;
        simulate_key_press(sender, U'\u00A7', simulation.pressed, enabled);
        EXPECT_EQ(drain(receiver), simulation.sent)
            << "enabled " << simulation.enabled << ", pressed " << simulation.pressed;
    }
}

TEST(SimulateKeyPress, SwitchingOnLaterSendsNoMissedEvents) {
    auto [sender, receiver] = make_key_channel();
    std::atomic<bool> enabled = false;
    // The flag is off at this call, so the press is dropped and nothing is kept back for later;
    // only the release queued after switching on arrives.
    simulate_key_press(sender, U'a', true, enabled);
    enabled = true;
    simulate_key_press(sender, U'a', false, enabled);
    EXPECT_EQ(drain(receiver), (std::vector<KeyEvent>{KeyEvent::release(U'a')}));
}

TEST(UpdateKeyStateDirect, RecordsUnderTheLock) {
    Guarded<KeyStateManager> key_state;
    testing::internal::CaptureStdout();
    // The field id is the key, an underscore and the given id: 'k' with "0AB3_0042_2" gives
    // "k_0AB3_0042_2".
    update_key_state_direct(key_state, true, U'k', "0AB3_0042_2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Key 'k' state changed: false -> true (field: k_0AB3_0042_2)\n");
    auto state = key_state.lock();
    EXPECT_TRUE(state->key_states().at(U'k'));
    EXPECT_TRUE(state->field_states().at("k_0AB3_0042_2"));
}

TEST(UpdateKeyStateDirect, PoisonedLockIsFatal) {
    Guarded<KeyStateManager> key_state;
    // The guard is still alive when the exception leaves the block, which poisons key_state; the
    // update then throws PoisonedLock instead of recording.
    EXPECT_THROW(
        {
            auto state = key_state.lock();
            throw std::runtime_error("holder failed");
        },
        std::runtime_error);
    EXPECT_THROW(update_key_state_direct(key_state, true, U'a', "0AB3_0042_0"), PoisonedLock);
}

}  // namespace

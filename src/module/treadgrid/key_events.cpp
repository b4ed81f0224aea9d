/*
 * A single KeyChannelState, guarded by its mutex, is shared by one sender and one receiver. send
 * appends to the queue and then calls the receiver's wake-up callback. try_receive takes events
 * oldest first. The receiver's destructor marks the channel dead, so later sends are dropped.
 */
#include "module/treadgrid/key_events.hpp"

#include <deque>
#include <mutex>

#include "module/key_state_manager.hpp"

struct KeyChannelState {
    std::mutex mutex;
    std::deque<KeyEvent> queue;
    bool receiver_alive = true;
    // Shared so that a sender can call it after letting go of the mutex while the receiver
    // replaces it.
    std::shared_ptr<const std::function<void()>> on_send;
};

void KeySender::send(KeyEvent event) const {
    std::shared_ptr<const std::function<void()>> on_send;
    {
        std::lock_guard lock(state_->mutex);
        // Once the receiver is destroyed, the event is dropped and no callback runs.
        if (!state_->receiver_alive) return;
        state_->queue.push_back(event);
        on_send = state_->on_send;
    }
    // Called after the lock is released, so a callback that itself locks the channel, for example
    // through has_pending, cannot deadlock.
    if (on_send && *on_send) (*on_send)();
}

KeyReceiver::~KeyReceiver() {
    // A moved-from receiver holds an empty pointer and must not touch the channel.
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->queue.clear();
    state_->on_send.reset();
}

std::optional<KeyEvent> KeyReceiver::try_receive() {
    std::lock_guard lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    const KeyEvent event = state_->queue.front();
    state_->queue.pop_front();
    return event;
}

bool KeyReceiver::has_pending() const {
    std::lock_guard lock(state_->mutex);
    return !state_->queue.empty();
}

void KeyReceiver::set_on_send(std::function<void()> on_send) {
    // Allocated before locking, so the lock covers only the pointer swap.
    auto shared = std::make_shared<const std::function<void()>>(std::move(on_send));
    std::lock_guard lock(state_->mutex);
    state_->on_send = std::move(shared);
}

std::pair<KeySender, KeyReceiver> make_key_channel() {
    auto state = std::make_shared<KeyChannelState>();
    return {KeySender(state), KeyReceiver(state)};
}

void update_key_state_direct(Guarded<KeyStateManager>& key_state, bool pressed, char32_t key,
                             std::string field_id) {
    auto state = key_state.lock();
    state->set_key_state_for_field(key, pressed, std::move(field_id));
}

void simulate_key_press(const KeySender& key_sender, char32_t key, bool pressed,
                        const std::atomic<bool>& simulation_enabled) {
    if (!simulation_enabled.load()) return;
    key_sender.send(pressed ? KeyEvent::press(key) : KeyEvent::release(key));
}

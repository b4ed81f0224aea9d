#pragma once
// Key events from the reader thread to the user-interface thread, over an unbounded queue
// with one sending and one receiving end.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "module/guarded.hpp"

class KeyStateManager;

struct KeyEvent {
    enum class Kind : std::uint8_t { Press = 0, Release = 1 };
    Kind kind;
    char32_t key;

    static KeyEvent press(char32_t key) { return {Kind::Press, key}; }
    static KeyEvent release(char32_t key) { return {Kind::Release, key}; }
    bool operator==(const KeyEvent&) const = default;
};

struct KeyChannelState;

// Sending never blocks; a send after the receiving end is gone is dropped.
class KeySender {
  public:
    void send(KeyEvent event) const;

  private:
    friend std::pair<KeySender, class KeyReceiver> make_key_channel();
    explicit KeySender(std::shared_ptr<KeyChannelState> state) : state_(std::move(state)) {}
    std::shared_ptr<KeyChannelState> state_;
};

class KeyReceiver {
  public:
    KeyReceiver(KeyReceiver&&) noexcept = default;
    KeyReceiver& operator=(KeyReceiver&&) noexcept = default;
    ~KeyReceiver();

    // The oldest queued event, or none when the queue is empty.
    std::optional<KeyEvent> try_receive();
    bool has_pending() const;
    // Called on the sender's thread after every send, outside the queue's lock; used to wake
    // the user-interface thread so that no event waits for an unrelated frame.
    void set_on_send(std::function<void()> on_send);

  private:
    friend std::pair<KeySender, KeyReceiver> make_key_channel();
    explicit KeyReceiver(std::shared_ptr<KeyChannelState> state) : state_(std::move(state)) {}
    std::shared_ptr<KeyChannelState> state_;
};

std::pair<KeySender, KeyReceiver> make_key_channel();

using SharedKeyState = std::shared_ptr<Guarded<KeyStateManager>>;

// Records one field's state under the key-state lock; a poisoned lock throws.
void update_key_state_direct(Guarded<KeyStateManager>& key_state, bool pressed, char32_t key,
                             std::string field_id);

// Queues a press or release of the key while keyboard simulation is on.
void simulate_key_press(const KeySender& key_sender, char32_t key, bool pressed,
                        const std::atomic<bool>& simulation_enabled);

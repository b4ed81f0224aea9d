/*
 * Collapses cross-thread requests into single wake-ups of the event loop. An atomic pending flag
 * lets only the first request after each rearm() call the wake. A mutex orders that call against
 * close(), so no wake runs after close() has returned.
 */
#include "platform/window/window_wake_channel.hpp"

#include "platform/window/window.hpp"

#include <utility>

WakeChannel::WakeChannel(std::function<void()> wake) : wake_(std::move(wake)) {}

void WakeChannel::request() {
    if (pending_.exchange(true)) return;
    // Held only around the wake itself, so close() cannot pull the loop away mid-wake.
    std::lock_guard lock(wake_mutex_);
    if (open_) wake_();
}

void WakeChannel::rearm() { pending_.store(false); }

void WakeChannel::close() {
    std::lock_guard lock(wake_mutex_);
    open_ = false;
}

RepaintRequester::RepaintRequester(std::shared_ptr<WakeChannel> channel)
    : channel_(std::move(channel)) {}

void RepaintRequester::request_repaint() const {
    if (channel_) channel_->request();
}

WakeRequester::WakeRequester(std::shared_ptr<WakeChannel> channel) : channel_(std::move(channel)) {}

void WakeRequester::request_wake_up() const {
    if (channel_) channel_->request();
}

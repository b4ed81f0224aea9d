#include "platform/window_repaint.hpp"

#include "platform/window.hpp"

#include <utility>

RepaintChannel::RepaintChannel(std::function<void()> wake) : wake_(std::move(wake)) {}

void RepaintChannel::request() {
    if (pending_.exchange(true)) return;
    // Held only around the wake itself, so close() cannot pull the loop away mid-wake.
    std::lock_guard lock(wake_mutex_);
    if (open_) wake_();
}

void RepaintChannel::begin_frame() { pending_.store(false); }

void RepaintChannel::close() {
    std::lock_guard lock(wake_mutex_);
    open_ = false;
}

RepaintRequester::RepaintRequester(std::shared_ptr<RepaintChannel> channel)
    : channel_(std::move(channel)) {}

void RepaintRequester::request_repaint() const {
    if (channel_) channel_->request();
}

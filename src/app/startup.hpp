#pragma once
// Program start-up: the shared objects, the offline plates, the sensor threads and the window,
// and how the program ends.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shared_state.hpp"
#include "module/treadgrid/key_events.hpp"
#include "module/treadgrid/sensor_threads.hpp"

inline constexpr const char* WINDOW_TITLE = "TREADgrid connect";

// Starts the sensor link with the program's shared objects; the product passes
// start_sensor_thread_with_existing_vec, test programs a link to a pseudo-terminal.
using SensorLinkStarter =
    std::function<void(SharedSensors, SharedStatusCallback, std::optional<std::string>,
                       std::shared_ptr<std::atomic<bool>>, KeySender,
                       std::shared_ptr<std::atomic<bool>>)>;

// Stores the receiver's presence and asks the window for a repaint once it exists.
SharedStatusCallback make_status_callback(std::shared_ptr<std::atomic<bool>> connected,
                                          std::shared_ptr<ContextSlot> context_slot);

// Runs the program until its window closes; returns the window layer's error, if any.
std::optional<std::string> run_app(const SensorLinkStarter& start_sensor_link);

// run_app with the exit statuses: 0 when the window was closed, 1 with "Error: ..." when the
// window layer failed, 101 with the message after a fatal failure.
int run_program(const SensorLinkStarter& start_sensor_link);

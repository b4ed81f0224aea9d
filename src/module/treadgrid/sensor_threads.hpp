#pragma once
// The running sensor link: the device monitor, which reports the receiver's presence, and the
// reader thread, which reads the receiver's port and merges every received plate.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "module/key_state_manager.hpp"
#include "module/treadgrid/key_events.hpp"
#include "module/treadgrid/sensor_plate.hpp"
#include "platform/serial/serial_port.hpp"

inline constexpr std::uint16_t RECEIVER_VENDOR_ID = 0x0403;
inline constexpr std::uint16_t RECEIVER_PRODUCT_ID = 0x6001;

// Called by both threads, possibly at once, with whether the receiver is present.
using StatusCallback = std::function<void(bool)>;
using SharedStatusCallback = std::shared_ptr<const StatusCallback>;

// Writes one line to standard error, whole.
void write_standard_error_line(const std::string& line);

// What the threads need from the outside world; tests pass fakes.
struct SensorLinkCollaborators {
    std::function<std::optional<std::string>(std::uint16_t vendor_id, std::uint16_t product_id)>
        find_port;
    std::function<SerialPort::Opening(const std::string& path)> open_port;
    MonotonicClock now;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Tells the user why the port cannot be opened.
    std::function<void(const std::string& line)> write_error_line = write_standard_error_line;
    // Tests only: once it reads true, both threads end at their next turn. Without it they run
    // until the process ends.
    std::shared_ptr<const std::atomic<bool>> stop;
};

// Creates the key state and starts both threads, detached; throws std::runtime_error
// "failed to spawn thread" when a thread cannot be started. The user interface sets
// `keys_reassigned` after it gave a plate a new key while one of its fields was active; the
// reader then moves that step to the new key at its next turn.
void start_sensor_thread_with_existing_vec(SharedSensors sensors,
                                           SharedStatusCallback status_callback,
                                           std::optional<std::string> log_path,
                                           std::shared_ptr<std::atomic<bool>> simulation_enabled,
                                           KeySender key_sender,
                                           std::shared_ptr<std::atomic<bool>> keys_reassigned);

// The same with the given collaborators and key state.
void start_sensor_threads(SensorLinkCollaborators collaborators, SharedKeyState key_state,
                          SharedSensors sensors, SharedStatusCallback status_callback,
                          std::optional<std::string> log_path,
                          std::shared_ptr<std::atomic<bool>> simulation_enabled,
                          KeySender key_sender,
                          std::shared_ptr<std::atomic<bool>> keys_reassigned);

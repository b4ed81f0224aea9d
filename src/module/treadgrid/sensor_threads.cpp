/*
 * Starts two detached threads over shared state. A monitor reports whether the receiver is plugged
 * in. A reader finds and opens the port, parses each read into plates, and merges them into the
 * plate list and key state under their locks. The reader also repeats held keys, moves steps when
 * keys were reassigned, and releases every step when the port is lost. The collaborators supply
 * port search, opening, the clock, sleeping and the stop flag, so each loop runs on whatever the
 * caller passes in.
 */
#include "module/treadgrid/sensor_threads.hpp"

#include <iostream>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "module/treadgrid/key_repeat.hpp"
#include "module/treadgrid/plate_merge.hpp"
#include "module/treadgrid/raw_log.hpp"
#include "module/treadgrid/receiver_discovery.hpp"
#include "module/treadgrid/serial_parser.hpp"

namespace {

using namespace std::chrono_literals;

constexpr auto MONITOR_INTERVAL = 500ms;
constexpr auto SEARCH_RETRY_INTERVAL = 1s;
constexpr std::size_t READ_BUFFER_SIZE = 1024;

// Everything the reader thread needs, owned by that thread; the shared pointers hold state that
// other threads also use.
struct ReaderContext {
    SensorLinkCollaborators collaborators;
    SharedKeyState key_state;
    SharedSensors sensors;
    SharedStatusCallback status_callback;
    std::optional<std::string> log_path;
    std::shared_ptr<std::atomic<bool>> simulation_enabled;
    KeySender key_sender;
    std::shared_ptr<std::atomic<bool>> keys_reassigned;
};

bool stop_requested(const SensorLinkCollaborators& collaborators) {
    // A null stop flag never stops the loops, as with the threads started without one.
    return collaborators.stop && collaborators.stop->load();
}

// A fatal failure ends this thread only; a lock it held stays poisoned for the next locker.
template <typename Body>
void run_until_fatal(Body body) {
    try {
        body();
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
    } catch (...) {
        std::cerr << "sensor thread failed\n";
    }
}

void run_device_monitor(const SensorLinkCollaborators& collaborators,
                        const StatusCallback& status_callback) {
    // Starts as absent, so a receiver missing at startup is not reported; only changes call the
    // callback.
    bool reported_present = false;
    while (!stop_requested(collaborators)) {
        bool present = collaborators.find_port(RECEIVER_VENDOR_ID, RECEIVER_PRODUCT_ID).has_value();
        if (present != reported_present) {
            status_callback(present);
            reported_present = present;
        }
        collaborators.sleep(MONITOR_INTERVAL);
    }
}

// Reads until the port fails; the caller then closes it and searches again.
void read_until_error(SerialPort& port, SerialParser& parser, KeyRepeat& repeat,
                      const ReaderContext& context) {
    std::vector<std::uint8_t> buffer(READ_BUFFER_SIZE);
    while (!stop_requested(context.collaborators)) {
        // Before the repeat, which would press the old key again.
        if (context.keys_reassigned->exchange(false)) {
            auto sensors = context.sensors->lock();
            move_steps_to_new_keys(*sensors, *context.key_state, context.key_sender,
                                   *context.simulation_enabled);
        }
        repeat.check(*context.key_state, context.key_sender, *context.simulation_enabled);
        // A timeout still loops back to the reassignment and repeat checks, so held keys keep
        // repeating while no bytes arrive.
        SerialRead read = port.read(buffer);
        if (read.status == SerialRead::Status::Timeout) continue;
        if (read.status == SerialRead::Status::Error) return;
        std::span<const std::uint8_t> bytes(buffer.data(), read.count);
        log_serial_data_to_file(bytes, context.log_path);
        // The plate-list lock is taken per plate, and the key state per field inside it; each
        // merged plate also reports the receiver as present.
        for (SensorPlate& plate : parser.parse_data(bytes)) {
            auto sensors = context.sensors->lock();
            merge_received_plate(*sensors, std::move(plate), *context.key_state, context.key_sender,
                                 *context.simulation_enabled);
            (*context.status_callback)(true);
        }
    }
}

void run_reader(const ReaderContext& context) {
    const SensorLinkCollaborators& collaborators = context.collaborators;
    // Kept across reconnections: bytes left from before may complete a frame afterwards.
    SerialParser parser;
    // Repeats are measured with the collaborators' clock; start_sensor_thread_with_existing_vec
    // gives the key state the same clock, so press times and repeat checks compare.
    KeyRepeat repeat(collaborators.now);
    // The open is retried every second; the user is told once per reason, not every second.
    std::optional<std::string> failure_written;
    while (!stop_requested(collaborators)) {
        auto port_name = collaborators.find_port(RECEIVER_VENDOR_ID, RECEIVER_PRODUCT_ID);
        if (!port_name) {
            // No receiver: wait a second and search again, writing nothing.
            collaborators.sleep(SEARCH_RETRY_INTERVAL);
            continue;
        }
        SerialPort::Opening opening = collaborators.open_port(*port_name);
        auto* port = std::get_if<SerialPort>(&opening);
        if (port == nullptr) {
            const std::string& failure = std::get<std::string>(opening);
            // An empty optional never equals a string, so the first failure is always written.
            if (failure != failure_written) {
                collaborators.write_error_line(failure);
                failure_written = failure;
            }
            collaborators.sleep(SEARCH_RETRY_INTERVAL);
            continue;
        }
        // A failure after this open is news again, even for the reason written before it.
        failure_written.reset();
        // After a read error the port closes here and the search restarts at once.
        read_until_error(*port, parser, repeat, context);
        // No frame can end a step until the port is open again.
        auto sensors = context.sensors->lock();
        // Also runs when the loop stops, so every step ends before the thread leaves.
        release_floor(*sensors, *context.key_state, context.key_sender,
                      *context.simulation_enabled);
    }
}

template <typename Body>
void spawn_detached(Body body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        // A thread that cannot be created becomes a runtime_error for the caller of
        // start_sensor_threads.
        throw std::runtime_error("failed to spawn thread");
    }
}

}  // namespace

// The newline is joined first, so the line goes out in a single insertion and is then flushed.
void write_standard_error_line(const std::string& line) { std::cerr << line + '\n' << std::flush; }

void start_sensor_threads(SensorLinkCollaborators collaborators, SharedKeyState key_state,
                          SharedSensors sensors, SharedStatusCallback status_callback,
                          std::optional<std::string> log_path,
                          std::shared_ptr<std::atomic<bool>> simulation_enabled,
                          KeySender key_sender,
                          std::shared_ptr<std::atomic<bool>> keys_reassigned) {
    // The monitor gets its own copies of the collaborators and the callback; they are taken here,
    // before both are moved into the reader's context below.
    spawn_detached([collaborators, status_callback] {
        run_until_fatal([&] { run_device_monitor(collaborators, *status_callback); });
    });
    ReaderContext context{std::move(collaborators), std::move(key_state),
                          std::move(sensors),       std::move(status_callback),
                          std::move(log_path),      std::move(simulation_enabled),
                          std::move(key_sender),    std::move(keys_reassigned)};
    // The context is moved into the thread, which owns it until it ends.
    spawn_detached(
        [context = std::move(context)] { run_until_fatal([&] { run_reader(context); }); });
}

void start_sensor_thread_with_existing_vec(SharedSensors sensors,
                                           SharedStatusCallback status_callback,
                                           std::optional<std::string> log_path,
                                           std::shared_ptr<std::atomic<bool>> simulation_enabled,
                                           KeySender key_sender,
                                           std::shared_ptr<std::atomic<bool>> keys_reassigned) {
    // No stop flag is given, so both threads run for as long as the program does.
    SensorLinkCollaborators collaborators{
        .find_port = find_serial_device,
        .open_port = SerialPort::open,
        .now = std::chrono::steady_clock::now,
        .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        .stop = nullptr,
    };
    // This key state is made here and reached only through the reader's context; it stamps press
    // times with the same clock the repeat uses.
    auto key_state = std::make_shared<Guarded<KeyStateManager>>(collaborators.now);
    start_sensor_threads(std::move(collaborators), std::move(key_state), std::move(sensors),
                         std::move(status_callback), std::move(log_path),
                         std::move(simulation_enabled), std::move(key_sender),
                         std::move(keys_reassigned));
}

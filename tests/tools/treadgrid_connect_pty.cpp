// The program with its receiver on a pseudo-terminal: the same start-up as the product, but the
// receiver counts as plugged in while the path given as the only argument exists.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/startup.hpp"

// Exactly one argument is required; any other count prints the usage line and exits with status 2
// before anything starts.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: treadgrid_connect_pty <pseudo-terminal path>\n";
        return 2;
    }
    const std::string port_path = argv[1];
    // run_program is given a function that builds the sensor-link collaborators and starts the
    // sensor threads; port_path is captured by value, so each lambda owns its own copy of the
    // path.
    return run_program([port_path](SharedSensors sensors, SharedStatusCallback status_callback,
                                   std::optional<std::string> log_path,
                                   std::shared_ptr<std::atomic<bool>> simulation_enabled,
                                   KeySender key_sender,
                                   std::shared_ptr<std::atomic<bool>> keys_reassigned) {
        SensorLinkCollaborators collaborators{
            .find_port = [port_path](std::uint16_t, std::uint16_t) -> std::optional<std::string> {
                std::error_code error;
                if (std::filesystem::exists(port_path, error)) return port_path;
                return std::nullopt;
            },
            .open_port = [](const std::string& path) { return SerialPort::open(path); },
            .now = [] { return std::chrono::steady_clock::now(); },
            .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
            .stop = nullptr,
        };
        // A fresh Guarded<KeyStateManager> is created here, and every parameter received from
        // run_program is moved on into start_sensor_threads.
        start_sensor_threads(std::move(collaborators), std::make_shared<Guarded<KeyStateManager>>(),
                             std::move(sensors), std::move(status_callback), std::move(log_path),
                             std::move(simulation_enabled), std::move(key_sender),
                             std::move(keys_reassigned));
    });
}

/*
 * Wires the program together. run_app loads the settings to seed the offline plates, opens the key
 * channel, starts the sensor link with the shared objects, and hands the window the receiving end
 * of the channel. run_program prepares signal handling and the window layer, then turns the
 * outcome of run_app into an exit status.
 */
#include "app/startup.hpp"

#include <cstdio>
#include <exception>
#include <iostream>

#include "app/app.hpp"
#include "app/offline_plates.hpp"
#include "module/config.hpp"
#include "platform/process/process_setup.hpp"
#include "platform/window/window.hpp"
#include "ui/window_icon.hpp"

SharedStatusCallback make_status_callback(std::shared_ptr<std::atomic<bool>> connected,
                                          std::shared_ptr<ContextSlot> context_slot) {
    return std::make_shared<const StatusCallback>([connected, context_slot](bool present) {
        connected->store(present);
        // With an empty slot the callback only stores the flag and asks for no repaint.
        auto slot = context_slot->lock();
        if (*slot) (*slot)->request_repaint();
    });
}

std::optional<std::string> run_app(const SensorLinkStarter& start_sensor_link) {
    SharedState shared;
    {
        // This record only seeds the offline plates and goes out of scope before the window opens.
        const TreadGridConfig saved = TreadGridConfig::load_or_default(CONFIG_FILE_NAME);
        add_offline_plates(*shared.sensors->lock(), saved);
    }
    // Not a structured binding: the lambda below captures the receiver, and clang 14 cannot
    // capture bindings.
    std::pair<KeySender, KeyReceiver> key_channel = make_key_channel();
    KeyReceiver& key_events = key_channel.second;
    start_sensor_link(shared.sensors, make_status_callback(shared.connected, shared.context_slot),
                      std::nullopt, shared.simulation_enabled, key_channel.first,
                      shared.keys_reassigned);

    WindowOptions options;
    options.icon = decode_window_icon();
    // The factory moves key_events out of key_channel, so it must run at most once.
    return run_window(WINDOW_TITLE, options, [&](const CreationContext& creation) {
        return std::make_unique<TREADgridConnect>(creation, shared, std::move(key_events),
                                                  CONFIG_FILE_NAME);
    });
}

int run_program(const SensorLinkStarter& start_sensor_link) {
    ignore_broken_pipe_signal();
    end_on_hang_up_as_on_terminate();
    prepare_window_layer();
    // Any std::exception that escapes run_app ends here with status 101, including PoisonedLock
    // from a Guarded value.
    try {
        if (auto error = run_app(start_sensor_link)) {
            std::cerr << "Error: " << *error << std::endl;
            return 1;
        }
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 101;
    }
}

#pragma once
// The objects that the sensor threads and the user interface share.

#include <atomic>
#include <memory>
#include <optional>

#include "module/guarded.hpp"
#include "module/treadgrid/sensor_plate.hpp"
#include "platform/window/window.hpp"

using ContextSlot = Guarded<std::optional<RepaintRequester>>;

struct SharedState {
    std::shared_ptr<std::atomic<bool>> connected = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ContextSlot> context_slot = std::make_shared<ContextSlot>();
    SharedSensors sensors = std::make_shared<Guarded<SensorList>>();
    std::shared_ptr<std::atomic<bool>> simulation_enabled =
        std::make_shared<std::atomic<bool>>(true);
    // Set by the user interface when a step is held under a key its plate no longer has.
    std::shared_ptr<std::atomic<bool>> keys_reassigned =
        std::make_shared<std::atomic<bool>>(false);
};

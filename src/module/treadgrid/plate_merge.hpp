#pragma once
// Merges one received plate into the plate list: updates the known plate or appends a new one
// with its automatic key, and turns every changed field state into key state and key events.

#include <atomic>

#include "module/guarded.hpp"
#include "module/key_state_manager.hpp"
#include "module/treadgrid/key_events.hpp"
#include "module/treadgrid/sensor_plate.hpp"

// The first pool key that no plate in the list uses as its first key; 'a' when all are taken.
char32_t choose_automatic_key(const SensorList& sensors);

// The caller holds the plate-list lock; the key state is locked after it, once per field.
void merge_received_plate(SensorList& sensors, SensorPlate plate,
                          Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
                          const std::atomic<bool>& simulation_enabled);

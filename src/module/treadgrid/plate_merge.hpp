#pragma once
// Merges one received plate into the plate list: updates the known plate or appends a new one
// with its automatic key, and turns every changed field state into key state and key events.
// The same record of each field lets a step follow its plate's new key and ends every step
// when the link is lost.

#include <atomic>

#include "module/guarded.hpp"
#include "module/key_state_manager.hpp"
#include "module/treadgrid/key_events.hpp"
#include "module/treadgrid/sensor_plate.hpp"

// The first pool key that no plate in the list uses as its first key; 'a' when all are taken.
char32_t choose_automatic_key(const SensorList& sensors);

// The functions below run on the reader thread. The caller holds the plate-list lock; the key
// state is locked after it, once per field.

// A field is pressed or released when its reading under the plate's threshold now differs from
// its recorded state, or when it is recorded active under another key than the plate's.
void merge_received_plate(SensorList& sensors, SensorPlate plate,
                          Guarded<KeyStateManager>& key_state, const KeySender& key_sender,
                          const std::atomic<bool>& simulation_enabled);

// A field recorded active under a key its plate no longer has releases that key and presses
// the plate's key, without waiting for the plate's next frame.
void move_steps_to_new_keys(SensorList& sensors, Guarded<KeyStateManager>& key_state,
                            const KeySender& key_sender,
                            const std::atomic<bool>& simulation_enabled);

// Releases every field recorded active: the link is lost, so nothing says the step goes on.
// Its next frame presses again.
void release_floor(SensorList& sensors, Guarded<KeyStateManager>& key_state,
                   const KeySender& key_sender, const std::atomic<bool>& simulation_enabled);

// Whether some field is recorded active under a key its plate no longer has.
bool has_step_under_old_key(const SensorList& sensors);

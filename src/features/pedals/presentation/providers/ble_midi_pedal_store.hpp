#pragma once

// The remembered Bluetooth MIDI pedals in the preferences store, under
// "pedal_ble_midi_devices". Reads and writes run on one worker of its own, in
// call order (a forget and its Undo land as asked), never on the main loop;
// results come back there. Main thread only.

#include <memory>
#include <vector>

#include "core/data/preferences/preferences_store.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/pedals/domain/ble_midi_pedal.hpp"

namespace bramet {

class SerialWorker;

inline constexpr const char* kBleMidiPedalsPreference = "pedal_ble_midi_devices";

class BleMidiPedalStore {
public:
    explicit BleMidiPedalStore(std::shared_ptr<PreferencesStore> preferences);
    ~BleMidiPedalStore();

    // Missing or unreadable: no pedals.
    Task<std::vector<BleMidiPedal>> load();
    Task<void> save(std::vector<BleMidiPedal> pedals);

private:
    SerialWorker& worker();

    std::shared_ptr<PreferencesStore> _preferences;
    std::shared_ptr<SerialWorker> _worker;  // made on first use: an app without Bluetooth never starts it
};

extern const Provider<BleMidiPedalStore> bleMidiPedalStoreProvider;

}  // namespace bramet

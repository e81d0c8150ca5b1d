/*
 * Moves the remembered pedals between memory and one text value in the preferences. Loading and
 * saving both post a job to the same lazily made worker and hand back a task, which is what keeps
 * them in order.
 */
#include "features/pedals/presentation/providers/ble_midi_pedal_store.hpp"

#include "core/providers/preferences_provider.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/serial_worker.hpp"

namespace bramet {

const Provider<BleMidiPedalStore> bleMidiPedalStoreProvider{"bleMidiPedalStore", [](ProviderScope& scope) {
    return std::make_shared<BleMidiPedalStore>(scope.share(preferencesStoreProvider));
}};

BleMidiPedalStore::BleMidiPedalStore(std::shared_ptr<PreferencesStore> preferences)
    : _preferences(std::move(preferences)) {}

BleMidiPedalStore::~BleMidiPedalStore() = default;

// The lazy creation has no lock, so it relies on calls coming from one thread.
SerialWorker& BleMidiPedalStore::worker() {
    if (!_worker) _worker = std::make_shared<ThreadSerialWorker>();
    return *_worker;
}

Task<std::vector<BleMidiPedal>> BleMidiPedalStore::load() {
    return runThrough([&worker = worker()](std::function<void()> job) { worker.post(std::move(job)); },
                      [preferences = _preferences] {
                          auto text = preferences->getString(kBleMidiPedalsPreference);
                          return text ? bleMidiPedalsFromStorage(*text) : std::vector<BleMidiPedal>{};
                      });
}

// The text is made right here, before the job is posted, so the worker handles only a finished
// string. The job also shares ownership of the preferences and needs no member of this store.
Task<void> BleMidiPedalStore::save(std::vector<BleMidiPedal> pedals) {
    return runThrough([&worker = worker()](std::function<void()> job) { worker.post(std::move(job)); },
                      [preferences = _preferences, text = bleMidiPedalsToStorage(pedals)] {
                          preferences->setString(kBleMidiPedalsPreference, text);
                      });
}

}  // namespace bramet

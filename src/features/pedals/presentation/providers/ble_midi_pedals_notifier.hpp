#pragma once

// The app-wide state of Bluetooth MIDI pedals: whether the platform can do
// Bluetooth MIDI, and each remembered pedal with its connection status. It
// loads the remembered list (only when supported), watches for the pedals and
// connects them at start, again when one comes into range and when the window
// comes back to the front; it adds a pedal the user picks in the platform's
// chooser, forgets one, and puts a forgotten one back (the Undo).
//
// A connection attempt sets "connecting", then "connected" or "disconnected"
// by the answer (no answer within 20 s counts as a failure); a lost link sets
// "disconnected" at once. Answers that come after the holder is gone change
// nothing. The value is replaced, never changed. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/utils/task.hpp"
#include "features/pedals/domain/ble_midi_pedal.hpp"

namespace bramet {

class AnalyticsService;
class AppLifecycle;
class BleMidi;
class BleMidiPedalStore;

class BleMidiPedalsNotifier {
public:
    // `lifecycle` may be null (a scope without a window).
    BleMidiPedalsNotifier(BleMidi& ble, BleMidiPedalStore& store, std::shared_ptr<AnalyticsService> analytics,
                          AppLifecycle* lifecycle);
    ~BleMidiPedalsNotifier();
    BleMidiPedalsNotifier(const BleMidiPedalsNotifier&) = delete;
    BleMidiPedalsNotifier& operator=(const BleMidiPedalsNotifier&) = delete;

    Observable<BleMidiPedals>& state() { return _state; }
    // Finishes when the start-up load has (whether or not it found support).
    Task<void> loaded() const { return _loaded; }

    // A connection attempt for every pedal not connected, not waited for.
    void reconnect();
    // Lets the user pick a pedal, remembers it and connects it.
    Task<BleMidiAddResult> add(std::string language);
    // Forgets the pedal and drops its link: its former place, or -1.
    Task<int> forget(BleMidiPedal pedal);
    // Puts a forgotten pedal back at `index` (clamped to the list) and connects it.
    Task<void> restore(BleMidiPedal pedal, int index);

private:
    Task<void> load();
    Task<bool> connectOne(std::string address);
    Task<void> observeAll();
    void unobserveAll();
    void setStatus(const std::string& address, BleMidiStatus status);
    void replacePedals(std::vector<BleMidiPedalState> pedals);
    void save();
    void countConnected();
    std::vector<std::string> addresses() const;
    bool remembers(const std::string& address) const;

    BleMidi& _ble;
    BleMidiPedalStore& _store;
    std::shared_ptr<AnalyticsService> _analytics;
    Observable<BleMidiPedals> _state{BleMidiPedals{}};
    Subscriptions _subscriptions;
    Task<void> _loaded;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern const Provider<BleMidiPedalsNotifier> bleMidiPedalsProvider;

}  // namespace bramet

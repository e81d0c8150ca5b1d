/*
 * Keeps the list of remembered pedals, each with its link status, in one observable state.
 * Construction starts a load that checks for support, reads the stored list, announces it to the
 * platform and tries to connect. From then on, platform signals and the app's lifecycle update the
 * statuses, while add, forget and restore change the list and save it. Statuses are never stored.
 * Work that resumes after a wait checks a shared alive flag before it uses the state again.
 */
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"

#include <algorithm>

#include "core/logging/app_logger.hpp"
#include "core/presentation/app_lifecycle.hpp"
#include "core/providers/analytics_providers.hpp"
#include "features/pedals/presentation/providers/ble_midi.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedal_store.hpp"

namespace bramet {

const Provider<BleMidiPedalsNotifier> bleMidiPedalsProvider{"bleMidiPedals", [](ProviderScope& scope) {
    return std::make_shared<BleMidiPedalsNotifier>(scope.get(bleMidiProvider), scope.get(bleMidiPedalStoreProvider),
                                                   analyticsOf(&scope), &scope.get(appLifecycleProvider));
}};

BleMidiPedalsNotifier::BleMidiPedalsNotifier(BleMidi& ble, BleMidiPedalStore& store,
                                             std::shared_ptr<AnalyticsService> analytics, AppLifecycle* lifecycle)
    : _ble(ble), _store(store), _analytics(std::move(analytics)) {
    _subscriptions += _ble.disconnections().connect(
        [this](const std::string& address) { setStatus(address, BleMidiStatus::disconnected); });
    _subscriptions += _ble.appearances().connect([this](const std::string& address) {
        for (const auto& entry : _state.get().pedals) {
            // Only a disconnected pedal is tried, so repeated sightings don't start a second
            // attempt while one is running or the link is up.
            if (entry.pedal.address == address && entry.status == BleMidiStatus::disconnected) {
                // connectOne replaces the state this loop is reading, so the loop must end here.
                connectOne(address);
                return;
            }
        }
    });
    if (lifecycle) {
        _subscriptions += lifecycle->state().signalChanged().connect([this](AppLifecycleState state) {
            // Coming back resumes watching and retries what is disconnected. Hiding only stops the
            // watching; links that are up aren't closed here.
            if (state == AppLifecycleState::resumed) {
                observeAll();
                reconnect();
            } else if (state == AppLifecycleState::hidden) {
                unobserveAll();
            }
        });
    }
    // Started last, once the signals are connected, so no status change during loading is missed.
    _loaded = load();
}

// Suspended coroutines hold their own share of the flag, so they can still read it after this
// object is gone.
BleMidiPedalsNotifier::~BleMidiPedalsNotifier() { *_alive = false; }

std::vector<std::string> BleMidiPedalsNotifier::addresses() const {
    std::vector<std::string> out;
    for (const auto& entry : _state.get().pedals) out.push_back(entry.pedal.address);
    return out;
}

bool BleMidiPedalsNotifier::remembers(const std::string& address) const {
    const auto& pedals = _state.get().pedals;
    return std::any_of(pedals.begin(), pedals.end(), [&](const auto& e) { return e.pedal.address == address; });
}

// Carries the support flag over unchanged; only load() turns it on.
void BleMidiPedalsNotifier::replacePedals(std::vector<BleMidiPedalState> pedals) {
    _state.set(BleMidiPedals{_state.get().supported, std::move(pedals)});
}

// Works on a copy and then sets the whole list. An address no longer in it matches nothing, so a
// late connect result can't bring back a forgotten pedal.
void BleMidiPedalsNotifier::setStatus(const std::string& address, BleMidiStatus status) {
    auto pedals = _state.get().pedals;
    for (auto& entry : pedals) {
        if (entry.pedal.address == address) entry.status = status;
    }
    replacePedals(std::move(pedals));
}

void BleMidiPedalsNotifier::save() {
    std::vector<BleMidiPedal> pedals;
    for (const auto& entry : _state.get().pedals) pedals.push_back(entry.pedal);
    auto saved = _store.save(std::move(pedals));
    // The callback keeps the task so it can ask for the result, which throws if the write failed.
    // A failure is only logged, and the list in memory stays as it is.
    saved.onDone([saved] {
        try {
            saved.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("Bluetooth MIDI pedals not saved: ") + e.what(), "Pedals");
        }
    });
}

Task<void> BleMidiPedalsNotifier::load() {
    auto alive = _alive;
    // Temporaries stay out of co_await expressions: g++ 12 may destroy them twice.
    auto asking = _ble.isSupported();
    const bool supported = co_await asking;
    // Without support the remembered list is never read.
    if (!*alive || !supported) co_return;
    std::vector<BleMidiPedal> remembered;
    try {
        auto loading = _store.load();
        remembered = co_await loading;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("Bluetooth MIDI pedals unreadable: ") + e.what(), "Pedals");
    }
    if (!*alive) co_return;
    std::vector<BleMidiPedalState> pedals;
    for (auto& pedal : remembered) pedals.push_back({std::move(pedal), BleMidiStatus::disconnected});
    // Published before the platform calls, because addresses() reads it from the state. Each pedal
    // starts as disconnected, which is what reconnect() looks for.
    _state.set(BleMidiPedals{true, std::move(pedals)});
    auto pruning = _ble.prune(addresses());
    co_await pruning;
    if (!*alive) co_return;
    auto observing = observeAll();
    co_await observing;
    if (!*alive) co_return;
    reconnect();
}

Task<void> BleMidiPedalsNotifier::observeAll() {
    auto all = addresses();
    if (all.empty()) co_return;
    auto observing = _ble.observe(std::move(all));
    co_await observing;
}

void BleMidiPedalsNotifier::unobserveAll() {
    auto all = addresses();
    if (!all.empty()) _ble.unobserve(std::move(all));
}

// The addresses are collected first because connectOne replaces the list, which would break a loop
// over it. With statuses connected, disconnected and connecting, only the second pedal is tried.
// The attempts don't wait for one another.
void BleMidiPedalsNotifier::reconnect() {
    std::vector<std::string> waiting;
    for (const auto& entry : _state.get().pedals) {
        if (entry.status == BleMidiStatus::disconnected) waiting.push_back(entry.pedal.address);
    }
    for (auto& address : waiting) connectOne(std::move(address));
}

Task<bool> BleMidiPedalsNotifier::connectOne(std::string address) {
    auto alive = _alive;
    setStatus(address, BleMidiStatus::connecting);
    auto connecting = _ble.connect(address);
    const bool connected = co_await connecting;
    // The result is still returned if the notifier has gone; only the status update is skipped.
    if (*alive) setStatus(address, connected ? BleMidiStatus::connected : BleMidiStatus::disconnected);
    co_return connected;
}

// A pedal that is already remembered is neither added nor saved again, just connected. A new one
// is saved before the attempt, so it stays in the list even when the result is unreachable.
Task<BleMidiAddResult> BleMidiPedalsNotifier::add(std::string language) {
    auto alive = _alive;
    auto choosing = _ble.choose(std::move(language));
    const std::optional<BleMidiPedal> chosen = co_await choosing;
    if (!chosen || !*alive) co_return BleMidiAddResult::cancelled;
    if (!remembers(chosen->address)) {
        auto pedals = _state.get().pedals;
        // Entered as connecting, so that a sighting during the observe call below doesn't start an
        // attempt of its own.
        pedals.push_back(BleMidiPedalState{*chosen, BleMidiStatus::connecting});
        replacePedals(std::move(pedals));
        save();
        auto observing = _ble.observe(std::vector<std::string>(1, chosen->address));
        co_await observing;
        if (!*alive) co_return BleMidiAddResult::cancelled;
    }
    auto connecting = connectOne(chosen->address);
    const bool connected = co_await connecting;
    if (!connected) co_return BleMidiAddResult::unreachable;
    if (*alive) countConnected();
    co_return BleMidiAddResult::connected;
}

void BleMidiPedalsNotifier::countConnected() {
    _analytics->trackDaily(AnalyticsEvent::pedalConnected, {{AnalyticsKey::kind, "ble_midi"}});
}

// Takes the pedal out of the list and the store first, then tells the platform. The result is its
// old position, for restore(), or -1 if it wasn't there. Forgetting B in A, B, C gives 1, and
// restoring it at 1 puts it back between A and C.
Task<int> BleMidiPedalsNotifier::forget(BleMidiPedal pedal) {
    auto alive = _alive;
    auto pedals = _state.get().pedals;
    auto it = std::find_if(pedals.begin(), pedals.end(), [&](const auto& e) { return e.pedal == pedal; });
    if (it == pedals.end()) co_return -1;
    // Worked out before the erase, which invalidates the iterator.
    const int index = static_cast<int>(it - pedals.begin());
    pedals.erase(it);
    replacePedals(std::move(pedals));
    save();
    auto unobserving = _ble.unobserve(std::vector<std::string>(1, pedal.address));
    co_await unobserving;
    auto disconnecting = _ble.disconnect(pedal.address);
    co_await disconnecting;
    co_return index;
}

Task<void> BleMidiPedalsNotifier::restore(BleMidiPedal pedal, int index) {
    auto alive = _alive;
    // The pedal may have been added again in the meantime; a second entry would share its address.
    if (remembers(pedal.address)) co_return;
    auto pedals = _state.get().pedals;
    // The list may have changed since the pedal was forgotten, so the position is limited to it: 5
    // in a list of two becomes 2, the end, and -1 becomes 0.
    const int at = std::clamp(index, 0, static_cast<int>(pedals.size()));
    pedals.insert(pedals.begin() + at, BleMidiPedalState{pedal, BleMidiStatus::connecting});
    replacePedals(std::move(pedals));
    save();
    auto observing = _ble.observe(std::vector<std::string>(1, pedal.address));
    co_await observing;
    if (!*alive) co_return;
    auto connecting = connectOne(pedal.address);
    co_await connecting;
}

}  // namespace bramet

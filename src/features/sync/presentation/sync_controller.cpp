/*
 * Drives the sync engine for the UI and publishes the outcome as one SyncUiState. syncNow, enable
 * and reauthorize share a single operation slot: start marks the state running, and runSlot awaits
 * the body and turns an exception into a failed result. The bodies first await load, then reach
 * the engine through round, which records an event, and roundInner, which updates devices, pending
 * items and the failure state. disable stays outside the slot: it asks the running operation to
 * stop and waits for it before storing the off flag.
 */
#include "features/sync/presentation/sync_controller.hpp"

#include <algorithm>
#include <chrono>

#include "core/logging/app_logger.hpp"
#include "features/sync/data/key_value_sync_ui_memory_store.hpp"
#include "features/sync/domain/sync_storage.hpp"

namespace bramet {

namespace {

constexpr LogTag kSyncTag = "Sync";

// Storage exceptions are worded by their own toString; for other exceptions what() is the text.
std::string syncErrorText(const std::exception& error) {
    if (const auto* storage = dynamic_cast<const SyncStorageException*>(&error)) return storage->toString();
    return error.what();
}

// Rethrows the exception being handled to find its type, so it may be called only from inside a
// catch block; with no active exception the bare throw ends the program.
std::string syncCurrentErrorText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return syncErrorText(error);
    } catch (...) {
        return "errore sconosciuto";
    }
}

SyncActivityStep syncStepOfPhase(SyncProgressPhase phase) {
    switch (phase) {
        case SyncProgressPhase::checking: return SyncActivityStep::checking;
        case SyncProgressPhase::downloading: return SyncActivityStep::downloading;
        case SyncProgressPhase::uploading: return SyncActivityStep::uploading;
        case SyncProgressPhase::finishing: return SyncActivityStep::finishing;
    }
    // Reached only for a value outside the enumerators; without a default label the compiler can
    // still warn when a new phase is left out.
    return SyncActivityStep::checking;
}

// Where a run came from, as the log says it.
std::string syncOriginText(const std::optional<SyncAutoReason>& reason) {
    if (!reason) return "manuale";
    switch (*reason) {
        case SyncAutoReason::libraryPull: return "manuale dalla libreria";
        case SyncAutoReason::opening: return "automatico: apertura";
        case SyncAutoReason::foreground: return "automatico: ritorno in primo piano";
        case SyncAutoReason::localChange: return "automatico: modifica locale";
        case SyncAutoReason::news: return "automatico: novità da Drive";
        case SyncAutoReason::pendingFiles: return "automatico: file attesi";
        case SyncAutoReason::leaving: return "automatico: uscita dall'app";
    }
    return "manuale";
}

// The "[file] " prefix is the sole sign that one file's download failed, so the text that writes
// it and this test must change together.
bool syncIsFileDownloadFailure(const std::string& failure) { return failure.starts_with("[file] "); }

}  // namespace

// Tells whether a first round is too broken to switch sync on. Failed file downloads don't count:
// {"[file] a", "quota"} gives "quota", while {"[file] a"} alone goes on to the report's other
// flags and may end as no problem.
std::optional<std::string> syncFirstRoundProblem(const SyncReport& report) {
    for (const auto& failure : report.failures) {
        if (!syncIsFileDownloadFailure(failure)) return failure;
    }
    if (report.unsupported) return report.unsupported;
    if (report.formatTooNew) return std::string("formato più nuovo di questa versione");
    if (report.forgottenBy) return std::string("scollegato da un altro dispositivo");
    if (report.deviceIdCollision) return std::string("identificativo del dispositivo doppio");
    return std::nullopt;
}

// Without an engine the state counts as loaded from the start, and the ready task makes load()
// return at once instead of running doLoad.
SyncController::SyncController() : _state(SyncUiState{.loaded = true}) {
    // Nothing to load: sync stays off until an engine is bound.
    _loading = readyTask();
}

SyncController::SyncController(Services services) : _services(std::move(services)), _state(SyncUiState{}) {}

SyncController::~SyncController() {
    // From here set() does nothing. The alive flag is shared with the callbacks given to the
    // engine, which test it before they touch this object.
    _attached = false;
    *_alive = false;
}

// Changes a copy and publishes it in one go, so observers see all fields of an update together.
// Once the controller is detached the update isn't even called.
void SyncController::set(const std::function<void(SyncUiState&)>& update) {
    if (!_attached) return;
    SyncUiState next = _state.get();
    update(next);
    _state.set(std::move(next));
}

void SyncController::setActivity(std::optional<SyncActivity> activity) {
    set([&](SyncUiState& s) { s.activity = activity; });
}

// The word is placed inside an Italian sentence, "Sync: <word> non riuscito", so it should be a
// noun or an operation name.
void SyncController::logFailure(const std::string& word, const std::string& error) {
    AppLogger::error("Sync: " + word + " non riuscito: " + error, kSyncTag);
}

DateTime SyncController::now() const { return _services.clock ? _services.clock() : DateTime::nowLocal(); }

// Starts over after the local data was reset. _loading has to be emptied before load(), which
// would otherwise return the old finished task, and _enabledSettled has to be false so that doLoad
// accepts the stored flag again. The event history goes too, since the whole state is replaced.
void SyncController::rebuildAfterReset() {
    if (!_services.engine) return;
    _services.engine->invalidate();
    _loading.reset();
    _enabledSettled = false;
    _stopRequested = false;
    _deviceNames.clear();
    _state.set(SyncUiState{});
    load();
}

// The first call starts doLoad and later calls get the same task, so several operations can await
// loading while the stored state is read once.
Task<void> SyncController::load() {
    if (!_loading) _loading = doLoad();
    return *_loading;
}

Task<SyncRunResult> SyncController::syncNow(std::optional<SyncAutoReason> reason) {
    // A call during a running operation joins it: the caller gets that operation's result, even if
    // it is of another kind, and its own reason is dropped.
    if (_inFlight) return *_inFlight;
    return start([this, reason] { return doSyncNow(reason); });
}

Task<SyncRunResult> SyncController::enable() {
    if (_inFlight) return *_inFlight;
    return start([this] { return doEnable(); });
}

Task<SyncRunResult> SyncController::reauthorize() {
    if (_inFlight) return *_inFlight;
    return start([this] { return doReauthorize(); });
}

Task<void> SyncController::waitIdle() {
    if (!_inFlight) co_return;
    // Works on a copy of the task handle, because runSlot empties _inFlight while this coroutine
    // is still waiting.
    auto running = *_inFlight;
    co_await running;
}

Task<SyncRunResult> SyncController::start(std::function<Task<SyncRunResult>()> body) {
    // A switch-off under way lets no new operation in, so nothing runs after it.
    if (_disabling) return readyTask(SyncRunResult{.status = SyncRunStatus::disabled});
    // Clears a stop left over from an earlier disable(); otherwise isCancelled would end the new
    // round at once. The _disabling check above comes first, so a stop still in progress isn't
    // undone here.
    _stopRequested = false;
    const std::uint64_t id = ++_operation;
    // Marked running before the body starts: a body that finishes without
    // waiting clears the mark again itself.
    set([](SyncUiState& s) {
        s.running = true;
        s.error.reset();
    });
    auto operation = runSlot(std::move(body), id);
    // A body that never had to wait has already been through the reset in runSlot. Storing its
    // finished task now would leave the slot taken, and every later call would get that old
    // result.
    if (!operation.done()) _inFlight = operation;
    return operation;
}

Task<SyncRunResult> SyncController::runSlot(std::function<Task<SyncRunResult>()> body, std::uint64_t id) {
    // Holds a strong reference for the whole coroutine, so the controller can't be destroyed while
    // it is suspended. The other coroutines here do the same.
    auto keep = weak_from_this().lock();
    SyncRunResult result;
    std::optional<std::string> thrown;
    try {
        auto work = body();
        result = co_await work;
    } catch (...) {
        thrown = syncCurrentErrorText();
    }
    // Last stop for whatever the bodies didn't handle: the exception becomes an error text in the
    // state and a failed result, so those who await the operation see a status instead of a throw.
    if (thrown) {
        logFailure("giro", *thrown);
        set([&](SyncUiState& s) { s.error = *thrown; });
        result = SyncRunResult{.status = SyncRunStatus::failed, .message = *thrown};
    }
    // Frees the slot before running turns false, so an observer reacting to that change can start
    // a new operation. The id check keeps an older operation from clearing the slot of a newer
    // one.
    if (_operation == id) _inFlight.reset();
    set([](SyncUiState& s) {
        s.running = false;
        s.activity.reset();
    });
    co_return result;
}

// Fills the state from what this device has stored. Each part has its own catch, so a failed read
// is logged and the later steps still run, ending with loaded set to true.
Task<void> SyncController::doLoad() {
    auto keep = weak_from_this().lock();
    auto& engine = _services.engine;
    if (!engine) {
        set([](SyncUiState& s) { s.loaded = true; });
        co_return;
    }
    try {
        auto reading = engine->loadLocalState();
        const SyncLocalView local = co_await reading;
        // disable() doesn't wait for loading and may finish while this read is under way.
        // _enabledSettled then says that the flag is already decided, and the older stored value
        // must not overwrite it.
        if (!_enabledSettled) set([&](SyncUiState& s) { s.enabled = local.enabled; });
    } catch (...) {
        const std::string text = syncCurrentErrorText();
        logFailure("load", text);
        set([&](SyncUiState& s) { s.error = "Lettura dello stato non riuscita: " + text; });
    }
    try {
        auto asking = engine->deviceIdentity();
        const SyncDeviceSelf self = co_await asking;
        set([&](SyncUiState& s) {
            s.deviceName = self.name;
            s.deviceId = self.id;
        });
    } catch (...) {
        // Without an identity deviceId stays empty, and refreshDevices then builds a list with no
        // entry for this device.
        logFailure("identity", syncCurrentErrorText());
    }
    if (auto memory = _services.memory) {
        try {
            auto reading = memory->loadDevices();
            const auto remembered = co_await reading;
            // insert leaves existing keys alone, so a name learned from a round in the meantime
            // wins over the remembered one.
            for (const auto& [id, info] : remembered) _deviceNames.insert({id, info});
            auto lastOk = memory->loadLastOkAt();
            if (const auto at = co_await lastOk) set([&](SyncUiState& s) { s.lastOkAt = *at; });
            auto note = memory->loadDisconnected();
            const auto disconnected = co_await note;
            // The note explains why sync is off, so it is dropped when the stored state says sync
            // is on.
            if (disconnected && !value().enabled) set([&](SyncUiState& s) { s.disconnected = *disconnected; });
        } catch (...) {
            logFailure("memoria della pagina", syncCurrentErrorText());
        }
    }
    // Comes after identity and names because the list needs both: the own id to tell this device
    // from the others, and the names to label them. No round has run, hence no report.
    auto devices = refreshDevices(nullptr);
    co_await devices;
    auto pending = refreshPending();
    co_await pending;
    auto permission = hasPermission();
    const bool granted = co_await permission;
    set([&](SyncUiState& s) {
        s.loaded = true;
        s.hasPermission = granted;
    });
}

// Needs load() first, since enabled is false until the stored flag is read and the run would end
// as disabled. An exception from the round isn't caught here; it goes up to runSlot.
Task<SyncRunResult> SyncController::doSyncNow(std::optional<SyncAutoReason> reason) {
    auto keep = weak_from_this().lock();
    auto loading = load();
    co_await loading;
    if (!value().enabled || !_services.engine) co_return SyncRunResult{.status = SyncRunStatus::disabled};
    auto permission = hasPermission();
    if (co_await permission) {
        set([](SyncUiState& s) { s.hasPermission = true; });
        auto running = round(reason);
        SyncReport report = co_await running;
        co_return SyncRunResult{.status = SyncRunStatus::done, .report = std::move(report)};
    }
    set([](SyncUiState& s) {
        s.hasPermission = false;
        s.error = kMissingPermissionText;
    });
    co_return SyncRunResult{.status = SyncRunStatus::notAuthorized, .message = kMissingPermissionText};
}

// Wraps one round in its log lines and history event. The exception is held back until the event
// is recorded, so a round that threw also appears in the history, and is then thrown on unchanged.
Task<SyncReport> SyncController::round(std::optional<SyncAutoReason> reason) {
    auto keep = weak_from_this().lock();
    const DateTime startedAt = now();
    // With no foreground probe supplied the app counts as being in the foreground, here and at the
    // end of the round.
    const bool foregroundAtStart = _services.isForeground ? _services.isForeground() : true;
    AppLogger::info("giro iniziato (" + syncOriginText(reason) + "), app in " +
                        (foregroundAtStart ? "primo" : "secondo") + " piano",
                    kSyncTag);
    std::optional<SyncReport> report;
    std::exception_ptr thrown;
    std::optional<std::string> thrownText;
    try {
        auto inner = roundInner(reason);
        report = co_await inner;
    } catch (...) {
        thrown = std::current_exception();
        thrownText = syncCurrentErrorText();
    }
    SyncEvent event{.kind = SyncEventKind::round,
                    .at = now(),
                    .startedAt = startedAt,
                    .reason = reason,
                    .foregroundAtStart = foregroundAtStart,
                    .foregroundAtEnd = _services.isForeground ? _services.isForeground() : true};
    if (report) {
        event.mergedCount = static_cast<std::int64_t>(report->merged.size());
        event.blobsDown = report->downloadedBlobs;
        event.blobsUp = report->uploadedBlobs;
        event.stateUploaded = report->uploadedState.has_value();
        event.errors = report->failures;
    }
    // When the round threw there is no report, so this text is the event's only error.
    if (thrownText) event.errors.push_back(*thrownText);
    AppLogger::info("giro finito (" + syncOriginText(reason) + ")" +
                        (event.errors.empty() ? std::string() : ": " + event.errors.front()),
                    kSyncTag);
    recordEvent(std::move(event));
    if (thrown) std::rethrow_exception(thrown);
    co_return *report;
}

Task<SyncReport> SyncController::roundInner(std::optional<SyncAutoReason> reason) {
    auto keep = weak_from_this().lock();
    auto engine = _services.engine;
    // The engine may keep the callbacks longer than this object lives. They own a copy of the flag
    // and check it before reading any member, so the order of the tests below matters.
    auto alive = _alive;
    auto onProgress = [this, alive](const SyncProgress& progress) {
        if (!*alive) return;
        setActivity(SyncActivity{syncStepOfPhase(progress.phase), progress.done, progress.total});
    };
    // The round is asked to stop either because the controller is gone or because disable() set
    // _stopRequested.
    auto isCancelled = [this, alive] { return !*alive || _stopRequested; };
    SyncReport report;
    std::exception_ptr thrown;
    try {
        auto running = engine->syncNow(onProgress, isCancelled);
        report = co_await running;
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) {
        // The next run builds the engine chain again.
        engine->invalidate();
        std::rethrow_exception(thrown);
    }
    // A stopped round is neither good nor bad: it returns before devices, lastReport, lastOkAt and
    // failingSince are touched.
    if (report.stopped) co_return report;

    if (report.version) {
        if (const auto version = SyncVersion::tryParse(*report.version)) {
            set([&](SyncUiState& s) { s.versions = merged(*version, s.versions); });
        }
    }
    // The entry and the report are passed by reference into a coroutine; that holds because the
    // report lives in this frame until the await is over.
    if (report.forgottenBy) {
        auto noting = disconnectedBy(*report.forgottenBy, report);
        co_await noting;
    }
    auto devices = refreshDevices(&report);
    co_await devices;
    auto pending = refreshPending();
    co_await pending;

    const DateTime endedAt = now();
    // Lost permission is recognised by a mark inside the failure text. The stored token is then
    // dropped and hasPermission set to false, so the state no longer claims a permission.
    const bool permissionLost = std::any_of(report.failures.begin(), report.failures.end(), [](const std::string& f) {
        return f.find(kPermissionLostMark) != std::string::npos;
    });
    if (permissionLost) {
        auto forgetting = forgetToken();
        co_await forgetting;
    }
    // A run is good by its failures alone.
    const bool good = report.failures.empty();
    if (good && _services.memory) {
        auto saving = _services.memory->saveLastOkAt(endedAt);
        co_await saving;
    }
    set([&](SyncUiState& s) {
        s.lastReport = report;
        s.lastReportAt = endedAt;
        s.lastReason = reason;
        // Clears the error even when the report has failures: those are shown through lastReport,
        // while error is for operations that could not finish.
        s.error.reset();
        if (good) {
            s.lastOkAt = endedAt;
            s.failingSince.reset();
        } else if (!s.failingSince) {
            // Keeps the start of a bad streak. Bad rounds at 10:00 and 10:05 leave 10:00 here; the
            // next good round clears it.
            s.failingSince = endedAt;
        }
        if (permissionLost) s.hasPermission = false;
    });
    co_return report;
}

// Puts the new version in first, so it replaces a known one of the same name: new B with {B, A}
// gives new B and A. The result is sorted newest first, and equal ones keep their order.
std::vector<SyncVersion> SyncController::merged(const SyncVersion& version, const std::vector<SyncVersion>& versions) {
    std::vector<SyncVersion> out;
    out.reserve(versions.size() + 1);
    auto add = [&out](const SyncVersion& v) {
        const bool known =
            std::any_of(out.begin(), out.end(), [&](const SyncVersion& o) { return o.name() == v.name(); });
        if (!known) out.push_back(v);
    };
    add(version);
    for (const auto& v : versions) add(v);
    std::stable_sort(out.begin(), out.end(),
                     [](const SyncVersion& a, const SyncVersion& b) { return SyncVersion::newestFirst(a, b) < 0; });
    return out;
}

// Rebuilds the device list from the stored contacts, plus those of a round when a report is given.
// The report is read after a suspension, so the caller must keep it until the task is done. On
// failure the list shown before stays.
Task<void> SyncController::refreshDevices(const SyncReport* report) {
    auto keep = weak_from_this().lock();
    if (!_services.engine) co_return;
    std::optional<std::string> failure;
    try {
        auto reading = _services.engine->loadLocalState();
        const SyncLocalView local = co_await reading;
        std::map<std::string, std::int64_t> contacts = local.lastContacts;
        if (report) {
            for (const auto& [id, millis] : report->remoteHeads) {
                auto it = contacts.find(id);
                // The later contact wins: stored 100 with a remote head of 150 gives 150, while a
                // head of 80 changes nothing.
                if (it == contacts.end() || millis > it->second) contacts[id] = millis;
            }
            bool changed = false;
            for (const auto& [id, info] : report->devices) {
                auto it = _deviceNames.find(id);
                if (it == _deviceNames.end() || !(it->second == info)) {
                    _deviceNames.insert_or_assign(id, info);
                    changed = true;
                }
            }
            // Names are written only when one is new or differs, so an ordinary round doesn't
            // rewrite the store.
            if (changed && _services.memory) {
                auto saving = _services.memory->saveDevices(_deviceNames);
                co_await saving;
            }
        }
        // Goes through the contact times set aside for forgotten devices. While the device is
        // forgotten its time is kept; once it isn't, a contact of its own makes the saved time
        // needless, and without one the saved time brings the device back into the list. erase
        // returns the next iterator, so that branch must not advance again.
        for (auto it = _forgottenContacts.begin(); it != _forgottenContacts.end();) {
            if (local.forgotten.contains(it->first)) {
                ++it;  // kept for an undo
            } else if (contacts.contains(it->first)) {
                it = _forgottenContacts.erase(it);  // its own contact is there again
            } else {
                contacts[it->first] = it->second;
                ++it;
            }
        }
        const DateTime at = now();
        const auto selfId = value().deviceId;
        std::vector<SyncDeviceEntry> others;
        for (const auto& [id, millis] : contacts) {
            if (selfId && id == *selfId) continue;
            if (local.forgotten.contains(id)) continue;
            const DateTime seen = DateTime::fromMillisecondsSinceEpoch(millis);
            // Drops devices silent for longer than kDeviceListMillis; one at exactly that age
            // stays.
            if (at.instant() - seen.instant() > std::chrono::milliseconds(kDeviceListMillis)) continue;
            auto known = _deviceNames.find(id);
            others.push_back(SyncDeviceEntry{
                .id = id,
                .name = known == _deviceNames.end() ? std::nullopt : std::optional<std::string>(known->second.name()),
                .kind = known == _deviceNames.end() ? SyncDeviceKind::phone : known->second.kind(),
                .lastSeen = seen,
                .isSelf = false});
        }
        // Latest contact first. lastSeen can be dereferenced because every entry in others has it;
        // the own entry, which has none, is added afterwards.
        std::stable_sort(others.begin(), others.end(), [](const SyncDeviceEntry& a, const SyncDeviceEntry& b) {
            return a.lastSeen->instant() > b.lastSeen->instant();
        });
        std::vector<SyncDeviceEntry> list;
        if (selfId) {
            // This device heads the list whatever the contact times are, and carries no lastSeen.
            list.push_back(SyncDeviceEntry{.id = *selfId,
                                           .name = value().deviceName,
                                           .kind = _services.engine->deviceKind(),
                                           .lastSeen = std::nullopt,
                                           .isSelf = true});
        }
        list.insert(list.end(), others.begin(), others.end());
        set([&](SyncUiState& s) { s.devices = std::move(list); });
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) logFailure("dispositivi", *failure);
}

// Uses the names in _deviceNames, so it is called after refreshDevices has taken in those of the
// report. An empty list is cleared without asking the engine, and a failure leaves the earlier
// items in place.
Task<void> SyncController::refreshPending() {
    auto keep = weak_from_this().lock();
    if (!_services.engine) co_return;
    std::optional<std::string> failure;
    try {
        auto reading = _services.engine->loadLocalState();
        const SyncLocalView local = co_await reading;
        if (local.pending.empty()) {
            set([](SyncUiState& s) { s.pending.clear(); });
            co_return;
        }
        std::map<std::string, std::string> names;
        for (const auto& [id, info] : _deviceNames) names.emplace(id, info.name());
        auto describing = _services.engine->describePending(local.pending, std::move(names));
        auto items = co_await describing;
        set([&](SyncUiState& s) { s.pending = std::move(items); });
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) logFailure("attese", *failure);
}

// Switches the shown state off because another device forgot this one. Its name comes from the
// fresh report if it is there, then from the remembered names, and otherwise stays empty.
Task<void> SyncController::disconnectedBy(const ForgottenEntry& entry, const SyncReport& report) {
    auto keep = weak_from_this().lock();
    std::optional<std::string> name;
    if (auto it = report.devices.find(entry.by()); it != report.devices.end()) {
        name = it->second.name();
    } else if (auto known = _deviceNames.find(entry.by()); known != _deviceNames.end()) {
        name = known->second.name();
    }
    // Takes the time carried by the entry itself, not the time at which this device noticed it.
    const SyncDisconnectedNote note{.by = name, .at = DateTime::fromMillisecondsSinceEpoch(entry.hlc().millis())};
    if (_services.memory) {
        // Stored as well as shown, so that doLoad can bring the note back at the next start while
        // sync is off.
        auto saving = _services.memory->saveDisconnected(note);
        co_await saving;
    }
    // Tells a load still under way not to put the stored flag back.
    _enabledSettled = true;
    set([&](SyncUiState& s) {
        s.enabled = false;
        s.versions.clear();
        s.disconnected = note;
    });
}

// A check that throws is logged and counts as no permission, so callers get a plain yes or no.
Task<bool> SyncController::hasPermission() {
    auto keep = weak_from_this().lock();
    if (!_services.engine) co_return false;
    std::optional<std::string> failure;
    bool granted = false;
    try {
        auto asking = _services.engine->isAuthorized();
        granted = co_await asking;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) logFailure("isAuthorized", *failure);
    co_return granted;
}

// Expects an engine; each caller has checked for one. A failure is logged and not passed on, so
// the caller's flow continues.
Task<void> SyncController::forgetToken() {
    auto keep = weak_from_this().lock();
    std::optional<std::string> failure;
    try {
        auto forgetting = _services.engine->forgetToken();
        co_await forgetting;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) logFailure("forgetToken", *failure);
}

// Runs outside the operation slot: it doesn't set running, and it neither joins nor blocks a
// round. On an exception the engine is invalidated, as after a failed round, and the answer is
// failed.
Task<SyncNewsCheck> SyncController::checkForNews() {
    auto keep = weak_from_this().lock();
    if (!_services.engine) co_return SyncNewsCheck::failed;
    std::optional<std::string> failure;
    SyncNewsCheck answer = SyncNewsCheck::failed;
    try {
        auto checking = _services.engine->inspectNews();
        answer = co_await checking;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) {
        logFailure("controllo leggero", *failure);
        _services.engine->invalidate();
        co_return SyncNewsCheck::failed;
    }
    co_return answer;
}

void SyncController::recordEvent(SyncEvent event) {
    set([&](SyncUiState& s) {
        // Newest first, so cutting the list back to kEventLogSize drops the oldest event.
        s.events.insert(s.events.begin(), std::move(event));
        if (s.events.size() > kEventLogSize) s.events.resize(kEventLogSize);
    });
}

// Sorts an access check into three outcomes: neither flag set means access works, revoked means a
// storage error with the permission mark, and failed covers everything else. The split matters
// because revoked leads to a new sign-in, while failed leaves the token alone. Expects an engine.
Task<SyncController::AccessProbe> SyncController::probeAccess() {
    auto keep = weak_from_this().lock();
    AccessProbe probe;
    std::optional<std::string> unexpected;
    try {
        auto checking = _services.engine->checkAccess();
        co_await checking;
    } catch (const SyncStorageException& error) {
        if (error.message().find(kPermissionLostMark) != std::string::npos) {
            probe.revoked = true;
        } else {
            probe.failed = true;
        }
        probe.detail = error.message();
    } catch (...) {
        unexpected = syncCurrentErrorText();
    }
    if (unexpected) {
        logFailure("controllo del permesso", *unexpected);
        probe.failed = true;
        probe.detail = *unexpected;
    }
    co_return probe;
}

// Common exit for a failed switch-on. An empty permission leaves hasPermission as it was, for
// failures that say nothing about the grant.
SyncRunResult SyncController::enableFailed(const std::string& text, std::optional<bool> permission,
                                           std::optional<SyncReport> report) {
    set([&](SyncUiState& s) {
        s.enabled = false;
        s.error = text;
        if (permission) s.hasPermission = *permission;
    });
    return SyncRunResult{.status = SyncRunStatus::failed, .message = text, .report = std::move(report)};
}

// Switches sync on in a fixed order: permission, safety backup, reconnecting the device, a full
// first round, and only then the stored flag. A failure on the way returns before
// setEnabled(true), so the flag isn't turned on by a half-finished attempt.
Task<SyncRunResult> SyncController::doEnable() {
    auto keep = weak_from_this().lock();
    auto loading = load();
    co_await loading;
    if (!_services.engine) co_return SyncRunResult{.status = SyncRunStatus::disabled};
    if (value().enabled) {
        // Calls the body directly. syncNow() would hand back the operation in _inFlight, which by
        // now can be this one, and it would wait for itself.
        auto run = doSyncNow(std::nullopt);
        co_return co_await run;
    }
    auto& engine = *_services.engine;
    setActivity(SyncActivity{SyncActivityStep::permission, 0, 0});

    static constexpr const char* kDeclined = "Permesso su Google Drive non concesso.";
    static constexpr const char* kProbeFailed = "Non riesco a controllare il permesso su Drive: ";
    std::optional<SyncRunResult> early;
    try {
        auto stored = hasPermission();
        bool signIn = !(co_await stored);
        if (!signIn) {
            auto probing = probeAccess();
            const AccessProbe probe = co_await probing;
            if (probe.failed) {
                // A stored permission that can't be checked, for instance without a network, ends
                // the attempt here without a consent dialog or loss of the token.
                early = enableFailed(kProbeFailed + probe.detail, std::nullopt);
            } else if (probe.revoked) {
                auto forgetting = forgetToken();
                co_await forgetting;
                // A revoked grant is treated as if none were stored: forget it, then ask for
                // consent below.
                signIn = true;
            }
        }
        if (!early && signIn) {
            auto asking = engine.authorize();
            if (!(co_await asking)) {
                set([](SyncUiState& s) {
                    s.hasPermission = false;
                    s.error = kDeclined;
                });
                // Refusing consent is the user's choice, so the status is cancelled rather than
                // failed.
                early = SyncRunResult{.status = SyncRunStatus::cancelled, .message = kDeclined};
            } else {
                // Consent alone isn't taken as proof; the new grant has to pass the same probe. If
                // it is still revoked the token is dropped, with no second sign-in, so this can't
                // loop.
                auto probing = probeAccess();
                const AccessProbe probe = co_await probing;
                if (probe.revoked) {
                    auto forgetting = forgetToken();
                    co_await forgetting;
                    early = enableFailed("Il permesso su Google Drive non risulta valido anche dopo il consenso.", false);
                } else if (probe.failed) {
                    early = enableFailed(kProbeFailed + probe.detail, std::nullopt);
                }
            }
        }
    } catch (const SyncSignInError& error) {
        std::string text = std::string("Permesso su Google Drive non concesso: ") + error.what();
        if (error.code()) text += " [" + *error.code() + "]";
        early = enableFailed(text, false);
    }
    if (early) co_return *early;

    set([](SyncUiState& s) { s.hasPermission = true; });
    setActivity(SyncActivity{SyncActivityStep::safetyBackup, 0, 0});

    std::optional<std::string> failure;
    try {
        // Must be finished before the first round, so a failed backup ends the attempt before any
        // syncing starts.
        auto backingUp = engine.safetyBackup();
        co_await backingUp;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) {
        logFailure("backup di sicurezza", *failure);
        co_return enableFailed("Backup di sicurezza non riuscito: " + *failure, std::nullopt);
    }

    try {
        auto identity = engine.deviceIdentity();
        const SyncDeviceSelf self = co_await identity;
        // Comes before the round because syncFirstRoundProblem rejects a report that still says
        // this device was forgotten.
        auto reconnecting = engine.reconnectDevice(self.id);
        co_await reconnecting;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) {
        logFailure("ricollegamento", *failure);
        co_return enableFailed("Ricollegamento non riuscito: " + *failure, std::nullopt);
    }

    SyncReport report;
    try {
        auto first = round(std::nullopt);
        report = co_await first;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) {
        logFailure("primo giro", *failure);
        co_return enableFailed("Primo giro non riuscito: " + *failure, std::nullopt);
    }
    // A round can return normally and still have failed. Single files that didn't download are let
    // through; any other problem stops the switch-on, and the report goes back with the result.
    if (const auto problem = syncFirstRoundProblem(report)) {
        co_return enableFailed("Primo giro non riuscito: " + *problem, std::nullopt, report);
    }

    try {
        auto storing = engine.setEnabled(true);
        co_await storing;
    } catch (...) {
        failure = syncCurrentErrorText();
    }
    if (failure) {
        logFailure("accensione", *failure);
        co_return enableFailed("Non sono riuscito ad accendere il sync: " + *failure, std::nullopt);
    }

    // The flag is decided now, so a later read in doLoad must not change it; the old disconnection
    // note no longer applies and is removed from both store and state.
    _enabledSettled = true;
    if (_services.memory) {
        auto clearing = _services.memory->saveDisconnected(std::nullopt);
        co_await clearing;
    }
    set([](SyncUiState& s) {
        s.enabled = true;
        s.error.reset();
        s.disconnected.reset();
    });
    engine.recordSyncEnabled();
    co_return SyncRunResult{.status = SyncRunStatus::done, .report = std::move(report)};
}

// Drops the stored token first and then asks for consent, whatever state the old grant was in. It
// also works with sync off: the permission is renewed and the result is done, without a round.
Task<SyncRunResult> SyncController::doReauthorize() {
    auto keep = weak_from_this().lock();
    auto loading = load();
    co_await loading;
    if (!_services.engine) co_return SyncRunResult{.status = SyncRunStatus::disabled};
    setActivity(SyncActivity{SyncActivityStep::permission, 0, 0});
    auto forgetting = forgetToken();
    co_await forgetting;

    static constexpr const char* kDeclined = "Permesso su Google Drive non concesso.";
    std::optional<std::string> signInError;
    bool granted = false;
    try {
        auto asking = _services.engine->authorize();
        granted = co_await asking;
    } catch (const SyncSignInError& error) {
        signInError = std::string("Permesso su Google Drive non concesso: ") + error.what();
        if (error.code()) *signInError += " [" + *error.code() + "]";
    }
    if (signInError || !granted) {
        const std::string text = signInError.value_or(kDeclined);
        set([&](SyncUiState& s) {
            s.hasPermission = false;
            s.error = text;
        });
        // A sign-in error gives failed with its text and code; a plain refusal gives cancelled.
        co_return SyncRunResult{.status = signInError ? SyncRunStatus::failed : SyncRunStatus::cancelled,
                                .message = text};
    }
    auto probing = probeAccess();
    const AccessProbe probe = co_await probing;
    if (probe.revoked || probe.failed) {
        if (probe.revoked) {
            auto dropping = forgetToken();
            co_await dropping;
        }
        const std::string text = probe.revoked
                                     ? std::string("Il permesso su Google Drive non risulta valido anche dopo il consenso.")
                                     : "Non riesco a controllare il permesso su Drive: " + probe.detail;
        set([&](SyncUiState& s) {
            s.error = text;
            // hasPermission turns false only when the grant is known to be invalid. A probe that
            // merely failed leaves both the flag and the new token.
            if (probe.revoked) s.hasPermission = false;
        });
        co_return SyncRunResult{.status = SyncRunStatus::failed, .message = text};
    }
    set([](SyncUiState& s) {
        s.hasPermission = true;
        s.error.reset();
    });
    if (value().enabled) {
        // Goes straight to the body for the same reason as in doEnable: this operation may itself
        // be the one in the slot.
        auto run = doSyncNow(std::nullopt);
        co_return co_await run;
    }
    co_return SyncRunResult{.status = SyncRunStatus::done};
}

Task<void> SyncController::disable() {
    auto keep = weak_from_this().lock();
    // Both flags are set before the first wait: one makes the running round stop early, the other
    // makes start() refuse new operations until the off flag is stored.
    _stopRequested = true;
    _disabling = true;
    if (_inFlight) {
        // An enable() still running may store true as its last step. Waiting for it first makes
        // the false below the final write.
        auto running = *_inFlight;
        co_await running;
    }
    std::optional<std::string> failure;
    if (_services.engine) {
        try {
            auto storing = _services.engine->setEnabled(false);
            co_await storing;
        } catch (...) {
            failure = syncCurrentErrorText();
        }
    }
    // Cleared on success and on failure alike, since start() would otherwise refuse every later
    // operation.
    _disabling = false;
    if (failure) {
        logFailure("disable", *failure);
        set([&](SyncUiState& s) { s.error = "Non sono riuscito a spegnere il sync: " + *failure; });
        // The off flag couldn't be stored, so enabled keeps its value and only the error is shown.
        co_return;
    }
    _enabledSettled = true;
    set([](SyncUiState& s) {
        s.enabled = false;
        s.error.reset();
        // Versions go with the switch-off, as in disconnectedBy; devices, the last report and the
        // event history stay in the state.
        s.versions.clear();
    });
}

}  // namespace bramet

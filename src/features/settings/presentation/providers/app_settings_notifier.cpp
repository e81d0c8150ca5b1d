/*
 * Turns each setting change into an edit function, applies it to the held record at once and
 * gathers the writes behind one timer. Mutators go through change(), which publishes the result
 * with hold() and then takes one of two paths. With the stored row known, the full record waits in
 * _pendingSettings until onSaveTimer() passes it to saveNow(). Otherwise the edit joins
 * _unsavedEdits, and load() replays it over the row once a read succeeds. Repository answers check
 * the shared _alive flag before they touch the object, and reads also compare _loadGeneration, so
 * late or replaced answers change nothing.
 */
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

#include <utility>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/error_text.hpp"

namespace bramet {
namespace {

constexpr std::string_view kAppSettingsNotifierTag = "Settings";

}  // namespace

AppSettingsNotifier::AppSettingsNotifier(std::shared_ptr<AppSettingsRepository> repository, TimerSource& timers,
                                         Clock clock, SettingChangedReporter reportChange)
    : _repository(std::move(repository)),
      _timers(timers),
      _clock(std::move(clock)),
      _reportChange(std::move(reportChange)) {
    load();
}

AppSettingsNotifier::~AppSettingsNotifier() {
    *_alive = false;
    // The timer callback holds a bare this with no _alive check, so the handle is dropped before
    // anything else is torn down. The save below still logs a failure, but _alive is already
    // false, so it emits no signal.
    _saveTimer.reset();
    // Quitting right after a change must not lose it: write it now, without
    // waiting (the store finishes its queued statements before it closes).
    if (_pendingSettings) {
        auto pending = std::move(*_pendingSettings);
        _pendingSettings.reset();
        saveNow(std::move(pending));
    }
}

void AppSettingsNotifier::load() {
    // Each read takes a new number and its answer counts only while that number is current. If
    // read 1 is still out when read 2 starts, the answer to 1 is dropped.
    auto generation = ++_loadGeneration;
    _loading = true;
    _repository->get([this, alive = _alive, generation](std::optional<AppSettings> stored, std::exception_ptr error) {
        // The flag is tested first, because reading _loadGeneration already needs a living object.
        if (!*alive || generation != _loadGeneration) return;
        _loading = false;
        if (error || !stored) {
            AppLogger::warning("settings load failed: " + (error ? errorText(error) : std::string("no value")), kAppSettingsNotifierTag);
            // The error state carries the value held so far, so changes already shown stay
            // visible. _storedKnown and _unsavedEdits are left alone, which lets the next change()
            // try another read.
            hold(error ? AsyncValue<AppSettings>::failure(error, _state.get().value())
                       : AsyncValue<AppSettings>::error("no value", _state.get().value()));
            _storeFailed.emit(StoreFailure::read);
            return;
        }
        _storedKnown = true;
        if (_unsavedEdits.empty()) {
            hold(AsyncValue<AppSettings>::data(std::move(*stored)));
            return;
        }
        // Changes made while loading go on top of the stored record, then out.
        AppSettings next = std::move(*stored);
        // Edits are functions rather than finished records, so only the touched fields override
        // the row. With a stored font size of 20 and chords switched off during the load, the
        // result has size 20 and no chords, although the edit was first shown on top of the
        // defaults.
        for (const auto& edit : _unsavedEdits) next = edit(next);
        _unsavedEdits.clear();
        hold(AsyncValue<AppSettings>::data(next));
        _pendingSettings = std::move(next);
        _saveTimer = _timers.startOneShot(saveDelay, [this] { onSaveTimer(); });
    });
}

// Cancels the waiting write first, or the timer would put the dropped change back into the row
// after the read.
void AppSettingsNotifier::reloadFromStorage(std::function<void(std::exception_ptr)> done) {
    _saveTimer.reset();
    _pendingSettings.reset();
    auto generation = ++_loadGeneration;
    // The raised generation makes a load under way return before it clears this flag. Left true,
    // it would keep change() from ever starting another load.
    _loading = false;
    _repository->get([this, alive = _alive, generation, done = std::move(done)](std::optional<AppSettings> stored,
                                                                               std::exception_ptr error) {
        if (!*alive) return;
        if (error || !stored) {
            if (done) done(error ? error : std::make_exception_ptr(std::runtime_error("no value")));
            return;
        }
        // A reload overtaken by a newer read leaves the state alone but still calls done without
        // an error, so its caller is not left waiting. The replay list is cleared only on success;
        // after a failed read the edits stay for the next load.
        if (generation == _loadGeneration) {
            _storedKnown = true;
            _unsavedEdits.clear();
            hold(AsyncValue<AppSettings>::data(std::move(*stored)));
        }
        if (done) done(nullptr);
    });
}

void AppSettingsNotifier::hold(AsyncValue<AppSettings> next) {
    // Read before the move below empties next. Going through here for every new state keeps
    // _showCovers in step with the record.
    bool covers = next.value() ? next.value()->showCovers : true;
    _state.set(std::move(next));
    _showCovers.set(covers);
}

void AppSettingsNotifier::change(Stamp stamp, Edit edit) {
    if (stamp == Stamp::yes) {
        // The clock is read now, not when the edit runs, so an edit replayed after a slow load
        // keeps the time at which the change was made.
        edit = [inner = std::move(edit), now = _clock()](const AppSettings& s) {
            return inner(s).copyWith({.updatedAt = now});
        };
    }
    const auto& held = _state.get().value();
    AppSettings next = edit(held ? *held : AppSettings::defaults());
    hold(AsyncValue<AppSettings>::data(next));
    if (!_storedKnown) {
        // Kept until a read of the stored record succeeds; after a failed
        // read, each change tries once more, so the session's changes still
        // reach the store once it answers.
        _unsavedEdits.push_back(std::move(edit));
        // The edit is queued before the read starts, so the answer finds it in the list. While a
        // load is running, further edits only queue up.
        if (!_loading) load();
        return;
    }
    _pendingSettings = std::move(next);
    // A new handle replaces the old one, so the delay restarts: changes at 0, 100 and 250 ms give
    // one write at about 550 ms, holding all three.
    _saveTimer = _timers.startOneShot(saveDelay, [this] { onSaveTimer(); });
}

void AppSettingsNotifier::change(Stamp stamp, AppSettings::Changes changes) {
    // Wraps the field changes as a function, so they can be replayed over another record like any
    // other edit.
    change(stamp, [changes = std::move(changes)](const AppSettings& s) { return s.copyWith(changes); });
}

void AppSettingsNotifier::flushPendingSave() {
    // Stopping the timer first prevents a second run. With nothing pending this writes nothing,
    // which includes edits still waiting for the stored row.
    _saveTimer.reset();
    onSaveTimer();
}

void AppSettingsNotifier::onSaveTimer() {
    if (!_pendingSettings) return;
    auto settings = std::move(*_pendingSettings);
    // Moving out of an optional leaves it engaged, so it is reset explicitly; otherwise a later
    // flush would save a moved-from record.
    _pendingSettings.reset();
    saveNow(std::move(settings));
}

void AppSettingsNotifier::saveNow(AppSettings settings) {
    // A failed save is not retried by itself: the held value stays newer than
    // the row, the user is told (with a Retry), and the next change writes the
    // whole record again.
    _repository->save(std::move(settings), [this, alive = _alive](std::exception_ptr error) {
        if (!error) return;
        AppLogger::error("settings save failed: " + errorText(error), kAppSettingsNotifierTag);
        // Told on the main loop, whatever thread the store answers on.
        postToMainContext(nullptr, [this, alive] {
            if (*alive) _storeFailed.emit(StoreFailure::save);
        });
    });
}

void AppSettingsNotifier::retrySave() {
    const auto& held = _state.get().value();
    // Until the row has been read, the held record may be defaults plus a few edits, and writing
    // it would overwrite the stored settings.
    if (!held || !_storedKnown) return;
    // The held record already contains the waiting change, so one write covers both.
    _saveTimer.reset();
    _pendingSettings.reset();
    saveNow(*held);
}

void AppSettingsNotifier::report(SettingKey key, std::string_view value) {
    if (_reportChange) _reportChange(key, value);
}

void AppSettingsNotifier::updateThemeMode(AppThemeMode mode) {
    report(SettingKey::theme, enumName(mode));
    change(Stamp::yes, {.themeMode = mode});
}

void AppSettingsNotifier::updateContrastMode(AppContrastMode mode) {
    change(Stamp::yes, {.contrastMode = mode});
}

void AppSettingsNotifier::updateColorPalette(AppColorPalette palette) {
    report(SettingKey::palette, enumName(palette));
    change(Stamp::yes, {.colorPalette = palette});
}

void AppSettingsNotifier::updateFontFamily(AppFontFamily family) {
    change(Stamp::yes, {.fontFamily = family});
}

void AppSettingsNotifier::updateLocaleCode(std::optional<std::string> code) {
    change(Stamp::yes, {.localeCode = std::move(code)});
}

void AppSettingsNotifier::updateDefaultFontSize(double size) {
    change(Stamp::yes, {.defaultFontSize = size});
}

void AppSettingsNotifier::updateDefaultShowChords(bool value) {
    change(Stamp::yes, {.defaultShowChords = value});
}

void AppSettingsNotifier::updateDefaultShowChordDiagrams(bool value) {
    change(Stamp::yes, {.defaultShowChordDiagrams = value});
}

void AppSettingsNotifier::updateDefaultPinChordDiagrams(bool value) {
    change(Stamp::yes, {.defaultPinChordDiagrams = value});
}

void AppSettingsNotifier::updateDefaultShowSectionHeaders(bool value) {
    change(Stamp::yes, {.defaultShowSectionHeaders = value});
}

void AppSettingsNotifier::updateDefaultShowChorusBar(bool value) {
    change(Stamp::yes, {.defaultShowChorusBar = value});
}

void AppSettingsNotifier::updateDefaultShowMetadata(bool value) {
    change(Stamp::yes, {.defaultShowMetadata = value});
}

void AppSettingsNotifier::updateChordLabelFill(bool value) {
    change(Stamp::yes, {.chordLabelFill = value});
}

void AppSettingsNotifier::updateDefaultPdfContinuous(bool value) {
    change(Stamp::yes, {.defaultPdfContinuous = value});
}

void AppSettingsNotifier::updateDefaultAccidentals(PreferredAccidentals accidentals) {
    change(Stamp::yes, {.defaultAccidentals = accidentals});
}

void AppSettingsNotifier::updateChordReading(ChordNotation notation) {
    report(SettingKey::notation, enumName(notation));
    if (notation == ChordNotation::nashville || notation == ChordNotation::roman) {
        // The letter notation is left as it was, so it is still there when the degree reading is
        // cleared later.
        change(Stamp::yes, {.defaultDegrees = notation});
    } else {
        change(Stamp::yes, {.defaultChordNotation = notation, .defaultDegrees = std::nullopt});
    }
}

void AppSettingsNotifier::updateDefaultInstrumentMode(InstrumentMode mode) {
    report(SettingKey::instrument, enumName(mode));
    change(Stamp::yes, {.defaultInstrumentMode = mode});
}

void AppSettingsNotifier::updateShowHomeGreeting(bool value) {
    change(Stamp::yes, {.showHomeGreeting = value});
}

void AppSettingsNotifier::updateShowHomeResume(bool value) {
    change(Stamp::yes, {.showHomeResume = value});
}

void AppSettingsNotifier::updateAutoFetchCovers(bool value) {
    change(Stamp::yes, {.autoFetchCovers = value});
}

void AppSettingsNotifier::updateShowCovers(bool value) {
    change(Stamp::yes, {.showCovers = value});
}

void AppSettingsNotifier::updateUsageTrackingEnabled(bool value) {
    change(Stamp::yes, {.usageTrackingEnabled = value});
}

void AppSettingsNotifier::updateSortPreference(bool ascending, std::string sortBy) {
    change(Stamp::yes, {.sortBy = std::move(sortBy), .sortAscending = ascending});
}

void AppSettingsNotifier::updatePedalBindings(PedalBindings bindings) {
    change(Stamp::yes, {.pedalBindings = std::move(bindings)});
}

void AppSettingsNotifier::updateAutoBackupSettings(bool enabled, int intervalDays, bool includeScores,
                                                   bool includeSetlists, bool includeAppSettings,
                                                   bool includeAudio) {
    change(Stamp::yes, {.autoBackupEnabled = enabled,
                        .autoBackupIntervalDays = intervalDays,
                        .autoBackupIncludeScores = includeScores,
                        .autoBackupIncludeSetlists = includeSetlists,
                        .autoBackupIncludeAppSettings = includeAppSettings,
                        .autoBackupIncludeAudio = includeAudio});
}

void AppSettingsNotifier::setCloudBackupEnabled(bool enabled, std::optional<std::string> provider) {
    std::optional<std::string> kept = enabled ? std::move(provider) : std::nullopt;
    change(Stamp::yes, {.cloudBackupProvider = std::move(kept), .cloudBackupEnabled = enabled});
}

void AppSettingsNotifier::setCloudBackupWifiOnly(bool value) {
    change(Stamp::yes, {.cloudBackupWifiOnly = value});
}

void AppSettingsNotifier::setAutoBackupLastRun(DateTime time) {
    // Results of background runs are not stamped, so updatedAt keeps the time of the last stamped
    // change. A completed run also clears the error of an earlier one.
    change(Stamp::no, {.autoBackupLastRun = time, .autoBackupLastError = std::nullopt});
}

void AppSettingsNotifier::setAutoBackupLastFailure(std::string error) {
    // The last run time is not touched, so it still tells when a run last succeeded.
    change(Stamp::no, {.autoBackupLastError = std::move(error)});
}

void AppSettingsNotifier::setCloudBackupResult(std::optional<std::string> error,
                                               std::optional<DateTime> lastSync) {
    AppSettings::Changes changes;
    // Set only when given, because an assigned field replaces the stored one. The error below is
    // assigned in any case, so an empty one clears the old text.
    if (lastSync) changes.cloudBackupLastSync = lastSync;
    changes.cloudBackupLastError = std::move(error);
    change(Stamp::no, std::move(changes));
}

void AppSettingsNotifier::setCloudBackupHintState(std::optional<DateTime> checkedAt,
                                                  std::optional<std::string> dismissedEntryId) {
    AppSettings::Changes changes;
    if (checkedAt) changes.cloudBackupLastCheck = checkedAt;
    if (dismissedEntryId) changes.cloudBackupDismissedEntryId = std::move(dismissedEntryId);
    change(Stamp::no, std::move(changes));
}

}  // namespace bramet

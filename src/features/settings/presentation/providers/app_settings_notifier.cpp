#include "features/settings/presentation/providers/app_settings_notifier.hpp"

#include <utility>

#include "core/logging/app_logger.hpp"
#include "core/utils/error_text.hpp"

namespace bramet {
namespace {

constexpr std::string_view kTag = "Settings";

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
    auto generation = ++_loadGeneration;
    _repository->get([this, alive = _alive, generation](std::optional<AppSettings> stored, std::exception_ptr error) {
        if (!*alive || generation != _loadGeneration) return;
        if (error || !stored) {
            AppLogger::warning("settings load failed: " + (error ? errorText(error) : std::string("no value")), kTag);
            hold(AsyncValue<AppSettings>::error(error ? errorText(error) : "no value", _state.get().value()));
            return;
        }
        _storedKnown = true;
        if (_unsavedEdits.empty()) {
            hold(AsyncValue<AppSettings>::data(std::move(*stored)));
            return;
        }
        // Changes made while loading go on top of the stored record, then out.
        AppSettings next = std::move(*stored);
        for (const auto& edit : _unsavedEdits) next = edit(next);
        _unsavedEdits.clear();
        hold(AsyncValue<AppSettings>::data(next));
        _pendingSettings = std::move(next);
        _saveTimer = _timers.startOneShot(saveDelay, [this] { onSaveTimer(); });
    });
}

void AppSettingsNotifier::reloadFromStorage(std::function<void(std::exception_ptr)> done) {
    _saveTimer.reset();
    _pendingSettings.reset();
    auto generation = ++_loadGeneration;
    _repository->get([this, alive = _alive, generation, done = std::move(done)](std::optional<AppSettings> stored,
                                                                               std::exception_ptr error) {
        if (!*alive) return;
        if (error || !stored) {
            if (done) done(error ? error : std::make_exception_ptr(std::runtime_error("no value")));
            return;
        }
        if (generation == _loadGeneration) {
            _storedKnown = true;
            _unsavedEdits.clear();
            hold(AsyncValue<AppSettings>::data(std::move(*stored)));
        }
        if (done) done(nullptr);
    });
}

void AppSettingsNotifier::hold(AsyncValue<AppSettings> next) {
    bool covers = next.value() ? next.value()->showCovers : true;
    _state.set(std::move(next));
    _showCovers.set(covers);
}

void AppSettingsNotifier::change(Stamp stamp, Edit edit) {
    if (stamp == Stamp::yes) {
        edit = [inner = std::move(edit), now = _clock()](const AppSettings& s) {
            return inner(s).copyWith({.updatedAt = now});
        };
    }
    const auto& held = _state.get().value();
    AppSettings next = edit(held ? *held : AppSettings::defaults());
    hold(AsyncValue<AppSettings>::data(next));
    if (!_storedKnown) {
        _unsavedEdits.push_back(std::move(edit));
        return;
    }
    _pendingSettings = std::move(next);
    _saveTimer = _timers.startOneShot(saveDelay, [this] { onSaveTimer(); });
}

void AppSettingsNotifier::onSaveTimer() {
    if (!_pendingSettings) return;
    auto settings = std::move(*_pendingSettings);
    _pendingSettings.reset();
    saveNow(std::move(settings));
}

void AppSettingsNotifier::saveNow(AppSettings settings) {
    // A failed save is not retried: the held value stays newer than the row,
    // and the next change writes the whole record again.
    _repository->save(std::move(settings), [](std::exception_ptr error) {
        if (error) AppLogger::error("settings save failed: " + errorText(error), kTag);
    });
}

void AppSettingsNotifier::report(SettingKey key, std::string_view value) {
    if (_reportChange) _reportChange(key, value);
}

void AppSettingsNotifier::updateThemeMode(AppThemeMode mode) {
    report(SettingKey::theme, enumName(mode));
    change(Stamp::yes, [mode](const AppSettings& s) { return s.copyWith({.themeMode = mode}); });
}

void AppSettingsNotifier::updateContrastMode(AppContrastMode mode) {
    change(Stamp::yes, [mode](const AppSettings& s) { return s.copyWith({.contrastMode = mode}); });
}

void AppSettingsNotifier::updateColorPalette(AppColorPalette palette) {
    report(SettingKey::palette, enumName(palette));
    change(Stamp::yes, [palette](const AppSettings& s) { return s.copyWith({.colorPalette = palette}); });
}

void AppSettingsNotifier::updateFontFamily(AppFontFamily family) {
    change(Stamp::yes, [family](const AppSettings& s) { return s.copyWith({.fontFamily = family}); });
}

void AppSettingsNotifier::updateLocaleCode(std::optional<std::string> code) {
    change(Stamp::yes, [code = std::move(code)](const AppSettings& s) { return s.copyWith({.localeCode = code}); });
}

void AppSettingsNotifier::updateDefaultFontSize(double size) {
    change(Stamp::yes, [size](const AppSettings& s) { return s.copyWith({.defaultFontSize = size}); });
}

void AppSettingsNotifier::updateDefaultShowChords(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultShowChords = value}); });
}

void AppSettingsNotifier::updateDefaultShowChordDiagrams(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultShowChordDiagrams = value}); });
}

void AppSettingsNotifier::updateDefaultPinChordDiagrams(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultPinChordDiagrams = value}); });
}

void AppSettingsNotifier::updateDefaultShowSectionHeaders(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultShowSectionHeaders = value}); });
}

void AppSettingsNotifier::updateDefaultShowChorusBar(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultShowChorusBar = value}); });
}

void AppSettingsNotifier::updateDefaultShowMetadata(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultShowMetadata = value}); });
}

void AppSettingsNotifier::updateChordLabelFill(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.chordLabelFill = value}); });
}

void AppSettingsNotifier::updateDefaultPdfContinuous(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.defaultPdfContinuous = value}); });
}

void AppSettingsNotifier::updateDefaultAccidentals(PreferredAccidentals accidentals) {
    change(Stamp::yes,
           [accidentals](const AppSettings& s) { return s.copyWith({.defaultAccidentals = accidentals}); });
}

void AppSettingsNotifier::updateChordReading(ChordNotation notation) {
    report(SettingKey::notation, enumName(notation));
    change(Stamp::yes, [notation](const AppSettings& s) {
        if (notation == ChordNotation::nashville || notation == ChordNotation::roman) {
            return s.copyWith({.defaultDegrees = notation});
        }
        return s.copyWith({.defaultChordNotation = notation, .defaultDegrees = std::nullopt});
    });
}

void AppSettingsNotifier::updateDefaultInstrumentMode(InstrumentMode mode) {
    report(SettingKey::instrument, enumName(mode));
    change(Stamp::yes, [mode](const AppSettings& s) { return s.copyWith({.defaultInstrumentMode = mode}); });
}

void AppSettingsNotifier::updateShowHomeGreeting(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.showHomeGreeting = value}); });
}

void AppSettingsNotifier::updateShowHomeResume(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.showHomeResume = value}); });
}

void AppSettingsNotifier::updateAutoFetchCovers(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.autoFetchCovers = value}); });
}

void AppSettingsNotifier::updateShowCovers(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.showCovers = value}); });
}

void AppSettingsNotifier::updateUsageTrackingEnabled(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.usageTrackingEnabled = value}); });
}

void AppSettingsNotifier::updateSortPreference(bool ascending, std::string sortBy) {
    change(Stamp::yes, [ascending, sortBy = std::move(sortBy)](const AppSettings& s) {
        return s.copyWith({.sortBy = sortBy, .sortAscending = ascending});
    });
}

void AppSettingsNotifier::updatePedalBindings(PedalBindings bindings) {
    change(Stamp::yes, [bindings = std::move(bindings)](const AppSettings& s) {
        return s.copyWith({.pedalBindings = bindings});
    });
}

void AppSettingsNotifier::updateAutoBackupSettings(bool enabled, int intervalDays, bool includeScores,
                                                   bool includeSetlists, bool includeAppSettings,
                                                   bool includeAudio) {
    change(Stamp::yes, [=](const AppSettings& s) {
        return s.copyWith({.autoBackupEnabled = enabled,
                           .autoBackupIntervalDays = intervalDays,
                           .autoBackupIncludeScores = includeScores,
                           .autoBackupIncludeSetlists = includeSetlists,
                           .autoBackupIncludeAppSettings = includeAppSettings,
                           .autoBackupIncludeAudio = includeAudio});
    });
}

void AppSettingsNotifier::setCloudBackupEnabled(bool enabled, std::optional<std::string> provider) {
    std::optional<std::string> kept = enabled ? std::move(provider) : std::nullopt;
    change(Stamp::yes, [enabled, kept = std::move(kept)](const AppSettings& s) {
        return s.copyWith({.cloudBackupProvider = kept, .cloudBackupEnabled = enabled});
    });
}

void AppSettingsNotifier::setCloudBackupWifiOnly(bool value) {
    change(Stamp::yes, [value](const AppSettings& s) { return s.copyWith({.cloudBackupWifiOnly = value}); });
}

void AppSettingsNotifier::setAutoBackupLastRun(DateTime time) {
    change(Stamp::no, [time](const AppSettings& s) {
        return s.copyWith({.autoBackupLastRun = time, .autoBackupLastError = std::nullopt});
    });
}

void AppSettingsNotifier::setAutoBackupLastFailure(std::string error) {
    change(Stamp::no, [error = std::move(error)](const AppSettings& s) {
        return s.copyWith({.autoBackupLastError = error});
    });
}

void AppSettingsNotifier::setCloudBackupResult(std::optional<std::string> error,
                                               std::optional<DateTime> lastSync) {
    change(Stamp::no, [error = std::move(error), lastSync](const AppSettings& s) {
        AppSettings::Changes changes;
        if (lastSync) changes.cloudBackupLastSync = lastSync;
        changes.cloudBackupLastError = error;
        return s.copyWith(changes);
    });
}

void AppSettingsNotifier::setCloudBackupHintState(std::optional<DateTime> checkedAt,
                                                  std::optional<std::string> dismissedEntryId) {
    change(Stamp::no, [checkedAt, dismissedEntryId = std::move(dismissedEntryId)](const AppSettings& s) {
        AppSettings::Changes changes;
        if (checkedAt) changes.cloudBackupLastCheck = checkedAt;
        if (dismissedEntryId) changes.cloudBackupDismissedEntryId = dismissedEntryId;
        return s.copyWith(changes);
    });
}

}  // namespace bramet

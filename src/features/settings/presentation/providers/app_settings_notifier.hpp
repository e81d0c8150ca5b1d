#pragma once

// Holds the app-wide AppSettings. Every change goes through a mutator here:
// the held record changes at once (watchers rebuild), and the whole record
// reaches the store 300 ms after the last change. Main thread only.
//
// Settings are only written once the stored row is known: until the first
// load (or a later reload) succeeds, changes are kept in memory and replayed
// over the stored record when it arrives, so a failed or slow load can never
// overwrite the user's stored settings with defaults. After a failed load the
// next change reads the store again.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "core/domain/analytics/analytics_vocabulary.hpp"
#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/timer_source.hpp"
#include "features/settings/data/app_settings_repository.hpp"
#include "features/settings/domain/app_settings.hpp"

namespace bramet {

class AppSettingsNotifier {
public:
    using Clock = std::function<DateTime()>;
    // The settings-changed analytics event: key and the chosen member's name.
    using SettingChangedReporter = std::function<void(SettingKey key, std::string_view value)>;

    static constexpr std::chrono::milliseconds saveDelay{300};

    // Starts loading the stored settings at once.
    AppSettingsNotifier(std::shared_ptr<AppSettingsRepository> repository, TimerSource& timers, Clock clock,
                        SettingChangedReporter reportChange = {});
    // Disposal: a change still waiting for its delay is handed to the store now.
    ~AppSettingsNotifier();

    AppSettingsNotifier(const AppSettingsNotifier&) = delete;
    AppSettingsNotifier& operator=(const AppSettingsNotifier&) = delete;

    Observable<AsyncValue<AppSettings>>& state() { return _state; }
    // The current showCovers flag (true while nothing is held); emits only on change.
    Observable<bool>& showCovers() { return _showCovers; }

    // A read or a save of the stored record failed (main thread): the app
    // tells the user, whose changes may otherwise be lost with no word.
    enum class StoreFailure { read, save };
    sigc::signal<void(StoreFailure)>& signalStoreFailed() { return _storeFailed; }
    // Writes the held record again (the Retry of a failed save).
    void retrySave();

    // Drops any unsaved change and shows the stored settings. `done` gets the
    // load's error, if any (the held value then stays as it was).
    void reloadFromStorage(std::function<void(std::exception_ptr)> done = {});
    // Hands a change still waiting for its delay to the store now (a
    // settings screen that closes does not leave it to the timer).
    void flushPendingSave();

    void updateThemeMode(AppThemeMode mode);
    void updateContrastMode(AppContrastMode mode);
    void updateColorPalette(AppColorPalette palette);
    void updateFontFamily(AppFontFamily family);
    void updateLocaleCode(std::optional<std::string> code);
    void updateDefaultFontSize(double size);
    void updateDefaultShowChords(bool value);
    void updateDefaultShowChordDiagrams(bool value);
    void updateDefaultPinChordDiagrams(bool value);
    void updateDefaultShowSectionHeaders(bool value);
    void updateDefaultShowChorusBar(bool value);
    void updateDefaultShowMetadata(bool value);
    void updateChordLabelFill(bool value);
    void updateDefaultPdfContinuous(bool value);
    void updateDefaultAccidentals(PreferredAccidentals accidentals);
    // nashville/roman set the degree reading; other notations set the letter
    // names and clear the degree reading.
    void updateChordReading(ChordNotation notation);
    void updateDefaultInstrumentMode(InstrumentMode mode);
    void updateShowHomeGreeting(bool value);
    void updateShowHomeResume(bool value);
    void updateAutoFetchCovers(bool value);
    void updateShowCovers(bool value);
    void updateUsageTrackingEnabled(bool value);
    void updateSortPreference(bool ascending, std::string sortBy);
    void updatePedalBindings(PedalBindings bindings);
    void updateAutoBackupSettings(bool enabled, int intervalDays, bool includeScores, bool includeSetlists,
                                  bool includeAppSettings, bool includeAudio);
    // The provider is kept only when enabling.
    void setCloudBackupEnabled(bool enabled, std::optional<std::string> provider = std::nullopt);
    void setCloudBackupWifiOnly(bool value);
    void setAutoBackupLastRun(DateTime time);
    void setAutoBackupLastFailure(std::string error);
    // No error clears the last error; no time keeps the last sync time.
    void setCloudBackupResult(std::optional<std::string> error, std::optional<DateTime> lastSync);
    // Each value is kept when not given; neither can be cleared here.
    void setCloudBackupHintState(std::optional<DateTime> checkedAt = std::nullopt,
                                 std::optional<std::string> dismissedEntryId = std::nullopt);

private:
    using Edit = std::function<AppSettings(const AppSettings&)>;
    enum class Stamp { yes, no };

    void load();
    void change(Stamp stamp, Edit edit);
    // The edit that applies `changes` to the record it is given.
    void change(Stamp stamp, AppSettings::Changes changes);
    void report(SettingKey key, std::string_view value);
    void hold(AsyncValue<AppSettings> next);
    void onSaveTimer();
    void saveNow(AppSettings settings);

    std::shared_ptr<AppSettingsRepository> _repository;
    TimerSource& _timers;
    Clock _clock;
    SettingChangedReporter _reportChange;

    Observable<AsyncValue<AppSettings>> _state{AsyncValue<AppSettings>::loading()};
    Observable<bool> _showCovers{true};
    sigc::signal<void(StoreFailure)> _storeFailed;

    std::unique_ptr<TimerHandle> _saveTimer;
    std::optional<AppSettings> _pendingSettings;
    // Whether the held record stems from a successful read of the store.
    bool _storedKnown = false;
    // Changes made while the stored record is not known, replayed over it.
    std::vector<Edit> _unsavedEdits;
    // A load of the first value is under way.
    bool _loading = false;
    // Ignores answers of loads that a newer load replaced.
    unsigned _loadGeneration = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

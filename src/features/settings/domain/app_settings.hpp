#pragma once

// The one record of app-wide settings: appearance, language, viewer defaults,
// home and cover switches, library sort, backup settings with their last
// outcomes, device identity, pedal bindings and the statistics switch.
// Immutable value shared freely; every change is a copyWith. Any thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "core/domain/date_time.hpp"
#include "core/utils/given.hpp"
#include "features/settings/domain/pedal_bindings.hpp"
#include "core/domain/score_enums.hpp"
#include "features/settings/domain/app_settings_enums.hpp"

namespace bramet {

// 1 January 2026, 00:00 in the local time zone, as a local time.
DateTime defaultSettingsUpdatedAt();

struct AppSettings {
    AppThemeMode themeMode = AppThemeMode::system;
    AppContrastMode contrastMode = AppContrastMode::system;
    AppFontFamily fontFamily = AppFontFamily::atkinsonHyperlegible;
    AppColorPalette colorPalette = AppColorPalette::bramet;
    double defaultFontSize = 16.0;
    bool defaultShowChords = true;
    PreferredAccidentals defaultAccidentals = PreferredAccidentals::automatic;
    ChordNotation defaultChordNotation = ChordNotation::angloSaxon;
    // A degree reading (nashville or roman) in place of letter names; none = letters.
    std::optional<ChordNotation> defaultDegrees;
    InstrumentMode defaultInstrumentMode = InstrumentMode::keyboard;
    bool defaultShowSectionHeaders = true;
    bool defaultShowChorusBar = true;
    bool defaultShowMetadata = true;
    bool defaultShowChordDiagrams = true;
    bool defaultPinChordDiagrams = false;
    bool chordLabelFill = true;
    bool defaultPdfContinuous = false;
    bool showHomeGreeting = true;
    bool showHomeResume = true;
    bool autoFetchCovers = true;
    bool showCovers = true;
    bool usageTrackingEnabled = true;
    std::optional<std::string> localeCode;
    std::optional<std::string> dateFormat;
    // A ScoreSortField member name, kept as text.
    std::string sortBy = "title";
    bool sortAscending = true;
    DateTime updatedAt = defaultSettingsUpdatedAt();
    bool autoBackupEnabled = false;
    int autoBackupIntervalDays = 3;
    bool autoBackupIncludeScores = true;
    bool autoBackupIncludeSetlists = true;
    bool autoBackupIncludeAppSettings = true;
    bool autoBackupIncludeAudio = false;
    std::optional<DateTime> autoBackupLastRun;
    std::optional<std::string> autoBackupLastError;
    std::optional<std::string> cloudBackupProvider;
    bool cloudBackupEnabled = false;
    std::optional<std::string> cloudBackupFolderId;
    int cloudBackupKeep = 5;
    bool cloudBackupWifiOnly = true;
    std::optional<DateTime> cloudBackupLastSync;
    std::optional<std::string> cloudBackupLastError;
    std::optional<std::string> deviceId;
    std::optional<std::string> deviceName;
    std::optional<DateTime> cloudBackupLastCheck;
    std::optional<std::string> cloudBackupDismissedEntryId;
    PedalBindings pedalBindings = PedalBindings::defaults();

    // The shared default record, built on first use.
    static const AppSettings& defaults();

    // Fields left out keep their value. Optional fields (and pedalBindings)
    // given as std::nullopt are cleared (pedalBindings back to the defaults);
    // the others treat none as not given.
    struct Changes {
        Given<AppThemeMode> themeMode;
        Given<AppContrastMode> contrastMode;
        Given<AppFontFamily> fontFamily;
        Given<AppColorPalette> colorPalette;
        Given<double> defaultFontSize;
        Given<bool> defaultShowChords;
        Given<PreferredAccidentals> defaultAccidentals;
        Given<ChordNotation> defaultChordNotation;
        Given<std::optional<ChordNotation>> defaultDegrees;
        Given<InstrumentMode> defaultInstrumentMode;
        Given<bool> defaultShowSectionHeaders;
        Given<bool> defaultShowChorusBar;
        Given<bool> defaultShowMetadata;
        Given<bool> defaultShowChordDiagrams;
        Given<bool> defaultPinChordDiagrams;
        Given<bool> chordLabelFill;
        Given<bool> defaultPdfContinuous;
        Given<bool> showHomeGreeting;
        Given<bool> showHomeResume;
        Given<bool> autoFetchCovers;
        Given<bool> showCovers;
        Given<bool> usageTrackingEnabled;
        Given<std::optional<std::string>> localeCode;
        Given<std::optional<std::string>> dateFormat;
        Given<std::string> sortBy;
        Given<bool> sortAscending;
        Given<DateTime> updatedAt;
        Given<bool> autoBackupEnabled;
        Given<int> autoBackupIntervalDays;
        Given<bool> autoBackupIncludeScores;
        Given<bool> autoBackupIncludeSetlists;
        Given<bool> autoBackupIncludeAppSettings;
        Given<bool> autoBackupIncludeAudio;
        Given<std::optional<DateTime>> autoBackupLastRun;
        Given<std::optional<std::string>> autoBackupLastError;
        Given<std::optional<std::string>> cloudBackupProvider;
        Given<bool> cloudBackupEnabled;
        Given<std::optional<std::string>> cloudBackupFolderId;
        Given<int> cloudBackupKeep;
        Given<bool> cloudBackupWifiOnly;
        Given<std::optional<DateTime>> cloudBackupLastSync;
        Given<std::optional<std::string>> cloudBackupLastError;
        Given<std::optional<std::string>> deviceId;
        Given<std::optional<std::string>> deviceName;
        Given<std::optional<DateTime>> cloudBackupLastCheck;
        Given<std::optional<std::string>> cloudBackupDismissedEntryId;
        Given<std::optional<PedalBindings>> pedalBindings;
    };
    AppSettings copyWith(const Changes& changes) const;

    // "AppSettings(themeMode: AppThemeMode.system, ...)" with all 47 fields in order.
    std::string toString() const;
    // Generic JSON keyed by field names; no stored format uses it.
    std::string toJson() const;

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

std::size_t hashValue(const AppSettings& settings);

}  // namespace bramet

template <>
struct std::hash<bramet::AppSettings> {
    std::size_t operator()(const bramet::AppSettings& s) const { return bramet::hashValue(s); }
};

/*
 * Translates the settings record between its database row and the domain object, in both
 * directions and without state of its own. Reading is tolerant: most columns that are null, and
 * enum names that are not recognised, give way to AppSettings::defaults(), while some optional
 * settings keep their null. Writing fills a companion with the settings but leaves out the device
 * id and name, which are only read here. A setting added to the record needs a line in both
 * functions, or it is lost on one of the two ways.
 */
#include "features/settings/data/app_settings_row_mapper.hpp"

#include <limits>

#include "core/data/database/enum_storage_codec.hpp"
#include "core/utils/enum_names.hpp"

namespace bramet {
namespace {

// A null column and a text that matches no member end the same way, with the fallback, so one
// unknown name does not keep the rest of the settings from loading.
template <typename E>
E settingsMemberOr(const std::optional<std::string>& stored, E fallback) {
    if (!stored) return fallback;
    return enumFromStorage<E>(std::string_view(*stored)).value_or(fallback);
}

// The range is checked in 64 bits before narrowing, with both limits allowed. A stored 3000000000
// is above 2147483647, the largest 32-bit int, and gives the fallback instead of a wrapped number.
// Only the type's range is checked, so 0 and negative values pass through.
int intOr(const std::optional<std::int64_t>& stored, int fallback) {
    if (!stored || *stored < std::numeric_limits<int>::min() || *stored > std::numeric_limits<int>::max()) {
        return fallback;
    }
    return static_cast<int>(*stored);
}

// Keeps "none" as null instead of turning it into a name.
std::optional<std::string> settingsNameOf(const std::optional<ChordNotation>& notation) {
    if (!notation) return std::nullopt;
    return std::string(enumName(*notation));
}

}  // namespace

AppSettings AppSettingsRowMapper::toDomain(const AppSettingsRow& row) {
    const auto& d = AppSettings::defaults();
    AppSettings s;
    s.themeMode = settingsMemberOr(row.themeMode, d.themeMode);
    s.contrastMode = settingsMemberOr(row.contrastMode, d.contrastMode);
    // No default is passed for these two: their decoders take the nullable column and choose the
    // result themselves.
    s.fontFamily = fontFamilyFromStorage(row.fontFamily);
    s.colorPalette = colorPaletteFromStorage(row.colorPalette);
    s.defaultFontSize = row.defaultFontSize.value_or(d.defaultFontSize);
    s.defaultShowChords = row.defaultShowChords.value_or(d.defaultShowChords);
    // The decoder gives null for what it cannot use, and the default fills the gap. Chord notation
    // and instrument mode below work in the same way.
    s.defaultAccidentals = accidentalsFromStorageOrNull(row.defaultAccidentals).value_or(d.defaultAccidentals);
    s.defaultChordNotation =
        chordNotationFromStorageOrNull(row.defaultChordNotation).value_or(d.defaultChordNotation);
    // Only a degree reading counts here; a letter notation stored by mistake means none.
    auto degrees = chordNotationFromStorageOrNull(row.defaultDegrees);
    // A null column also ends as none, since an empty optional equals neither member.
    s.defaultDegrees = (degrees == ChordNotation::nashville || degrees == ChordNotation::roman) ? degrees
                                                                                                : std::nullopt;
    s.defaultInstrumentMode =
        instrumentModeFromStorageOrNull(row.defaultInstrumentMode).value_or(d.defaultInstrumentMode);
    s.defaultShowSectionHeaders = row.defaultShowSectionHeaders.value_or(d.defaultShowSectionHeaders);
    s.defaultShowChorusBar = row.defaultShowChorusBar.value_or(d.defaultShowChorusBar);
    s.defaultShowMetadata = row.defaultShowMetadata.value_or(d.defaultShowMetadata);
    s.defaultShowChordDiagrams = row.defaultShowChordDiagrams.value_or(d.defaultShowChordDiagrams);
    s.defaultPinChordDiagrams = row.defaultPinChordDiagrams.value_or(d.defaultPinChordDiagrams);
    s.chordLabelFill = row.chordLabelFill.value_or(d.chordLabelFill);
    // Copied with its null, so "not set" stays different from both true and false. toCompanion
    // writes it back in the same form.
    s.defaultPdfContinuous = row.defaultPdfContinuous;
    s.showHomeGreeting = row.showHomeGreeting.value_or(d.showHomeGreeting);
    s.showHomeResume = row.showHomeResume.value_or(d.showHomeResume);
    s.autoFetchCovers = row.autoFetchCovers.value_or(d.autoFetchCovers);
    s.showCovers = row.showCovers.value_or(d.showCovers);
    s.usageTrackingEnabled = row.usageTrackingEnabled.value_or(d.usageTrackingEnabled);
    // Language and date format are copied as stored, without a default and without a check of
    // their content.
    s.localeCode = row.localeCode;
    s.dateFormat = row.dateFormat;
    // The row holds the enum while the domain object holds its name as a string, so this converts
    // one way and toCompanion converts back.
    s.sortBy = row.sortBy ? std::string(enumName(*row.sortBy)) : d.sortBy;
    s.sortAscending = row.sortAscending.value_or(d.sortAscending);
    s.updatedAt = row.updatedAt;
    s.autoBackupEnabled = row.autoBackupEnabled.value_or(d.autoBackupEnabled);
    // The column is 64 bits wide and the setting an int, hence intOr instead of a plain value_or;
    // cloudBackupKeep needs the same.
    s.autoBackupIntervalDays = intOr(row.autoBackupIntervalDays, d.autoBackupIntervalDays);
    s.autoBackupIncludeScores = row.autoBackupIncludeScores.value_or(d.autoBackupIncludeScores);
    s.autoBackupIncludeSetlists = row.autoBackupIncludeSetlists.value_or(d.autoBackupIncludeSetlists);
    s.autoBackupIncludeAppSettings = row.autoBackupIncludeAppSettings.value_or(d.autoBackupIncludeAppSettings);
    s.autoBackupIncludeAudio = row.autoBackupIncludeAudio.value_or(d.autoBackupIncludeAudio);
    // Last run and last error are copied as they are, null included, because no default would be a
    // true record of them. The last sync, check and error of the cloud backup follow the same
    // rule.
    s.autoBackupLastRun = row.autoBackupLastRun;
    s.autoBackupLastError = row.autoBackupLastError;
    s.cloudBackupProvider = row.cloudBackupProvider;
    s.cloudBackupEnabled = row.cloudBackupEnabled.value_or(d.cloudBackupEnabled);
    s.cloudBackupFolderId = row.cloudBackupFolderId;
    s.cloudBackupKeep = intOr(row.cloudBackupKeep, d.cloudBackupKeep);
    s.cloudBackupWifiOnly = row.cloudBackupWifiOnly.value_or(d.cloudBackupWifiOnly);
    s.cloudBackupLastSync = row.cloudBackupLastSync;
    s.cloudBackupLastError = row.cloudBackupLastError;
    // Read here but not set in toCompanion: the identity is written through saveDeviceIdentity, so
    // saving settings from an older copy cannot overwrite it.
    s.deviceId = row.deviceId;
    s.deviceName = row.deviceName;
    s.cloudBackupLastCheck = row.cloudBackupLastCheck;
    s.cloudBackupDismissedEntryId = row.cloudBackupDismissedEntryId;
    s.pedalBindings = pedalBindingsFromStorage(row.pedalBindings);
    return s;
}

// Enums are stored by member name, not by number, so reordering members does no harm, but renaming
// one makes stored rows fall back to the default unless the decoder knows the old name.
AppSettingsTableCompanion AppSettingsRowMapper::toCompanion(const AppSettings& s) {
    AppSettingsTableCompanion c;
    c.themeMode = std::optional<std::string>(enumName(s.themeMode));
    c.contrastMode = std::optional<std::string>(enumName(s.contrastMode));
    c.fontFamily = std::optional<std::string>(enumName(s.fontFamily));
    c.colorPalette = std::optional<std::string>(enumName(s.colorPalette));
    c.defaultFontSize = std::optional<double>(s.defaultFontSize);
    c.defaultShowChords = std::optional<bool>(s.defaultShowChords);
    c.defaultAccidentals = std::optional<std::string>(enumName(s.defaultAccidentals));
    c.defaultChordNotation = std::optional<std::string>(enumName(s.defaultChordNotation));
    c.defaultDegrees = settingsNameOf(s.defaultDegrees);
    c.defaultInstrumentMode = std::optional<std::string>(enumName(s.defaultInstrumentMode));
    c.defaultShowSectionHeaders = std::optional<bool>(s.defaultShowSectionHeaders);
    c.defaultShowChorusBar = std::optional<bool>(s.defaultShowChorusBar);
    c.defaultShowMetadata = std::optional<bool>(s.defaultShowMetadata);
    c.defaultShowChordDiagrams = std::optional<bool>(s.defaultShowChordDiagrams);
    c.defaultPinChordDiagrams = std::optional<bool>(s.defaultPinChordDiagrams);
    c.chordLabelFill = std::optional<bool>(s.chordLabelFill);
    c.defaultPdfContinuous = s.defaultPdfContinuous;
    c.showHomeGreeting = std::optional<bool>(s.showHomeGreeting);
    c.showHomeResume = std::optional<bool>(s.showHomeResume);
    c.autoFetchCovers = std::optional<bool>(s.autoFetchCovers);
    c.showCovers = std::optional<bool>(s.showCovers);
    c.usageTrackingEnabled = std::optional<bool>(s.usageTrackingEnabled);
    c.localeCode = s.localeCode;
    c.dateFormat = s.dateFormat;
    // Only member names reach the column; anything else is stored as title.
    c.sortBy = std::optional<ScoreSortField>(enumFromName<ScoreSortField>(s.sortBy).value_or(ScoreSortField::title));
    c.sortAscending = std::optional<bool>(s.sortAscending);
    // Copied as given; the time is not stamped here, so the caller must have set it.
    c.updatedAt = s.updatedAt;
    c.autoBackupEnabled = std::optional<bool>(s.autoBackupEnabled);
    // Widening from int cannot overflow, and intOr reads the same number back: 7 is stored as 7
    // and returns as 7.
    c.autoBackupIntervalDays = std::optional<std::int64_t>(s.autoBackupIntervalDays);
    c.autoBackupIncludeScores = std::optional<bool>(s.autoBackupIncludeScores);
    c.autoBackupIncludeSetlists = std::optional<bool>(s.autoBackupIncludeSetlists);
    c.autoBackupIncludeAppSettings = std::optional<bool>(s.autoBackupIncludeAppSettings);
    c.autoBackupIncludeAudio = std::optional<bool>(s.autoBackupIncludeAudio);
    c.autoBackupLastRun = s.autoBackupLastRun;
    c.autoBackupLastError = s.autoBackupLastError;
    c.cloudBackupProvider = s.cloudBackupProvider;
    c.cloudBackupEnabled = std::optional<bool>(s.cloudBackupEnabled);
    c.cloudBackupFolderId = s.cloudBackupFolderId;
    c.cloudBackupKeep = std::optional<std::int64_t>(s.cloudBackupKeep);
    c.cloudBackupWifiOnly = std::optional<bool>(s.cloudBackupWifiOnly);
    c.cloudBackupLastSync = s.cloudBackupLastSync;
    c.cloudBackupLastError = s.cloudBackupLastError;
    c.cloudBackupLastCheck = s.cloudBackupLastCheck;
    c.cloudBackupDismissedEntryId = s.cloudBackupDismissedEntryId;
    c.pedalBindings = pedalBindingsToStorage(s.pedalBindings);
    return c;
}

}  // namespace bramet

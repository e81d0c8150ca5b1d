/*
 * Makes changed copies of the settings record and renders it as text, JSON and a hash.
 * forEachField hands every field's name and value to a callback; toString, toJson and hashValue
 * each pass one in and turn the value by its type through valueText, jsonValue or settingHashOf.
 * copyWith does not use that list but names the fields itself, so a new field has to be added in
 * both places. The default record is the one static object here, and it is const once built.
 */
#include "features/settings/domain/app_settings.hpp"

#include <ctime>
#include <functional>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace bramet {
namespace {

// Lets the templates below detect a std::optional at compile time, so they can handle the empty
// case and then call themselves on the contained type.
template <typename T>
struct IsOpt : std::false_type {};
template <typename T>
struct IsOpt<std::optional<T>> : std::true_type {};

// Every field with its name, in field order: the order of the text form,
// the JSON form and the hash.
template <typename F>
void forEachField(const AppSettings& s, F&& f) {
    // The callback receives each field in its own static type, so it has to be generic, such as a
    // lambda taking const auto&. A field missing from this list would still count in the defaulted
    // operator== but would vanish from the text, the JSON and the hash.
    f("themeMode", s.themeMode);
    f("contrastMode", s.contrastMode);
    f("fontFamily", s.fontFamily);
    f("colorPalette", s.colorPalette);
    f("defaultFontSize", s.defaultFontSize);
    f("defaultShowChords", s.defaultShowChords);
    f("defaultAccidentals", s.defaultAccidentals);
    f("defaultChordNotation", s.defaultChordNotation);
    f("defaultDegrees", s.defaultDegrees);
    f("defaultInstrumentMode", s.defaultInstrumentMode);
    f("defaultShowSectionHeaders", s.defaultShowSectionHeaders);
    f("defaultShowChorusBar", s.defaultShowChorusBar);
    f("defaultShowMetadata", s.defaultShowMetadata);
    f("defaultShowChordDiagrams", s.defaultShowChordDiagrams);
    f("defaultPinChordDiagrams", s.defaultPinChordDiagrams);
    f("chordLabelFill", s.chordLabelFill);
    f("defaultPdfContinuous", s.defaultPdfContinuous);
    f("showHomeGreeting", s.showHomeGreeting);
    f("showHomeResume", s.showHomeResume);
    f("autoFetchCovers", s.autoFetchCovers);
    f("showCovers", s.showCovers);
    f("usageTrackingEnabled", s.usageTrackingEnabled);
    f("localeCode", s.localeCode);
    f("dateFormat", s.dateFormat);
    f("sortBy", s.sortBy);
    f("sortAscending", s.sortAscending);
    f("updatedAt", s.updatedAt);
    f("autoBackupEnabled", s.autoBackupEnabled);
    f("autoBackupIntervalDays", s.autoBackupIntervalDays);
    f("autoBackupIncludeScores", s.autoBackupIncludeScores);
    f("autoBackupIncludeSetlists", s.autoBackupIncludeSetlists);
    f("autoBackupIncludeAppSettings", s.autoBackupIncludeAppSettings);
    f("autoBackupIncludeAudio", s.autoBackupIncludeAudio);
    f("autoBackupLastRun", s.autoBackupLastRun);
    f("autoBackupLastError", s.autoBackupLastError);
    f("cloudBackupProvider", s.cloudBackupProvider);
    f("cloudBackupEnabled", s.cloudBackupEnabled);
    f("cloudBackupFolderId", s.cloudBackupFolderId);
    f("cloudBackupKeep", s.cloudBackupKeep);
    f("cloudBackupWifiOnly", s.cloudBackupWifiOnly);
    f("cloudBackupLastSync", s.cloudBackupLastSync);
    f("cloudBackupLastError", s.cloudBackupLastError);
    f("deviceId", s.deviceId);
    f("deviceName", s.deviceName);
    f("cloudBackupLastCheck", s.cloudBackupLastCheck);
    f("cloudBackupDismissedEntryId", s.cloudBackupDismissedEntryId);
    f("pedalBindings", s.pedalBindings);
}

// ISO-8601 of the instant in UTC, "local" marking a local time: diagnostics only.
std::string timeText(const DateTime& value) {
    auto t = value.instant();
    auto micros = t.time_since_epoch().count();
    // Rounds towards the past, not towards zero, so the fraction below stays within 0 to 999999
    // even before 1970. At -250000 microseconds the second is -1 and the fraction is -250000 +
    // 1000000 = 750000, which prints as 1969-12-31T23:59:59.750000Z.
    auto seconds = std::chrono::floor<std::chrono::seconds>(t);
    std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(seconds));
    std::tm tm{};
    // Writes into the caller's struct, unlike gmtime with its shared static buffer, so two threads
    // can format times at once.
    gmtime_r(&tt, &tm);
    long frac = static_cast<long>(micros - std::chrono::duration_cast<std::chrono::microseconds>(
                                               seconds.time_since_epoch()).count());
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. A local time is printed
    // with its UTC digits too; the suffix alone tells the kinds apart.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z{}", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac, value.isUtc() ? "" : " (local)");
}

// The branch is picked at compile time, so each type only has to compile in its own branch.
// Strings come out without quotes or escapes, so an empty optional and a string holding "null"
// look the same and the text can't be parsed back.
template <typename T>
std::string valueText(const T& v) {
    if constexpr (IsOpt<T>::value) {
        return v ? valueText(*v) : std::string("null");
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        return enumText(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return timeText(v);
    } else if constexpr (std::is_same_v<T, PedalBindings>) {
        return v.toString();
    } else if constexpr (std::is_same_v<T, double>) {
        // Prints the shortest digits that read back to the same double; std::to_string would give
        // 16.000000 for 16.0.
        return fmt::format("{}", v);
    } else {
        return std::to_string(v);
    }
}

// An empty optional becomes JSON null, so its key stays in the output. Booleans, numbers and plain
// strings reach the last branch and convert through the library.
template <typename T>
nlohmann::ordered_json jsonValue(const T& v) {
    if constexpr (IsOpt<T>::value) {
        return v ? jsonValue(*v) : nlohmann::ordered_json(nullptr);
    } else if constexpr (std::is_enum_v<T>) {
        return std::string(enumName(v));
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return timeText(v);
    } else if constexpr (std::is_same_v<T, PedalBindings>) {
        nlohmann::ordered_json keys = nlohmann::ordered_json::object();
        for (auto action : allPedalActions) keys[std::string(pedalActionName(action))] = v.keysFor(action);
        // A braced pair that starts with a string builds an object, giving {"keys": {...}}, the
        // same shape that pedalBindingsToStorage writes.
        return nlohmann::ordered_json{{"keys", keys}};
    } else {
        return v;
    }
}

// An empty optional hashes to 0 and a present one to its value's hash times 3 plus 1. A present
// enum member with value 0 therefore gives 1 and stays distinct from none.
template <typename T>
std::size_t settingHashOf(const T& v) {
    if constexpr (IsOpt<T>::value) {
        return v ? settingHashOf(*v) * 3 + 1 : 0;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<std::size_t>(v);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return std::hash<DateTime>{}(v);
    } else if constexpr (std::is_same_v<T, PedalBindings>) {
        return hashValue(v);
    } else {
        return std::hash<T>{}(v);
    }
}

}  // namespace

// The instant depends on the process's time zone: at UTC+1 it is 31 December 2025, 23:00 UTC.
DateTime defaultSettingsUpdatedAt() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 0;
    // Days count from 1, unlike months. Left at zero, mktime would normalize the date to 31
    // December 2025.
    tm.tm_mday = 1;
    tm.tm_isdst = -1;  // let the zone say whether DST applies
    std::time_t local = std::mktime(&tm);
    return DateTime::local(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::from_time_t(local)));
}

const AppSettings& AppSettings::defaults() {
    // Initialized once, even when several threads call first. updatedAt is fixed by the zone in
    // force at that moment, while each plain AppSettings{} works it out again.
    static const AppSettings value{};
    return value;
}

// Starts from a default record and overwrites it field by field. A field without a line here would
// fall back to its default in every copy instead of keeping its current value.
AppSettings AppSettings::copyWith(const Changes& c) const {
    AppSettings n;
    n.themeMode = c.themeMode.apply(themeMode);
    n.contrastMode = c.contrastMode.apply(contrastMode);
    n.fontFamily = c.fontFamily.apply(fontFamily);
    n.colorPalette = c.colorPalette.apply(colorPalette);
    // Each apply gets the current value to fall back on: with only defaultFontSize given as 20.0,
    // this line yields 20.0 and the others carry the old values over.
    n.defaultFontSize = c.defaultFontSize.apply(defaultFontSize);
    n.defaultShowChords = c.defaultShowChords.apply(defaultShowChords);
    n.defaultAccidentals = c.defaultAccidentals.apply(defaultAccidentals);
    n.defaultChordNotation = c.defaultChordNotation.apply(defaultChordNotation);
    n.defaultDegrees = c.defaultDegrees.apply(defaultDegrees);
    n.defaultInstrumentMode = c.defaultInstrumentMode.apply(defaultInstrumentMode);
    n.defaultShowSectionHeaders = c.defaultShowSectionHeaders.apply(defaultShowSectionHeaders);
    n.defaultShowChorusBar = c.defaultShowChorusBar.apply(defaultShowChorusBar);
    n.defaultShowMetadata = c.defaultShowMetadata.apply(defaultShowMetadata);
    n.defaultShowChordDiagrams = c.defaultShowChordDiagrams.apply(defaultShowChordDiagrams);
    n.defaultPinChordDiagrams = c.defaultPinChordDiagrams.apply(defaultPinChordDiagrams);
    n.chordLabelFill = c.chordLabelFill.apply(chordLabelFill);
    n.defaultPdfContinuous = c.defaultPdfContinuous.apply(defaultPdfContinuous);
    n.showHomeGreeting = c.showHomeGreeting.apply(showHomeGreeting);
    n.showHomeResume = c.showHomeResume.apply(showHomeResume);
    n.autoFetchCovers = c.autoFetchCovers.apply(autoFetchCovers);
    n.showCovers = c.showCovers.apply(showCovers);
    n.usageTrackingEnabled = c.usageTrackingEnabled.apply(usageTrackingEnabled);
    n.localeCode = c.localeCode.apply(localeCode);
    n.dateFormat = c.dateFormat.apply(dateFormat);
    n.sortBy = c.sortBy.apply(sortBy);
    n.sortAscending = c.sortAscending.apply(sortAscending);
    // Not advanced automatically. A caller that wants a new time has to give it among the changes.
    n.updatedAt = c.updatedAt.apply(updatedAt);
    n.autoBackupEnabled = c.autoBackupEnabled.apply(autoBackupEnabled);
    n.autoBackupIntervalDays = c.autoBackupIntervalDays.apply(autoBackupIntervalDays);
    n.autoBackupIncludeScores = c.autoBackupIncludeScores.apply(autoBackupIncludeScores);
    n.autoBackupIncludeSetlists = c.autoBackupIncludeSetlists.apply(autoBackupIncludeSetlists);
    n.autoBackupIncludeAppSettings = c.autoBackupIncludeAppSettings.apply(autoBackupIncludeAppSettings);
    n.autoBackupIncludeAudio = c.autoBackupIncludeAudio.apply(autoBackupIncludeAudio);
    n.autoBackupLastRun = c.autoBackupLastRun.apply(autoBackupLastRun);
    n.autoBackupLastError = c.autoBackupLastError.apply(autoBackupLastError);
    n.cloudBackupProvider = c.cloudBackupProvider.apply(cloudBackupProvider);
    n.cloudBackupEnabled = c.cloudBackupEnabled.apply(cloudBackupEnabled);
    n.cloudBackupFolderId = c.cloudBackupFolderId.apply(cloudBackupFolderId);
    n.cloudBackupKeep = c.cloudBackupKeep.apply(cloudBackupKeep);
    n.cloudBackupWifiOnly = c.cloudBackupWifiOnly.apply(cloudBackupWifiOnly);
    n.cloudBackupLastSync = c.cloudBackupLastSync.apply(cloudBackupLastSync);
    n.cloudBackupLastError = c.cloudBackupLastError.apply(cloudBackupLastError);
    n.deviceId = c.deviceId.apply(deviceId);
    n.deviceName = c.deviceName.apply(deviceName);
    n.cloudBackupLastCheck = c.cloudBackupLastCheck.apply(cloudBackupLastCheck);
    n.cloudBackupDismissedEntryId = c.cloudBackupDismissedEntryId.apply(cloudBackupDismissedEntryId);
    // Bindings given as none go back to the defaults: the record never holds "no bindings".
    n.pedalBindings = c.pedalBindings.isGiven() ? c.pedalBindings.value().value_or(PedalBindings::defaults())
                                                : pedalBindings;
    return n;
}

std::string AppSettings::toString() const {
    std::string out = "AppSettings(";
    bool first = true;
    // The flag puts a separator before every field but the first, so no trailing comma has to be
    // cut off.
    forEachField(*this, [&](std::string_view name, const auto& value) {
        if (!first) out += ", ";
        first = false;
        out += name;
        out += ": ";
        out += valueText(value);
    });
    out += ")";
    return out;
}

// ordered_json keeps the keys in insertion order, where the plain json type would sort them by
// name. dump runs in its strict default mode and throws if a string is not valid UTF-8.
std::string AppSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    forEachField(*this, [&](std::string_view name, const auto& value) { json[std::string(name)] = jsonValue(value); });
    return json.dump();
}

// Multiplies before the XOR, so a field's position counts and two swapped values normally change
// the result. From 17, the first step gives 17000051, XORed with the theme mode's number: 1 makes
// it 17000050. Overflow wraps, as size_t is unsigned. updatedAt takes part, as it does in
// operator==.
std::size_t hashValue(const AppSettings& settings) {
    std::size_t h = 17;
    forEachField(settings, [&](std::string_view, const auto& value) { h = h * 1000003u ^ settingHashOf(value); });
    return h;
}

}  // namespace bramet

/*
 * Turns the app settings into JSON and back with one visitor over pairs of key and field. toJson()
 * and fromJson() each hand forEachKey() a lambda, which chooses the conversion at compile time
 * from the type inside the field's optional. A setting that is not set has no key in the file, and
 * an absent key reads back as none.
 */
#include "features/backup/data/models/app_settings_json.hpp"

#include "features/backup/data/models/json_fields.hpp"
#include "features/backup/domain/backup_instant.hpp"

namespace bramet {

using namespace backup_json;

namespace {

// One list for both directions, so the key order cannot drift between them.
template <typename Entry, typename Visit>
void forEachKey(Entry& e, Visit&& visit) {
    // A field missing from this list is neither written nor read. The texts are the keys in stored
    // archives, so a renamed one no longer finds the value in an older archive.
    visit("themeMode", e.themeMode);
    visit("contrastMode", e.contrastMode);
    visit("fontFamily", e.fontFamily);
    visit("colorPalette", e.colorPalette);
    visit("defaultFontSize", e.defaultFontSize);
    visit("defaultShowChords", e.defaultShowChords);
    visit("defaultAccidentals", e.defaultAccidentals);
    visit("defaultChordNotation", e.defaultChordNotation);
    visit("defaultDegrees", e.defaultDegrees);
    visit("defaultInstrumentMode", e.defaultInstrumentMode);
    visit("localeCode", e.localeCode);
    visit("defaultShowSectionHeaders", e.defaultShowSectionHeaders);
    visit("defaultShowChorusBar", e.defaultShowChorusBar);
    visit("defaultShowMetadata", e.defaultShowMetadata);
    visit("defaultShowChordDiagrams", e.defaultShowChordDiagrams);
    visit("defaultPinChordDiagrams", e.defaultPinChordDiagrams);
    visit("chordLabelFill", e.chordLabelFill);
    visit("defaultPdfContinuous", e.defaultPdfContinuous);
    visit("showHomeGreeting", e.showHomeGreeting);
    visit("showHomeResume", e.showHomeResume);
    visit("autoFetchCovers", e.autoFetchCovers);
    visit("showCovers", e.showCovers);
    visit("usageTrackingEnabled", e.usageTrackingEnabled);
    visit("sortAscending", e.sortAscending);
    visit("sortBy", e.sortBy);
    visit("dateFormat", e.dateFormat);
    visit("updatedAt", e.updatedAt);
}

}  // namespace

nlohmann::ordered_json AppSettingsJson::toJson(const AppSettingsEntry& entry) {
    // ordered_json keeps the order of insertion, here that of forEachKey(). Starting from object()
    // makes settings with nothing set come out as {} and not as null.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    forEachKey(entry, [&](const char* key, const auto& value) {
        if (!value) return;
        using V = std::decay_t<decltype(*value)>;
        // Times need their own branch: they are converted to UTC and written as text, while the
        // other types go into JSON as they are.
        if constexpr (std::is_same_v<V, DateTime>) o[key] = backupInstantText(value->toUtc());
        else o[key] = *value;
    });
    return o;
}

AppSettingsEntry AppSettingsJson::fromJson(const nlohmann::json& o) {
    if (!o.is_object()) throw FormatError("app_settings.json is not an object");
    AppSettingsEntry entry;
    // A throw for one key leaves the function, so the caller never gets a partly filled entry.
    forEachKey(entry, [&](const char* key, auto& value) {
        using V = std::decay_t<decltype(*value)>;
        // The last branch takes whatever is left as a bool, so a field of a new type, such as an
        // int, needs a branch of its own before it.
        if constexpr (std::is_same_v<V, DateTime>) value = strictInstant(o, key);
        else if constexpr (std::is_same_v<V, std::string>) value = strictText(o, key);
        else if constexpr (std::is_same_v<V, double>) value = strictNumber(o, key);
        else value = strictBool(o, key);
    });
    return entry;
}

}  // namespace bramet

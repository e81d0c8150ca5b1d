/*
 * Checks the settings record by itself, without a database: its default values, how copyWith
 * treats a field that is left out, given or given as none, and what equality, hash, text and JSON
 * cover. The tests start from the shared defaults and derive changed copies from them, so the
 * defaults themselves stay as they are.
 */
#include "features/settings/domain/app_settings.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramet {

// Failure messages show the record, not its bytes.
inline void PrintTo(const AppSettings& settings, std::ostream* os) { *os << settings.toString(); }
namespace {

TEST(AppSettings, DefaultsHoldTheDocumentedValues) {
    const auto& d = AppSettings::defaults();
    // Each call returns the same object, so a reference to the defaults can be kept.
    EXPECT_EQ(&d, &AppSettings::defaults());
    EXPECT_EQ(d.sortBy, "title");
    EXPECT_EQ(d.defaultFontSize, 16.0);
    EXPECT_EQ(d.autoBackupIntervalDays, 3);
    EXPECT_EQ(d.cloudBackupKeep, 5);
    EXPECT_FALSE(d.defaultPdfContinuous);
    EXPECT_FALSE(d.defaultPinChordDiagrams);
    EXPECT_TRUE(d.cloudBackupWifiOnly);
    EXPECT_EQ(d.defaultAccidentals, PreferredAccidentals::automatic);
    EXPECT_EQ(d.pedalBindings, PedalBindings::defaults());
    EXPECT_EQ(d.defaultDegrees, std::nullopt);

    // Local midnight of 1 January 2026, whatever the zone, not the time of first use.
    std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(d.updatedAt.instant()));
    EXPECT_FALSE(d.updatedAt.isUtc());
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900, so 126 is 2026, and tm_mon counts from 0, so 0 is January.
    EXPECT_EQ(local.tm_year, 126);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_min, 0);
    EXPECT_EQ(local.tm_sec, 0);
}

TEST(AppSettings, CopyWithTellsNotGivenFromGivenAsNone) {
    auto italian = AppSettings::defaults().copyWith({.themeMode = AppThemeMode::dark, .localeCode = "it"});
    // An empty change set must keep "it" and dark, not fall back to the defaults.
    EXPECT_EQ(italian.copyWith({}), italian);

    auto cleared = italian.copyWith({.localeCode = std::nullopt});
    EXPECT_EQ(cleared.localeCode, std::nullopt);
    EXPECT_EQ(cleared.themeMode, AppThemeMode::dark);

    // None for a field that cannot be empty keeps it.
    auto kept = italian.copyWith({.themeMode = std::nullopt});
    EXPECT_EQ(kept.themeMode, AppThemeMode::dark);
    EXPECT_EQ(kept.localeCode, "it");

    PedalBindings custom({PedalBindings::KeyList{1}, {}, {}, {}, {}});
    auto withPedals = italian.copyWith({.pedalBindings = custom});
    EXPECT_EQ(withPedals.pedalBindings, custom);
    // Bindings follow a third rule: none neither clears nor keeps them but brings back the
    // defaults.
    EXPECT_EQ(withPedals.copyWith({.pedalBindings = std::nullopt}).pedalBindings, PedalBindings::defaults());
}

TEST(AppSettings, EqualityCoversUpdatedAt) {
    const auto& d = AppSettings::defaults();
    // One microsecond is the smallest step DateTime is given here, so a comparison by seconds or
    // milliseconds would call the two equal.
    auto later = d.copyWith({.updatedAt = DateTime::local(d.updatedAt.instant() + std::chrono::microseconds(1))});
    EXPECT_NE(later, d);
    // Different records may share a hash in general; this pair shows that updatedAt takes part in
    // it.
    EXPECT_NE(hashValue(later), hashValue(d));
    EXPECT_EQ(hashValue(d.copyWith({})), hashValue(d));
}

TEST(AppSettings, TextAndJsonFormsListAllFieldsInOrder) {
    auto s = AppSettings::defaults().copyWith({.localeCode = "es"});
    auto text = s.toString();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("AppSettings(themeMode: AppThemeMode.system, contrastMode: AppContrastMode.system, ", 0), 0u)
        << text;
    // The text form uses "auto" for the enumerator that is called automatic in C++.
    EXPECT_NE(text.find("defaultAccidentals: PreferredAccidentals.auto, "), std::string::npos);
    EXPECT_NE(text.find("defaultDegrees: null, "), std::string::npos);
    EXPECT_NE(text.find("localeCode: es, "), std::string::npos);
    EXPECT_NE(text.find(", pedalBindings: PedalBindings(keys: {"), std::string::npos);

    // ordered_json keeps the members in the order of the text. Plain json would sort them by name,
    // and the checks of the first and last key would say nothing about field order.
    auto json = nlohmann::ordered_json::parse(s.toJson());
    // Counts the top-level members, so adding a field to the JSON form means changing this number.
    ASSERT_EQ(json.size(), 47u);
    EXPECT_EQ(json.begin().key(), "themeMode");
    EXPECT_EQ((--json.end()).key(), "pedalBindings");
    EXPECT_EQ(json["sortBy"], "title");
    EXPECT_EQ(json["localeCode"], "es");
    EXPECT_TRUE(json["dateFormat"].is_null());
}

}  // namespace
}  // namespace bramet

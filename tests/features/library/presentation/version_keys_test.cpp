/*
 * Checks how the versions of one song are summed up in a library row: as a short column of key
 * pills with icons, and as one line of text naming each version. Both are worked out from the same
 * version summaries, the user's chord notation and the accidental preference. The tests compare
 * whole columns and labels, so order, icons and the count of hidden keys are covered too.
 */
#include "features/library/presentation/version_keys.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// With only an id and a key given, this is a text version without an instrument, which the cases
// below expect to appear as a plain chord sheet.
ScoreVersionSummary version(const std::string& uuid, std::optional<std::string> key,
                            ScoreContentKind kind = ScoreContentKind::text, std::optional<std::string> instrument = {}) {
    return {.uuid = uuid, .musicalKey = std::move(key), .contentKind = kind, .instrument = std::move(instrument)};
}

VersionKeyColumn keyColumn(const std::vector<ScoreVersionSummary>& v, ChordNotation n = ChordNotation::angloSaxon) {
    return groupVersionKeys(v, n, PreferredAccidentals::automatic);
}

TEST(VersionKeys, PillsGroupByShownKey) {
    struct Case {
        const char* name;
        std::vector<ScoreVersionSummary> versions;
        VersionKeyColumn expected;
    };
    const VersionIcon note = VersionIcon::named("music_note"), pdf = VersionIcon::named("picture_as_pdf"),
                      bass = VersionIcon::bramet(kBassGlyph);
    // A single chord sheet needs no icon, but a single PDF shows its own. "C" and " C " are
    // trimmed into one pill with both icons. Two keys both get a pill; with three, only the first
    // does and the number 2 stands for the rest. Versions without a key come last even when they
    // are first in the input.
    const Case cases[] = {
        {"one chord sheet in G", {version("a", "G")}, {{{"G", "G", {}}}}},
        {"one PDF in G", {version("a", "G", ScoreContentKind::pdf)}, {{{"G", "G", {pdf}}}}},
        {"one version without a key", {version("a", std::nullopt)}, {}},
        {"C, C, D",
         {version("a", "C"), version("b", " C ", ScoreContentKind::pdf), version("c", "D", ScoreContentKind::text, "bass")},
         {{{"C", "C", {note, pdf}}, {"D", "D", {bass}}}}},
        {"three keys", {version("a", "C"), version("b", "D"), version("c", "E")}, {{{"C", "C", {note}}}, 2}},
        {"the keyless group goes last",
         {version("a", std::nullopt), version("b", "Em")},
         {{{"Em", "Em", {note}}, {std::nullopt, "", {note}}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(keyColumn(c.versions), c.expected) << c.name;
}

TEST(VersionKeys, KeysFollowTheUsersNamingButKeepTheStoredKeyForColour) {
    // A pill carries the stored key first and the shown one second, here "A" and "LA".
    EXPECT_EQ(keyColumn({version("a", "A")}, ChordNotation::latin).pills.front(), (KeyPill{"A", "LA", {}}));
    // German naming writes B flat as B and B natural as H, so the stored "B" and the shown "B" are
    // different notes.
    EXPECT_EQ(keyColumn({version("a", "Bb")}, ChordNotation::german).pills.front().displayKey, "B");
    EXPECT_EQ(keyColumn({version("a", "B")}, ChordNotation::german).pills.front().displayKey, "H");
}

TEST(VersionKeys, OneLabelNamesEveryVersionWithItsKey) {
    const VersionNames names{.bass = "Bass", .ukulele = "Ukulele", .pdf = "PDF", .tabs = "Tabs", .chords = "Chords"};
    auto label = [&](const std::vector<ScoreVersionSummary>& v, const char* locale) {
        return versionKeysLabel(v, ChordNotation::angloSaxon, PreferredAccidentals::automatic, names, locale);
    };
    EXPECT_EQ(label({version("a", "G", ScoreContentKind::pdf)}, "en"), "PDF G");
    EXPECT_EQ(label({version("a", std::nullopt)}, "en"), "Chords");
    // The count in front appears with more than one version and follows the locale, while the
    // version names come from the names passed in, which is why "Chords" stays English here.
    EXPECT_EQ(label({version("a", "Am"), version("b", "D", ScoreContentKind::text, "bass")}, "es"),
              "2 versiones: Chords Am, Bass D");
    EXPECT_EQ(label({}, "en"), "");
}

}  // namespace
}  // namespace bramet

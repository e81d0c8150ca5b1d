/*
 * Checks how enum values kept as text are read back. The free functions never refuse a text in
 * these cases: an unknown one falls back to a default member, and LogCapture shows the warning
 * that goes with it. The column converters offer two readings, a strict one that throws and a
 * tolerant one that falls back.
 */
#include "core/data/database/enum_storage_codec.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

#include <vector>

namespace bramet {
namespace {

TEST(EnumStorageCodecTest, ChordNotation) {
    struct Case {
        std::optional<std::string_view> text;
        std::optional<ChordNotation> expected;
        bool warns;
    };
    // Matching is case-sensitive: "Latin" is unknown, so it gives angloSaxon and a warning.
    // "letters" gives the same member silently, as an accepted second spelling. A null stays null
    // without a warning, which keeps "not set" apart from "not understood".
    const Case cases[] = {
        {"latin", ChordNotation::latin, false},       {"nashville", ChordNotation::nashville, false},
        {"roman", ChordNotation::roman, false},       {"german", ChordNotation::german, false},
        {"angloSaxon", ChordNotation::angloSaxon, false}, {"letters", ChordNotation::angloSaxon, false},
        {"Latin", ChordNotation::angloSaxon, true},   {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(chordNotationFromStorageOrNull(c.text), c.expected) << c.text.value_or("<null>");
        EXPECT_EQ(log.warnings().size(), c.warns ? 1u : 0u) << c.text.value_or("<null>");
    }
}

TEST(EnumStorageCodecTest, InstrumentModeAndAccidentals) {
    EXPECT_EQ(instrumentModeFromStorageOrNull("ukulele"), InstrumentMode::ukulele);
    EXPECT_EQ(instrumentModeFromStorageOrNull("bass"), InstrumentMode::bass);
    // Wrong case makes the text unknown, and the fallback here is keyboard, not the guitar it
    // resembles.
    EXPECT_EQ(instrumentModeFromStorageOrNull("Guitar"), InstrumentMode::keyboard);
    EXPECT_EQ(instrumentModeFromStorageOrNull(std::nullopt), std::nullopt);
    EXPECT_EQ(accidentalsFromStorageOrNull("flat"), PreferredAccidentals::flat);
    // The stored word differs from the member's name: "auto" stands for automatic.
    EXPECT_EQ(accidentalsFromStorageOrNull("auto"), PreferredAccidentals::automatic);
    EXPECT_EQ(accidentalsFromStorageOrNull("FLAT"), PreferredAccidentals::automatic);
    EXPECT_EQ(accidentalsFromStorageOrNull(std::nullopt), std::nullopt);
}

TEST(EnumStorageCodecTest, PaletteFontAndMediaKindAlwaysGiveAMember) {
    test::LogCapture log;
    EXPECT_EQ(colorPaletteFromStorage(std::nullopt), AppColorPalette::bramet);
    EXPECT_EQ(colorPaletteFromStorage("lagoon"), AppColorPalette::lagoon);
    EXPECT_EQ(colorPaletteFromStorage("Lagoon"), AppColorPalette::bramet);
    EXPECT_EQ(fontFamilyFromStorage("openDyslexic"), AppFontFamily::openDyslexic);
    EXPECT_EQ(fontFamilyFromStorage("comicSans"), AppFontFamily::atkinsonHyperlegible);
    EXPECT_EQ(fontFamilyFromStorage(std::nullopt), AppFontFamily::atkinsonHyperlegible);
    EXPECT_EQ(scoreMediaKindFromStorage("youtubeMusic"), ScoreMediaKind::youtubeMusic);
    EXPECT_EQ(scoreMediaKindFromStorage("Spotify"), ScoreMediaKind::other);
    // The three unknown texts above, "Lagoon", "comicSans" and "Spotify", warn once each, while
    // the two nulls stay silent. Index 2 is therefore the last call, so reordering the calls
    // changes what the next check sees.
    ASSERT_EQ(log.warnings().size(), 3u);
    EXPECT_EQ(log.warnings()[2], "[Storage] Unknown stored ScoreMediaKind \"Spotify\", read as other");
}

}  // namespace
}  // namespace bramet

#include "core/data/database/app_tables.hpp"

namespace bramet {
namespace {

TEST(EnumColumnConverterTest, StrictAndTolerantReadings) {
    const auto& converter = ScoresTableTable::convertercontentType;
    EXPECT_EQ(converter.toSql(ScoreContentType::text), "text");
    EXPECT_EQ(converter.fromSql("pdf"), ScoreContentType::pdf);
    EXPECT_THROW(converter.fromSql("Text"), std::invalid_argument);
    // The text that fromSql has just refused gives unloaded here. Each column has its own
    // fallback: an unknown source becomes viewer.
    EXPECT_EQ(converter.fromSqlTolerant("Text"), ScoreContentType::unloaded);
    EXPECT_EQ(PlaySessionsTableTable::convertersource.fromSqlTolerant("radio"), PlaySource::viewer);
    EXPECT_EQ(AppSettingsTableTable::convertersortBy.fromSql("artist"), ScoreSortField::artist);
    EXPECT_THROW(AppSettingsTableTable::convertersortBy.fromSql("Artist"), std::invalid_argument);
}

}  // namespace
}  // namespace bramet

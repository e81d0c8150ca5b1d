/*
 * Checks the score enums at the point where they meet stored text: exact names in both directions,
 * the type-and-member form used in printed values, and tolerant reading from storage. enumFromName
 * and versionInstrumentFromStorage answer an unknown name with none, while enumFromStorage
 * replaces it with a default for the type and logs it. The last test covers the fretboard flags of
 * the instrument modes.
 */
#include "core/domain/score_enums.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logging/app_logger.hpp"
#include "support/log_capture.hpp"

namespace bramet {
namespace {

TEST(ScoreEnumsTest, StoredNamesRoundTrip) {
    // The word auto is reserved in C++, so the member is called automatic while its stored name
    // stays "auto".
    EXPECT_EQ(enumName(PreferredAccidentals::automatic), "auto");
    EXPECT_EQ(enumFromName<PreferredAccidentals>("auto"), PreferredAccidentals::automatic);
    EXPECT_EQ(enumName(ScoreMediaKind::youtubeMusic), "youtubeMusic");
    EXPECT_EQ(enumFromName<ScoreMediaKind>("appleMusic"), ScoreMediaKind::appleMusic);
    EXPECT_EQ(enumFromName<ScoreContentType>("unloaded"), ScoreContentType::unloaded);
    EXPECT_EQ(enumFromName<ScoreSortField>("Artist"), std::nullopt);  // strict: case kept
}

TEST(ScoreEnumsTest, TextFormNamesTypeAndMember) {
    EXPECT_EQ(enumText(PreferredAccidentals::automatic), "PreferredAccidentals.auto");
    EXPECT_EQ(enumText(ScoreContentKind::pdf), "ScoreContentKind.pdf");
    EXPECT_EQ(enumText(VersionInstrument::ukulele), "VersionInstrument.ukulele");
}

TEST(ScoreEnumsTest, StorageReadingFallsBackAndWarns) {
    // The capture has to exist before the first read, because the test counts the lines logged
    // from here on.
    test::LogCapture log;

    EXPECT_EQ(enumFromStorage<ChordNotation>(std::nullopt), std::nullopt);
    EXPECT_EQ(enumFromStorage<ChordNotation>("latin"), ChordNotation::latin);
    // Checked before the unknown names are read: neither a missing value nor a known one may log
    // anything.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(enumFromStorage<ChordNotation>("Latin"), ChordNotation::angloSaxon);
    EXPECT_EQ(enumFromStorage<InstrumentMode>("piano"), InstrumentMode::keyboard);
    EXPECT_EQ(enumFromStorage<PreferredAccidentals>(""), PreferredAccidentals::automatic);
    EXPECT_EQ(enumFromStorage<ScoreMediaKind>("Spotify"), ScoreMediaKind::other);
    EXPECT_EQ(enumFromStorage<ScoreContentType>("html"), ScoreContentType::unloaded);
    // One line for each of the five unknown names above. The empty string is among them: unlike
    // nullopt, it counts as an unknown name.
    EXPECT_EQ(log.lines().size(), 5u);
}

TEST(ScoreEnumsTest, VersionInstrumentFromStorageIsExact) {
    EXPECT_EQ(versionInstrumentFromStorage("bass"), VersionInstrument::bass);
    EXPECT_EQ(versionInstrumentFromStorage("voice"), VersionInstrument::voice);
    // No default and no case folding here: an unknown instrument becomes none, so it is not
    // mistaken for a real one.
    EXPECT_EQ(versionInstrumentFromStorage("Bass"), std::nullopt);
    EXPECT_EQ(versionInstrumentFromStorage(""), std::nullopt);
    EXPECT_EQ(versionInstrumentFromStorage(std::nullopt), std::nullopt);
}

TEST(ScoreEnumsTest, FretboardFlags) {
    struct Case {
        InstrumentMode mode;
        bool fretted;
        bool capo;
    };
    // Bass is why there are two flags: it is fretted but takes no capo, so neither flag can be
    // derived from the other.
    const Case cases[] = {
        {InstrumentMode::keyboard, false, false},
        {InstrumentMode::guitar, true, true},
        {InstrumentMode::ukulele, true, true},
        {InstrumentMode::bass, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isFretted(c.mode), c.fretted) << enumName(c.mode);
        EXPECT_EQ(usesCapo(c.mode), c.capo) << enumName(c.mode);
    }
}

}  // namespace
}  // namespace bramet

/*
 * Checks what composeSheet makes of a song, the viewer's settings and a per-call request: the
 * transposition and capo in effect, the visible lines, and the key-change proposals. Songs are
 * written as ChordPro text and wrapped in a Score by songOf, so the stored key can differ from
 * what the chords suggest or be absent. Helpers such as keyBadgeText and proposalBannerOf then
 * read their wording from the composed sheet. The last test carries a composed sheet on into
 * layoutChordProSheet to see where two columns land.
 */
#include "features/viewer/presentation/layout/sheet_composition.hpp"

#include <gtest/gtest.h>

#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"
#include "fake_text_measurer.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

// Fixed id, title and epoch times keep the songs identical but for text and key. Leaving the key
// out makes a song with no stored key, which the detected-key case relies on.
Score songOf(const std::string& text, std::optional<std::string> key = std::nullopt) {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = "v1", .title = "Rise", .musicalKey = std::move(key), .content = TextContent{text},
                  .createdAt = t, .updatedAt = t});
}

// Neither text line names a key, so a key in a test comes from songOf's argument or is worked out
// from these chords.
const char* kCompositionSong = R"({title: Rise}
{c: Verse}
[G]One [C]two [D]three [G]four
[Em]One [C]two [D]three [G]four
)";

// A song in G that moves to D halfway, marked with a key line.
const char* kModulating = R"({title: Rise}
{c: Verse}
[G]One [C]two [D]three [G]four
{key: D}
{c: Chorus}
[D]One [G]two [A]three [D]four
)";

// Inputs and expected results of one composition. The effective transposition is the sum of both
// transpose inputs. The shape is what the chords are drawn with: the effective value less the capo
// on a capo instrument, the effective value unchanged on the others.
struct TranspositionCase {
    const char* name;
    InstrumentMode instrument;
    int transpose, itemTranspose, capo;
    std::optional<int> itemCapo;
    int effective, capoInEffect, shape;
    bool capoInstrument;
};

TEST(SheetCompositionTest, TranspositionAndCapoInEffect) {
    const TranspositionCase cases[] = {
        // +1 of the settings, +2 of the entry, an entry capo of 3 on guitar:
        // the badge counts +3, chords are drawn as played above the capo.
        {"guitar_item_capo", InstrumentMode::guitar, 1, 2, 0, 3, 3, 3, 0, true},
        {"keyboard_item_capo", InstrumentMode::keyboard, 1, 2, 0, 3, 3, 3, 3, false},
        {"bass_capo_ignored", InstrumentMode::bass, 0, 0, 2, std::nullopt, 0, 2, 0, false},
        {"ukulele_settings_capo", InstrumentMode::ukulele, 0, 0, 2, std::nullopt, 0, 2, -2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerSettings s;
        s = s.copyWith({.transposeOffset = c.transpose, .instrumentMode = c.instrument, .capo = c.capo});
        // An entry capo replaces the settings' capo, and nullopt falls back to it: the ukulele row
        // has no entry capo, takes 2 from the settings and draws 0 - 2 = -2.
        auto sheet = composeSheet(songOf(kCompositionSong, "G"), s, {.itemTransposition = c.itemTranspose, .itemCapo = c.itemCapo});
        EXPECT_EQ(sheet.effectiveTransposition, c.effective);
        // The capo is reported even where it moves no chords: keyboard keeps 3 and bass keeps 2
        // while their shapes stay at the effective transposition.
        EXPECT_EQ(sheet.capoInEffect, c.capoInEffect);
        EXPECT_EQ(sheet.shapeTransposition, c.shape);
        EXPECT_EQ(sheet.capoInstrument, c.capoInstrument);
        // The lines are drawn from lineSettings, so its offset has to be the shape rather than the
        // offset the user set.
        EXPECT_EQ(sheet.lineSettings.transposeOffset, c.shape);
    }
}

// The badge counts the transposition from the stored key: G up 3 semitones is Bb, written "1 = Bb
// (+3)" with degrees on. A detected key appears only with degrees on; with letters a song lacking
// a stored key gets no badge.
TEST(SheetCompositionTest, KeyBadgeAndDegreeLabel) {
    struct Case {
        const char* name;
        std::optional<std::string> key;
        int transpose;
        std::optional<ChordNotation> degrees;
        bool showMetadata;
        std::optional<std::string> badge;
    };
    const Case cases[] = {
        {"up_two", "G", 2, std::nullopt, true, "A (+2)"},
        {"down_one", "G", -1, std::nullopt, true, "F# (-1)"},
        {"plain", "G", 0, std::nullopt, true, "G"},
        {"metadata_hidden", "G", 0, std::nullopt, false, std::nullopt},
        {"no_key_letters", std::nullopt, 0, std::nullopt, true, std::nullopt},
        {"degrees_stored", "G", 3, ChordNotation::nashville, true, "1 = Bb (+3)"},
        // No stored key: the detected key, marked as a guess.
        {"degrees_detected", std::nullopt, 0, ChordNotation::nashville, true, "1 = G?"},
        {"roman", "G", 0, ChordNotation::roman, true, "I = G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerSettings s;
        s = s.copyWith({.transposeOffset = c.transpose, .showMetadata = c.showMetadata, .degrees = c.degrees});
        auto sheet = composeSheet(songOf(kCompositionSong, c.key), s, {});
        // Both sides compare as optionals, so a nullopt row demands that there is no badge; an
        // empty string would fail.
        EXPECT_EQ(keyBadgeText(sheet), c.badge);
    }
}

// Only a trailing or inner accidental changes, in letter and in solfège names alike. Names without
// one, and the empty string, come back as they were.
TEST(SheetCompositionTest, PrettyKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bb", "B♭"}, {"F#m", "F♯m"}, {"Sib", "Si♭"}, {"Sol#", "Sol♯"}, {"G", "G"}, {"Em", "Em"}, {"H", "H"}, {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(prettyKey(in), out) << in;
}

TEST(SheetCompositionTest, KeyChangesCountDegreesFromTheNewKey) {
    ViewerSettings s;
    s = s.copyWith({.degrees = ChordNotation::nashville});
    auto sheet = composeSheet(songOf(kModulating, "G"), s, {});
    ASSERT_TRUE(sheet.degreesShown());
    // Points into sheet.lines, so the sheet must stay alive and unchanged while it is used. The
    // song has a single key line after its start, so the loop has one divider to find.
    const VisibleScoreLine* divider = nullptr;
    for (const auto& v : sheet.lines) {
        if (v.isKeyChange) divider = &v;
    }
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(sheet.keyChangeText(divider->key, SectionLanguage::english), "Key change · 1 = D");
    EXPECT_EQ(sheet.keyChangeText(divider->key, SectionLanguage::spanish), "Cambio de tonalidad · 1 = D");
    EXPECT_EQ(sheet.keyChangeText(divider->key, SectionLanguage::italian), "Cambio di tonalità · 1 = D");
    // After the change the chorus counts from D: its A is a 5, which names the A chord.
    const auto& last = sheet.lines.back();
    // The key travels with the line: the last line belongs to the chorus after the key line, so
    // its settings count from D although the song is stored in G.
    EXPECT_EQ(sheet.settingsForLine(last).nashvilleKey, std::optional<std::string>("D"));
    auto names = sheet.nashvilleNamesFor(std::string("D"));
    EXPECT_EQ(names["5"], "A");
    // Without a key of its own a line counts from the song's key, and the fifth degree of G is D.
    EXPECT_EQ(sheet.nashvilleNamesFor(std::nullopt)["5"], "D");
    // Moved up a whole tone, the divider names E.
    auto moved = composeSheet(songOf(kModulating, "G"), s.copyWith({.transposeOffset = 2}), {});
    // The key is passed as written in the song and the sheet applies its own transposition: D up 2
    // semitones is E.
    EXPECT_EQ(moved.keyChangeText(std::string("D"), SectionLanguage::english), "Key change · 1 = E");
    // A key without a tonic gives no divider text.
    EXPECT_EQ(sheet.keyChangeText(std::string("Hello"), SectionLanguage::english), "");
    // Letters shown: no divider lines at all.
    auto letters = composeSheet(songOf(kModulating, "G"), ViewerSettings{}, {});
    for (const auto& v : letters.lines) EXPECT_FALSE(v.isKeyChange);
}

TEST(SheetCompositionTest, LyricsOnlyHidesChordsStripAndKeyChanges) {
    ViewerSettings s;
    s = s.copyWith({.instrumentMode = InstrumentMode::guitar, .degrees = ChordNotation::nashville});
    // The same song and settings without lyricsOnly do fill the strip, so the empty strip below is
    // due to that flag alone.
    auto shown = composeSheet(songOf(kModulating, "G"), s, {.offerKeyChanges = true});
    EXPECT_FALSE(shown.stripChords.empty());
    auto lyrics = composeSheet(songOf(kModulating, "G"), s, {.offerKeyChanges = true, .lyricsOnly = true});
    EXPECT_FALSE(lyrics.base.showChords);
    EXPECT_TRUE(lyrics.stripChords.empty());
    EXPECT_TRUE(lyrics.proposals.empty());
    for (const auto& v : lyrics.lines) {
        EXPECT_FALSE(v.isKeyChange);
        // Chords are taken out of the segments themselves, not merely hidden by the showChords
        // setting.
        for (const auto& seg : v.line.segments) EXPECT_FALSE(seg.chord.has_value());
    }
}

TEST(SheetCompositionTest, ProposalsStandAboveTheChorusLabelAndOnlyOnTheSongScreen) {
    // The unmarked chorus in A of a song in G.
    const std::string text = R"({title: Rise}
{c: Verse}
[G]One [C]two [D]three [G]four
[G]One [C]two [D]three [G]four
[Em]One [C]two [D]three [G]four

{soc}
[A]Up we [D]go to [E]the [A]top
[A]Up we [D]go to [E]the [A]top
[F#m]Up we [D]go to [E]the [A]top
{eoc}
)";
    ViewerSettings degrees;
    degrees = degrees.copyWith({.degrees = ChordNotation::nashville});
    auto sheet = composeSheet(songOf(text, "G"), degrees, {.offerKeyChanges = true});
    // Stops the test before front() is called on an empty list.
    ASSERT_EQ(sheet.proposals.size(), 1u);
    const auto& anchor = sheet.proposals.front();
    EXPECT_EQ(anchor.proposal.to, "A");
    // The chorus has no heading of its own: the banner stands above its label.
    const auto& at = sheet.lines[static_cast<std::size_t>(anchor.visibleIndex)];
    EXPECT_FALSE(at.sourceIndex.has_value());
    EXPECT_TRUE(at.inChorus || at.line.directive.has_value());
    auto banner = proposalBannerOf(sheet, anchor.proposal);
    EXPECT_EQ(banner.badge, "1 = A?");
    EXPECT_EQ(banner.keyName, "A");
    // The step is in semitones from the song's key: G to A is 2.
    EXPECT_EQ(banner.step, 2);
    auto up = composeSheet(songOf(text, "G"), degrees.copyWith({.transposeOffset = 2}), {.offerKeyChanges = true});
    EXPECT_EQ(proposalBannerOf(up, up.proposals.front().proposal).badge, "1 = B?");
    // Degrees off, chords hidden, measured, or proposals not offered: none.
    struct Off {
        const char* name;
        ViewerSettings settings;
        SheetRequest request;
    };
    const Off off[] = {
        {"letters", ViewerSettings{}, {.offerKeyChanges = true}},
        {"chords_hidden", degrees.copyWith({.showChords = false}), {.offerKeyChanges = true}},
        {"measuring", degrees, {.measuring = true, .offerKeyChanges = true}},
        {"not_offered", degrees, {}},
    };
    for (const auto& o : off) {
        EXPECT_TRUE(composeSheet(songOf(text, "G"), o.settings, o.request).proposals.empty()) << o.name;
    }
}

TEST(SheetCompositionTest, TwoColumnsNeedTwoLinesAndTheGapFollowsTheWidth) {
    FakeLineContext f;
    // With no header and no padding, an entry's x is its column's left edge. The column count is
    // given to both the composition and the layout input.
    auto lay = [&](const std::string& text, double width) {
        auto sheet = composeSheet(songOf(text), ViewerSettings{}, {.columns = 2});
        ChordProSheetInput in;
        // The input holds a pointer to the sheet, so the sheet has to outlive the layout call.
        in.composition = &sheet;
        in.header.style = ViewerHeaderStyle::none;
        in.padding = {0, 0, 0, 0};
        in.columns = 2;
        return layoutChordProSheet(in, width, f.ctx);
    };
    // Two columns are asked for, but a single line cannot be split, so it stays at x 0.
    auto one = lay("Only [G]line", 1000);
    for (const auto& e : one.entries()) EXPECT_DOUBLE_EQ(e.bounds.x, 0);
    auto two = lay("First [G]line\n\nSecond [C]line", 1000);
    // The largest x among the entries is the left edge of the right column.
    double right = 0;
    for (const auto& e : two.entries()) right = std::max(right, e.bounds.x);
    EXPECT_DOUBLE_EQ(right, 480 + 40);  // (1000 - 40) / 2 and the wide gap
    // The gap widens at exactly 600: 599 still gets the narrow one.
    EXPECT_EQ(columnGapFor(599), 24);
    EXPECT_EQ(columnGapFor(600), 40);
}

}  // namespace
}  // namespace bramet::test

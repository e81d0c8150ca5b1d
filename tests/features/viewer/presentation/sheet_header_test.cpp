/*
 * Checks the header above a song sheet, from the choice of badges to their place on the page. A
 * Score and its composed sheet go through headerInputOf, which settles texts, colours and the
 * separator, and layoutSheetHeader then turns that input into drawn items and named regions. The
 * tests mostly read the regions, since their names and order show which parts appeared. The last
 * test puts the header into layoutChordProSheet and checks how it stacks with the song lines and
 * the source note.
 */
#include "features/viewer/presentation/layout/sheet_header.hpp"

#include <gtest/gtest.h>

#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"
#include "fake_text_measurer.hpp"
#include "layout_probe.hpp"

namespace bramet::test {
namespace {

// The metadata that varies between cases. A field left out stays empty, so {"G"} is a song with a
// key and nothing else.
struct Song {
    std::optional<std::string> key;
    std::optional<int> bpm;
    std::optional<int> duration;
    std::optional<std::string> timeSignature;
};

Score scoreOf(const Song& s, std::string text = "[G]Hello [C]world") {
    auto t = std::chrono::system_clock::time_point{};
    return Score({.uuid = "v1",
                  .title = "Harbour Lights",
                  .artist = "The Tides",
                  .musicalKey = s.key,
                  .bpm = s.bpm,
                  .durationSec = s.duration,
                  .timeSignature = s.timeSignature,
                  .content = TextContent{std::move(text)},
                  .createdAt = t,
                  .updatedAt = t});
}

// Flattens the regions to "name:text" in layout order, so one comparison catches a missing, extra,
// misplaced or wrongly worded badge.
std::vector<std::string> regionNames(const HeaderLayout& h) {
    std::vector<std::string> out;
    for (const auto& r : h.regions) out.push_back(r.name + ":" + r.text);
    return out;
}

// The separator stands between metadata badges and tags, so it needs both: tempo without tags
// gives none, and neither do tags without metadata. A duration of 245 seconds reads 4:05, as 4 ×
// 60 + 5.
TEST(SheetHeaderTest, BadgesShowByMetadataAndTags) {
    struct Case {
        const char* name;
        Song song;
        ViewerSettings settings;
        std::vector<HeaderTag> tags;
        std::vector<std::string> regions;
        bool separator;
    };
    ViewerSettings guitarCapo = ViewerSettings{}.copyWith({.instrumentMode = InstrumentMode::guitar, .capo = 3});
    ViewerSettings bassCapo = ViewerSettings{}.copyWith({.instrumentMode = InstrumentMode::bass, .capo = 3});
    ViewerSettings hidden = ViewerSettings{}.copyWith({.showMetadata = false});
    const std::vector<HeaderTag> tags{{"Worship", 2}};
    const Case cases[] = {
        {"no_metadata_no_tags", {"G"}, hidden, {}, {"title:Harbour Lights", "artist:The Tides"}, false},
        {"no_metadata_tags", {"G"}, hidden, tags,
         {"title:Harbour Lights", "artist:The Tides", "tag_badge:Worship"}, false},
        {"tempo_parts", {std::nullopt, 120, 245, "3/4"}, ViewerSettings{}, {},
         {"title:Harbour Lights", "artist:The Tides", "tempo_badge:120 BPM · 3/4 · 4:05"}, false},
        {"capo_on_guitar", {"G"}, guitarCapo, tags,
         {"title:Harbour Lights", "artist:The Tides", "key_badge:G", "capo_badge:Capo: 3", "tag_badge:Worship"}, true},
        // A bass takes no capo: no badge, and the capo alone makes no metadata.
        {"capo_on_bass", {}, bassCapo, tags, {"title:Harbour Lights", "artist:The Tides", "tag_badge:Worship"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLineContext f;
        auto score = scoreOf(c.song);
        auto sheet = composeSheet(score, c.settings, {});
        auto in = headerInputOf(score, sheet, c.tags, ViewerHeaderStyle::full, false, true, 80,
                                SectionLanguage::english);
        EXPECT_EQ(in.separator, c.separator);
        auto header = layoutSheetHeader(in, 600, f.ctx);
        EXPECT_EQ(regionNames(header), c.regions);
        // The flag in the input and the dash actually drawn must agree.
        EXPECT_EQ(findText(header.box.items, "–") != nullptr, c.separator);
        ASSERT_TRUE(header.cover.has_value());
        // The cover is 80 wide and ends at the right edge: 600 - 80 = 520.
        EXPECT_EQ(*header.cover, (Rect{520, 80, 80, 80}));
    }
}

TEST(SheetHeaderTest, StylesAndLanguages) {
    FakeLineContext f;
    auto score = scoreOf({"G", 120});
    auto settings = ViewerSettings{}.copyWith({.instrumentMode = InstrumentMode::guitar, .capo = 2});
    auto sheet = composeSheet(score, settings, {});
    // The compact header: title, artist, key and capo; no tempo, tags or cover.
    for (auto [style, compactDensity] : {std::pair{ViewerHeaderStyle::compact, false},
                                         std::pair{ViewerHeaderStyle::full, true}}) {
        auto in = headerInputOf(score, sheet, {{"Live", 1}}, style, compactDensity, true, 16, SectionLanguage::italian);
        auto header = layoutSheetHeader(in, 600, f.ctx);
        EXPECT_EQ(regionNames(header), (std::vector<std::string>{"title:Harbour Lights", "artist:The Tides",
                                                                 "key_badge:G", "capo_badge:Capotasto: 2"}));
        EXPECT_FALSE(header.cover.has_value());
    }
    auto none = layoutSheetHeader(headerInputOf(score, sheet, {}, ViewerHeaderStyle::none, false, true, 80,
                                                 SectionLanguage::spanish),
                                  600, f.ctx);
    EXPECT_TRUE(none.box.items.empty());
    // An empty header still takes up the 80 it was given, so whatever follows keeps its distance
    // from the top.
    EXPECT_DOUBLE_EQ(none.box.height, 80);
    auto spanish = headerInputOf(score, sheet, {}, ViewerHeaderStyle::full, false, false, 0, SectionLanguage::spanish);
    EXPECT_EQ(spanish.capoBadge, std::optional<std::string>("Cejilla: 2"));
    // The full style at normal density could carry a cover; it is missing here because the
    // argument before the 0 declines it.
    EXPECT_FALSE(spanish.cover);
}

// With letters the colour index is the root's semitone above C. With degrees it comes from the
// badge's whole text, so the same key can have another colour.
TEST(SheetHeaderTest, KeyBadgeColourFollowsTheRootOrTheLabel) {
    auto score = scoreOf({"D"});
    auto letters = headerInputOf(score, composeSheet(score, ViewerSettings{}, {}), {}, ViewerHeaderStyle::full, false,
                                 true, 0, SectionLanguage::english);
    EXPECT_EQ(letters.keySwatch, 2);  // D
    auto degreesSettings = ViewerSettings{}.copyWith({.degrees = ChordNotation::nashville});
    auto degrees = headerInputOf(score, composeSheet(score, degreesSettings, {}), {}, ViewerHeaderStyle::full, false,
                                 true, 0, SectionLanguage::english);
    EXPECT_EQ(degrees.keyBadge, std::optional<std::string>("1 = D"));
    // std::hash gives different values on different standard libraries, so the expected index is
    // computed here instead of written as a number.
    EXPECT_EQ(degrees.keySwatch, static_cast<int>(std::hash<std::string>{}("1 = D") % 12));
}

TEST(SheetHeaderTest, SheetStacksHeaderLinesAndSourceNote) {
    FakeLineContext f;
    auto score = scoreOf({"G"});
    auto sheet = composeSheet(score, ViewerSettings{}, {});
    ChordProSheetInput in;
    in.composition = &sheet;
    in.header = headerInputOf(score, sheet, {}, ViewerHeaderStyle::full, false, true, 80, SectionLanguage::english);
    // Left, top, right and bottom. The four are not all equal, so a mix-up of top and bottom shows
    // in the positions checked below.
    in.padding = {16, 80, 16, 100};
    in.sourceNote = "Chordie · Thanks to Ann";
    in.sourceLink = true;
    auto list = layoutChordProSheet(in, 600, f.ctx);
    const auto* title = list.region("title");
    const auto* note = list.region("source_note");
    // Both pointers are null when their region is missing, so this has to hold before they are
    // read.
    ASSERT_TRUE(title && note);
    EXPECT_DOUBLE_EQ(title->rect.x, 16);
    // The header was also given 80, yet the title stands at 80 and not 160: the top inset counts
    // once.
    EXPECT_DOUBLE_EQ(title->rect.y, 80);
    // The lines' bottom padding lies above the note, 32 below it.
    double linesBottom = 0;
    // The lowest edge of the page blocks is where the song lines end, before any padding.
    for (const auto& b : list.pageBlocks()) linesBottom = std::max(linesBottom, b.top + b.height);
    EXPECT_DOUBLE_EQ(note->rect.y, linesBottom + 100);
    EXPECT_DOUBLE_EQ(list.height(), note->rect.bottom() + 32);
    bool link = false, cover = false;
    for (const auto& s : list.slots()) {
        // The link slot must cover exactly the note's rectangle, so that the area to tap matches
        // the text. For the cover it is enough that a slot exists.
        link = link || (s.kind == SlotKind::sourceLink && s.rect == note->rect);
        cover = cover || s.kind == SlotKind::cover;
    }
    EXPECT_TRUE(link);
    EXPECT_TRUE(cover);
    // No visible line: header and note only.
    auto empty = composeSheet(scoreOf({"G"}, "{title: Nothing}"), ViewerSettings{}, {});
    // Only the composition is swapped; the header and the note stay from the first song. A text
    // holding nothing but a title directive composes to no visible line, and the note must still
    // be laid out.
    in.composition = &empty;
    auto bare = layoutChordProSheet(in, 600, f.ctx);
    EXPECT_TRUE(bare.pageBlocks().empty());
    EXPECT_NE(bare.region("source_note"), nullptr);
}

}  // namespace
}  // namespace bramet::test

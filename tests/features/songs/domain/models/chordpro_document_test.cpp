/*
 * Checks the parsed ChordPro document as a value: a list of lines, each with segments and an
 * optional directive and tab block. The tests cover how a line is classed as empty or chord-only,
 * equality and hash, the text form, and the map form with its way back. A thread through all of
 * them is that an absent member and an empty one are different values.
 */
#include "features/songs/domain/models/chordpro_document.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace bramet {
namespace {

// The segment members are chord, annotation and text, in that order. These three helpers leave the
// unused ones as nullopt, so that an empty string can be passed as a value that is present.
ChordProSegment T(std::string text) { return {std::nullopt, std::nullopt, std::move(text)}; }
ChordProSegment C(std::string chord, std::string text) { return {std::move(chord), std::nullopt, std::move(text)}; }
ChordProSegment A(std::string annotation, std::string text) {
    return {std::nullopt, std::move(annotation), std::move(text)};
}

TEST(ChordProLine, EmptyAndChordOnly) {
    struct Case {
        const char* name;
        ChordProLine line;
        bool empty;
        bool chordOnly;
    };
    // A line is empty when it has no directive, tab block, chord or annotation and its text is
    // blank. Chord-only needs at least one segment, blank text throughout and no directive, so a
    // line of blanks is both, while a line without segments is only empty. The bytes C2 A0 are a
    // no-break space in UTF-8 and count as blank.
    const Case cases[] = {
        {"no segments", {}, true, false},
        {"blank text only", {{T(" \t\xC2\xA0")}}, true, true},
        {"lyric", {{T("la")}}, false, false},
        {"chords over blanks", {{C("G", " "), C("C", "")}}, false, true},
        {"empty chord counts as present", {{C("", " ")}}, false, true},
        {"empty annotation counts as present", {{A("", "")}}, false, true},
        {"chord with lyric", {{C("G", "la")}}, false, false},
        {"directive", {{}, "c: Intro", std::nullopt}, false, false},
        {"directive with chords", {{C("G", "")}, "c: Intro", std::nullopt}, false, false},
        {"tab block", {{}, "tab", std::vector<std::string>{}}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line.isEmpty(), c.empty) << c.name;
        EXPECT_EQ(c.line.isChordOnly(), c.chordOnly) << c.name;
    }
}

TEST(ChordProDocument, ValueEqualityAndHashCoverEveryField) {
    const ChordProDocument base{{{{C("G", "la"), A("x", "")}, std::nullopt, std::nullopt},
                                 {{}, "tab", std::vector<std::string>{"e|-0-|"}}}};
    // Apart from the empty document, each variant departs from base in one place. The close pairs
    // matter most: "x" as chord or as annotation, an empty directive or none, and an empty tab
    // list or none.
    const ChordProDocument variants[] = {
        {},
        {{{{C("G", "la"), A("x", "")}, std::nullopt, std::nullopt}}},
        {{{{C("G", "la"), C("x", "")}, std::nullopt, std::nullopt}, {{}, "tab", std::vector<std::string>{"e|-0-|"}}}},
        {{{{T("G"), A("x", "")}, std::nullopt, std::nullopt}, {{}, "tab", std::vector<std::string>{"e|-0-|"}}}},
        {{{{C("G", "la"), A("x", "")}, "", std::nullopt}, {{}, "tab", std::vector<std::string>{"e|-0-|"}}}},
        {{{{C("G", "la"), A("x", "")}, std::nullopt, std::nullopt}, {{}, "tab", std::vector<std::string>{}}}},
        {{{{C("G", "la"), A("x", "")}, std::nullopt, std::nullopt}, {{}, "tab", std::nullopt}}},
    };
    const ChordProDocument copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(copy.hash(), base.hash());
    std::unordered_set<std::size_t> hashes{base.hash()};
    for (const auto& v : variants) {
        EXPECT_NE(v, base) << v;
        hashes.insert(std::hash<ChordProDocument>{}(v));
    }
    // The set holds bare hash values, so two variants with the same hash would fail here even
    // though they compare unequal. Seven variants and base must give 8.
    EXPECT_EQ(hashes.size(), std::size(variants) + 1);
}

TEST(ChordProDocument, TextFormNamesClassesAndFields) {
    const ChordProDocument document{{{{C("G", "la")}, std::nullopt, std::nullopt},
                                     {{}, "tab", std::vector<std::string>{"a", "b"}}}};
    EXPECT_EQ(document.toString(),
              "ChordProDocument(lines: [ChordProLine(segments: [ChordProSegment(chord: G, annotation: null, "
              "text: la)], directive: null, tabLines: null), ChordProLine(segments: [], directive: tab, "
              "tabLines: [a, b])])");
}

TEST(ChordProDocument, MapFormLeavesOutAbsentMembersAndReadsBack) {
    const ChordProDocument document{{{{T("é "), C("Am", "🎸"), A("soft", "")}, "c: x", std::nullopt},
                                     {{}, "tab", std::vector<std::string>{}}}};
    const auto map = document.toMap();
    // The members come out in the written order, segments before directive, and not sorted by
    // name. The empty text and the empty tabLines stay, since only absent members are left out.
    EXPECT_EQ(map.dump(),
              R"({"lines":[{"segments":[{"text":"é "},{"chord":"Am","text":"🎸"},{"annotation":"soft","text":""}],)"
              R"("directive":"c: x"},{"segments":[],"directive":"tab","tabLines":[]}]})");
    EXPECT_EQ(ChordProDocument::fromMap(map), document);
    // Reading is lenient: a chord that is not text is dropped, a missing text becomes "", and the
    // 3 in place of a line becomes an empty line, so the number of lines is kept.
    EXPECT_EQ(ChordProDocument::fromMap(nlohmann::ordered_json::parse(R"({"lines":[{"segments":[{"chord":1}]}, 3]})")),
              (ChordProDocument{{{{T("")}, std::nullopt, std::nullopt}, {}}}));
}

}  // namespace
}  // namespace bramet

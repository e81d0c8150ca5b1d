/*
 * Checks the rules that turn ChordPro text and file names into scores, comparison keys and
 * separate songs. Most tests are tables of texts with the result worked out by hand. The loose
 * body and the cut into songs are also compared with slower reference functions written here,
 * which apply a regular expression to each line; thousands of random texts built from awkward
 * pieces go through both, and the results must be equal. A change to either rule therefore has to
 * be made in the reference function too.
 */
#include <gtest/gtest.h>

#include "features/import/domain/chordpro_import_rules.hpp"

#include <random>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {
namespace {

using Rules = ChordProImportRules;

TEST(ChordProImportRules, TitleComesFromTheFileNameWhenTheTextHasNone) {
    struct Case {
        const char* text;
        const char* path;
        const char* title;
    };
    // "Song - Artist" loses its ending only when the text names the same artist, in any case: AB
    // matches ab, but Other does not match Artist. Only the last extension is cut, so
    // "Back.slash.cho" keeps "Back.slash", and a name that is nothing but an extension stays
    // whole. Backslashes separate folders as well.
    const Case cases[] = {
        {"{artist: Artist}\n[C]la", "dir/Song - Artist.pro", "Song"},
        {"[C]la", "Song - Artist.pro", "Song - Artist"},
        {"{artist: Other}\n[C]la", "Song - Artist.pro", "Song - Artist"},
        {"[C]la", ".cho", ".cho"},
        {"[C]la", "C:\\songs\\Back.slash.cho", "Back.slash"},
        {"{title: Own}\n[C]la", "Song - Artist.pro", "Own"},
        {"{artist: AB}\n[C]la", "Song - ab.pro", "Song"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::scoreForItem(c.text, c.path).score.title(), c.title) << c.path;
    }
}

TEST(ChordProImportRules, KeysAndCapoAreReadFromTheHeader) {
    EXPECT_EQ(Rules::scoreFromText("{key: Do}\n[C]la").score.musicalKey(), "C");
    EXPECT_EQ(Rules::scoreFromText("{key: Bb}\n[C]la", PreferredAccidentals::sharp).score.musicalKey(), "A#");
    EXPECT_EQ(Rules::scoreFromText("{key: Bb}\n[C]la").score.musicalKey(), "Bb");
    struct Case {
        const char* text;
        std::optional<int> capo;
        bool stays;
    };
    // A capo that is understood moves out of the text into its own field, and 0 is understood as
    // no capo. 123 is not accepted, so its line must stay, or the user's text would be lost.
    const Case capos[] = {{"{capo: 3}\nla", 3, false},
                          {"{capo: 0}\nla", std::nullopt, false},
                          {"{capo: 12}\nla", 12, false},
                          {"{capo: 123}\nla", std::nullopt, true}};
    for (const auto& c : capos) {
        auto converted = Rules::scoreFromText(c.text);
        EXPECT_EQ(converted.capo, c.capo) << c.text;
        EXPECT_EQ(Rules::textOf(converted.score)->find("capo") != std::string::npos, c.stays) << c.text;
    }
    // A tempo that is no number is treated the same way: no value is stored and the line is kept.
    auto tempo = Rules::scoreFromText("{tempo: fast}\nla");
    EXPECT_EQ(tempo.score.bpm(), std::nullopt);
    EXPECT_NE(Rules::textOf(tempo.score)->find("{tempo: fast}"), std::string::npos);
}

TEST(ChordProImportRules, ChordsAreWrittenInLetterNames) {
    auto converted = Rules::scoreFromText("{title: T}\n[Do]la [Sol7]si");
    // Do becomes C and Sol7 becomes G7, with the ending untouched. The title line is gone from the
    // text because the score holds the title.
    EXPECT_EQ(*Rules::textOf(converted.score), "[C]la [G7]si");
    EXPECT_EQ(converted.score.artist(), std::nullopt);  // no artist line stores none
}

TEST(ChordProImportRules, LooseBodyIgnoresLayoutMarksAndMetadata) {
    // Both texts come down to "[C]Hello world" and "Bye": directives with metadata, empty chords,
    // empty lines, blanks at the edges and the kind of line break do not count.
    const std::string a = "{title: X}\n[C]Hello []world\n\n\nBye";
    const std::string b = "{title: Y}\r\n{artist: Z}\r\n  [C]Hello world  \r\nBye\r\n";
    EXPECT_EQ(Rules::looseBody(a), Rules::looseBody(b));
    EXPECT_NE(Rules::looseBody(a), Rules::looseBody("[C]Hello world\nBye bye"));
    // Not every directive is dropped: one that shapes the song is part of its body.
    EXPECT_EQ(Rules::looseBody("{start_of_chorus}\nla"), "{start_of_chorus}\nla");
}

// The lines as the old patterns were run over them: cut at CR, LF and CRLF.
std::vector<std::string> linesAsThePatternsSawThem(std::string_view text) {
    // Starts with one empty line, so an empty text gives one line and "a\n" gives two, the second
    // one empty.
    std::vector<std::string> lines{std::string()};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // Skips the LF of a CRLF pair, which would otherwise add an empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// The loose body as a pattern over each decoded line: what the byte scan must
// agree with.
std::string looseBodyByPattern(std::string_view text) {
    // The name must be followed by a colon or a closing brace, so {title} matches and {titles: x}
    // does not. Static, because compiling it anew for each of the 20,000 texts would be slow.
    static const text::Regex kMetadataDirective(
        R"(^\{\s*(title|t|subtitle|st|artist|a|album|year|key|k|time|duration|tempo|capo|copyright|ccli|meta)\s*[:}])",
        text::RegexOption::caseInsensitive);
    const std::vector<std::string> lines = linesAsThePatternsSawThem(text);
    std::vector<std::string> kept;
    for (const auto& line : lines) {
        // The empty chords go first and the blanks second. "[] {title: X}" thus begins with its
        // brace when the pattern sees it, and is dropped.
        std::string cleaned = text::trim(text::replaceAll(line, "[]", ""));
        if (cleaned.empty() || kMetadataDirective.test(std::string_view(cleaned))) continue;
        kept.push_back(std::move(cleaned));
    }
    return text::join(kept, "\n");
}

TEST(ChordProImportRules, LooseBodyReadsEveryTextAsThePatternDoes) {
    // Pieces on the pattern's edges: every line-break kind, blanks the trim
    // takes but `\s` leaves (U+0085) and both take (NBSP, U+2028, U+FEFF),
    // the Kelvin sign and long s that fold to k and s, broken bytes.
    const std::vector<std::string> pieces{
        " ",    "\t",         "\r",           "\n",           "\r\n",          "\v",          "\f",       "{",
        "}",    ":",          "[]",           "[",            "]",             "[C]",         "title",    "T",
        "key",  "K",          "st",           "Sub",          "meta",          "capo",        "x",        "tempo",
        "a",    "\xC2\x85",   "\xC2\xA0",     "\xE2\x80\xA8", "\xEF\xBB\xBF",   "\xE3\x80\x80", "\xE2\x84\xAA", "\xC5\xBF",
        "\xC4\xB0", "\xC3\xA9", "\xFF",         "\xC3",         "\xE2\x80",      "\xF0\x9F\x8E\xB8"};
    // The fixed seed gives the same texts on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Starts at 0 so that the empty text is tried as well.
    std::uniform_int_distribution<int> length(0, 14);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = length(random);
        for (int k = 0; k < n; ++k) text += pieces[pick(random)];
        // Most texts hold a line that opens like a directive.
        if (round % 2 == 0) text = pieces[pick(random)] + "{" + text;
        ASSERT_EQ(Rules::looseBody(text), looseBodyByPattern(text)) << text;
    }
}

TEST(ChordProImportRules, DuplicateKeyIgnoresTitleCaseAndLayout) {
    EXPECT_EQ(Rules::duplicateKey(" Song ", "a\r\nb\n"), Rules::duplicateKey("song", "a\nb"));
    EXPECT_NE(Rules::duplicateKey("Song", "a"), Rules::duplicateKey("Song", "b"));
    // Accents, case, doubled blanks and blanks at the edges do not tell two songs apart.
    EXPECT_EQ(Rules::songKey("Èl  Song", std::string("Band")), Rules::songKey("el song", std::string(" band")));
}

TEST(ChordProImportRules, ExtensionsMatchInAnyCase) {
    EXPECT_TRUE(Rules::hasChordProExtension("a/B.CHO"));
    EXPECT_TRUE(Rules::hasChordProExtension("x.chordpro"));
    EXPECT_FALSE(Rules::hasChordProExtension("x.txt"));
    // A name without a dot has no extension, even if it spells one.
    EXPECT_FALSE(Rules::hasChordProExtension("cho"));
    EXPECT_EQ(Rules::extensionList(), ".pro, .chordpro, .chopro, .crd, .cho, .chord");
}

TEST(ChordProImportRules, NewSongLinesCutATextIntoItsSongs) {
    // Without a marker the text comes back byte for byte, with its CRLF and its last line break.
    // After a cut the parts are joined with LF and end without a break, and parts that are blank
    // are dropped.
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> songs;
    } cases[] = {
        {"one song stays as written", "{title: A}\r\n[C]la\r\n", {"{title: A}\r\n[C]la\r\n"}},
        {"new_song and ns, any case and blanks",
         "{title: A}\nla\n{new_song}\n{title: B}\nlo\n  { NS }  \n{title: C}\nli",
         {"{title: A}\nla", "{title: B}\nlo", "{title: C}\nli"}},
        {"a leading or doubled marker makes no empty song",
         "{ns}\n{title: A}\nla\n{ns}\n\n{ns}\n{title: B}\nlo\n{ns}\n",
         {"{title: A}\nla", "{title: B}\nlo"}},
        {"a marker with text after it is no marker", "{title: A}\n{new_song} x\n{nsx}\nla",
         {"{title: A}\n{new_song} x\n{nsx}\nla"}},
        {"nothing but markers stays one text", "{ns}\n", {"{ns}\n"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(Rules::splitSongs(t.text), t.songs);
    }
}

// The cut into songs as a pattern over every line: what the scan that looks
// for a cut before copying must agree with.
std::vector<std::string> songsByPattern(std::string_view text) {
    static const text::Regex kNewSong(R"(^\s*\{\s*(?:new_song|ns)\s*\}\s*$)", text::RegexOption::caseInsensitive);
    const std::vector<std::string> lines = linesAsThePatternsSawThem(text);
    std::vector<std::string> parts;
    std::vector<std::string> current;
    // Remembers that a marker was seen. The parts alone cannot tell, since one song between
    // markers also gives a single part, but without the marker lines.
    bool split = false;
    // Ends the current song. It runs at each marker and once more after the loop, because the last
    // song has no marker behind it.
    const auto close = [&] {
        std::string part = text::join(current, "\n");
        current.clear();
        if (!text::isBlank(part)) parts.push_back(std::move(part));
    };
    for (auto& line : lines) {
        if (kNewSong.test(std::string_view(line))) {
            split = true;
            close();
            continue;
        }
        current.push_back(std::move(line));
    }
    if (!split) return {std::string(text)};
    close();
    // Every part was blank, so the text is given back whole instead of an empty list.
    if (parts.empty()) return {std::string(text)};
    return parts;
}

TEST(ChordProImportRules, SplitSongsCutsEveryTextAsThePatternDoes) {
    // Marker pieces with blanks `\s` takes (NBSP, U+2028, U+FEFF, \v) and the
    // one it leaves (U+0085), the long s that folds to s, broken bytes.
    const std::vector<std::string> pieces{
        " ",  "\t",  "\r",     "\n",      "\r\n",          "\v",          "{",           "}",
        "ns", "NS", "n",      "new_song", "New_Song",      "x",           "la",          "\xC2\x85",
        "\xC2\xA0", "\xE2\x80\xA8", "\xEF\xBB\xBF", "\xC5\xBF", "\xFF", "\xC3", "{title: A}", "[C]"};
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = length(random);
        for (int k = 0; k < n; ++k) text += pieces[pick(random)];
        // Half the texts hold a marker line somewhere, with blanks around it.
        if (round % 2 == 0) text = pieces[pick(random)] + "\n" + pieces[pick(random)] + "{ns}" + pieces[pick(random)] + "\n" + text;
        ASSERT_EQ(Rules::splitSongs(text), songsByPattern(text)) << text;
    }
}

}  // namespace
}  // namespace bramet

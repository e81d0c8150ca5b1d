/*
 * Checks how ChordPro text becomes the plain text that search runs on, how queries get the same
 * form and how a match is shown. Tabs, directives and chords are taken out first, then letters are
 * folded. The largest test holds the library's scan against a reference built from patterns, on
 * fixed and generated texts. The snippet tests go the other way, from a match in folded text back
 * to the song as written, which works because folding keeps the number of UTF-16 units.
 */
#include "features/songs/domain/utils/library/score_search_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {
namespace {

// Builds the long runs of the snippet cases, whose lengths matter to the unit. Zero copies give an
// empty string.
std::string repeated(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ScoreSearchTextTest, Readable) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> expected;
    };
    // A directive leaves a blank, but a chord leaves nothing, because it may stand inside a word:
    // Hel[C]lo has to read Hello. A tab block loses its content too, unless its start has a label,
    // which makes it an ordinary directive whose tab lines stay. If nothing is left, the result is
    // no value and not an empty string.
    const Case cases[] = {
        {"chords removed", "[C]Amazing [G]grace", "Amazing grace"},
        {"only a directive", "{title: X}", std::nullopt},
        {"no text", std::nullopt, std::nullopt},
        {"blank", " \n\t ", std::nullopt},
        {"directive inside a line becomes a blank", "Hello{c: x}world", "Hello world"},
        {"chord inside a word joins it", "Hel[C]lo [*soft] there", "Hello there"},
        {"line breaks collapse", "one\n\n  two\r\nthree", "one two three"},
        {"unclosed tab block runs to the end", "Intro words\n{sot}\ne|--0--|\nmore words", "Intro words"},
        {"closed blocks, blanks inside braces, any case", "a\n{ SOT }\ne|-|\n{ Eot }\nb{start_of_tab}x{end_of_tab}c",
         "a b c"},
        {"a labelled tab start is no block", "{start_of_tab: Riff}\ne|--0--|\n{end_of_tab}", "e|--0--|"},
        {"a block ends at the nearest end", "{sot}x{eot}keep{eot}y", "keep y"},
        {"unclosed brace stays text", "Hello {world", "Hello {world"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScoreSearchText::readable(c.text), c.expected) << c.name;
    }
}

// The readable text as the ChordPro patterns define it, written with the
// regex layer: the library's scan must give the same bytes, since every
// stored search text was made this way.
std::optional<std::u16string> searchTextByPatterns(std::optional<std::string_view> chordPro) {
    // The order of removal counts. Tab blocks go first, while their start and end can still be
    // found; with directives removed first, the tab lines would stay. Directives go before chords,
    // which decides crossed groups: [a{b]c} loses {b]c} and keeps "[a", whereas chords first would
    // leave "c}".
    if (!chordPro) return std::nullopt;
    // Only white space may stand between the name and the closing brace, so {sot:x} does not open
    // a block.
    static const text::Regex kStart(R"(\{\s*(start_of_tab|sot)\s*\})", text::RegexOption::caseInsensitive);
    static const text::Regex kEnd(R"(\{\s*(end_of_tab|eot)\s*\})", text::RegexOption::caseInsensitive);
    static const text::Regex kDirective(R"(\{[^}]*\})");
    static const text::Regex kChord(R"(\[[^\]]*\])");
    static const text::Regex kRun(R"(\s+)");
    // Everything stays in UTF-16 up to the return, so the caller can fold the result before
    // turning it into UTF-8.
    const std::u16string text = text::toUtf16(*chordPro);
    std::u16string t;
    std::size_t pos = 0;
    bool open = false;
    // Each round copies the text before a block, puts one blank in the block's place and goes on
    // behind its end. For {sot}x{eot}keep, pos moves from 0 to 11, the next search finds no start,
    // and "keep" is added after the loop.
    while (pos <= text.size()) {
        const auto start = kStart.search(text, pos);
        if (!start) break;
        t.append(text.substr(pos, start->start() - pos));
        t.push_back(u' ');
        // The search begins behind the start directive, so an earlier end is ignored and the
        // nearest later one closes the block.
        const auto end = kEnd.search(text, start->end());
        if (!end) {
            open = true;
            break;
        }
        pos = end->end();
    }
    // After an unclosed block the rest of the text belongs to the tab and must not be added.
    if (!open && pos < text.size()) t.append(text.substr(pos));
    t = kDirective.replaceAll(t, u" ");
    t = kChord.replaceAll(t, u"");
    // The view given to trim looks into a temporary string that ends with this statement, so the
    // result has to be copied into its own string here.
    t = std::u16string(text::trim(std::u16string_view(kRun.replaceAll(t, u" "))));
    if (t.empty()) return std::nullopt;
    return t;
}

TEST(ScoreSearchTextTest, ReadableAndFoldedTextsAreThoseOfThePatterns) {
    // Pieces that meet every rule: tab directives in any case (U+017F folds
    // to "s"), labels, nested and unclosed groups, the white space of
    // ECMAScript and of the trim set (U+0085, U+FEFF), letters whose lower
    // case has another length, astral letters and bytes that are no UTF-8.
    const std::vector<std::string> pieces = {
        "{", "}", "[", "]", "sot", "SoT", "\xC5\xBFot", "start_of_tab", "START_OF_TAB", "end_of_tab", "eot", "EOT",
        ":", " ", "\n", "\t", "\xC2\xA0", "\xC2\x85", "\xEF\xBB\xBF", "\xE3\x80\x80", "\xE2\x80\xA8", "x", "Ab",
        "\xC3\xA0", "\xC3\x89", "\xC3\x9C", "\xC4\xB0", "\xE1\xBA\x9E", "\xE2\x84\xAA", "\xF0\x9D\x90\x80",
        "\xF0\x90\x90\x80", "\xFF", "\xC3", "\xED\xA0\x80", "\xE0\x80\xAF", std::string(1, '\0')};
    const std::vector<std::string> fixed = {
        "{sot}x{eot}keep", "{ \xC5\xBFOT }tab{ eot }after", "a{\xC2\xA0sot\n}b", "[a{b]c}", "{a[b}c]", "{sot:x}y",
        "\xC2\x85 lead and trail \xEF\xBB\xBF", "\xFF[C]caf\xC3\xA9\xC3", "\xE1\xBA\x9E\xC4\xB0\xF0\x90\x90\x80",
        "{start_of_tab}never closed", "", "   ",
    };
    std::vector<std::string> texts = fixed;
    // The fixed seed makes a failing text come up again on the next run. The standard sets the
    // numbers mt19937 gives, and taking remainders avoids the distributions, whose results may
    // differ between libraries.
    std::mt19937 random(20261220);
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        // Gives 0 to 23 pieces, so empty texts occur as well.
        const int count = static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    for (const auto& text : texts) {
        const auto expected = searchTextByPatterns(std::string_view(text));
        const auto readable = ScoreSearchText::readable(std::string_view(text));
        const auto folded = ScoreSearchText::of(std::string_view(text));
        // Both results must be missing for the same texts, not just equal where they exist. ASSERT
        // ends the loop at the first difference, which keeps one fault from filling the log
        // thousands of times.
        ASSERT_EQ(readable, expected ? std::optional(text::toUtf8(*expected)) : std::nullopt) << text;
        ASSERT_EQ(folded, expected ? std::optional(text::toUtf8(ScoreSearchText::fold(*expected))) : std::nullopt)
            << text;
    }
}

TEST(ScoreSearchTextTest, LongUnclosedTabBlockIsStillRemoved) {
    // A pattern with a lazy run to the end of the text would give up on a
    // long block; the scan must not.
    std::string text = "Words\n{sot}\n";
    // Adds 15 bytes 50000 times, about 750 KB of open block, of which nothing may come back.
    for (int i = 0; i < 50000; ++i) text += "e|-----0-----|\n";
    EXPECT_EQ(ScoreSearchText::readable(std::string_view(text)), "Words");
}

TEST(ScoreSearchTextTest, OfFoldsTheReadableText) {
    EXPECT_EQ(ScoreSearchText::of(std::string_view("[C]Amazing [G]grace")), "amazing grace");
    EXPECT_EQ(ScoreSearchText::of(std::string_view("{title: X}")), std::nullopt);
    EXPECT_EQ(ScoreSearchText::of(std::nullopt), std::nullopt);
}

TEST(ScoreSearchTextTest, Fold) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Vowels lose the accents shown here, but ñ, ç, ã, õ, å and ø keep their marks and only become
    // small. Niño and Nino therefore stay different words in a search.
    const Case cases[] = {
        {"Perché sei così", "perche sei cosi"},
        {"Niño", "niño"},
        {"ÀÁÂÄ ÈÉÊË ÌÍÎÏ ÒÓÔÖ ÙÚÛÜ", "aaaa eeee iiii oooo uuuu"},
        {"ñ ç ã õ å ø Ç", "ñ ç ã õ å ø ç"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret capital to small: astral stays astral
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScoreSearchText::fold(std::string_view(c.text)), c.expected) << c.text;
    }
    // Positions carry over: every UTF-16 unit maps to one unit, even where
    // full case mapping would grow the text (İ lower-cases to two characters).
    for (const std::u16string& s : {std::u16string(u"İstanbul ẞ"), std::u16string(u"ΣΑΣ")}) {
        // A single unit more or less would shift each later position, and a match found in the
        // folded text would point at the wrong letters of the written one.
        EXPECT_EQ(ScoreSearchText::fold(std::u16string_view(s)).size(), s.size());
    }
}

TEST(ScoreSearchTextTest, NormalizeQuery) {
    EXPECT_EQ(ScoreSearchText::normalizeQuery("  Amazing   GRACE "), "amazing grace");
    EXPECT_EQ(ScoreSearchText::normalizeQuery("Perché\n\tsei"), "perche sei");
    EXPECT_EQ(ScoreSearchText::normalizeQuery(" \t\n"), "");
    // Plain ASCII takes a shorter road than accented text: both must agree on
    // every white-space character and on what is not a letter.
    const std::pair<std::string, std::string> same[] = {
        {"A\vB\fC\rD", "a b c d"}, {"\r\nThe  Rose\v", "the rose"}, {"AC/DC 1984!", "ac/dc 1984!"},
        {"x\x1f y", "x\x1f y"},
    };
    // Each text runs twice, once as pure ASCII and once with an é at the end, which forces the
    // longer road. The second result may differ only by the added " e". The control character
    // U+001F is not white space on either road.
    for (const auto& [ascii, expected] : same) {
        EXPECT_EQ(ScoreSearchText::normalizeQuery(ascii), expected) << ascii;
        EXPECT_EQ(ScoreSearchText::normalizeQuery(ascii + " \xc3\xa9"), expected + " e") << ascii;
    }
}

TEST(ScoreSearchTextTest, MatchInFindsNothing) {
    EXPECT_EQ(ScoreSearchText::matchIn(std::string_view("<span foreground='red'>la</span>"), "span"), std::nullopt)
        << "markup is no text of the song";
    // A query of blanks is empty once normalised, and an empty text would be found at the start of
    // any song, so it must count as no match.
    EXPECT_EQ(ScoreSearchText::matchIn(std::string_view("Amazing grace"), "   "), std::nullopt);
    EXPECT_EQ(ScoreSearchText::matchIn(std::string_view("Amazing grace"), "hope"), std::nullopt);
    EXPECT_EQ(ScoreSearchText::matchIn(std::nullopt, "grace"), std::nullopt);
    EXPECT_EQ(ScoreSearchText::matchIn(std::string_view("{title: Grace}"), "grace"), std::nullopt);
    // Chords are not searched: "C" of "[C]" is gone from the readable text.
    EXPECT_EQ(ScoreSearchText::matchIn(std::string_view("[Cmaj7]la la"), "cmaj7"), std::nullopt);
}

TEST(ScoreSearchTextTest, MatchInSnippets) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    // snippet and matched show the song's own letters, while the query is compared in folded form.
    // Tags and character references are read before the search, so "roll <3" finds a source that
    // says "roll &lt;3".
    struct Case {
        const char* name;
        std::string text;
        std::string query;
        std::string snippet;
        std::string matched;
    };
    // These are 100 units, more than the 72 that may follow a match.
    const std::string words20 = repeated(" wwww", 20);
    // Up to 24 units are kept before the match and 72 after it, and a cut moves to a blank if
    // there is one. With the match at 25, the cut at 1 moves behind the blank at 4 and the snippet
    // starts with bbbb. After it, 14 words of 5 units make 70, and the limit falls inside the next
    // word. Surrogate pairs stay whole: 41 - 24 = 17 lies inside a pair, so the start goes back to
    // 16 and 12 emoji remain.
    const Case cases[] = {
        {"match at 24 keeps the start", "aaaa bbbb cccc dddd eee target end", "TARGET",
         "aaaa bbbb cccc dddd eee target end", "target"},
        {"match at 25 cuts after the first blank", "aaaa bbbb cccc dddd eeee target end", "target",
         "… bbbb cccc dddd eeee target end", "target"},
        {"end cut at the last blank before the limit", "target" + words20, "target",
         "target" + repeated(" wwww", 14) + " …", "target"},
        {"no blanks: cut at the limits", repeated("x", 100) + "target" + repeated("y", 100), "target",
         "… " + repeated("x", 24) + "target" + repeated("y", 72) + " …", "target"},
        {"accents and case match, the text shows as written", "Perché SEI così [G]bella", "sei cosi",
         "Perché SEI così bella", "SEI così"},
        {"start never inside a surrogate pair", repeated(emoji, 20) + "btarget", "target",
         "… " + repeated(emoji, 12) + "btarget", "target"},
        {"end never inside a surrogate pair", "targetb" + repeated(emoji, 50), "target",
         "targetb" + repeated(emoji, 35) + " …", "target"},
        // The snippet reads as the sheet does: markup never shows.
        {"markup around the match", "[G]Look at the <span foreground=\"red\">stars</span>, look how they shine",
         "stars", "Look at the stars, look how they shine", "stars"},
        {"markup before the match", "<b>Verse</b> one\n<i>la la</i> target here", "target",
         "Verse one la la target here", "target"},
        {"references read as their characters", "Rock &amp; roll &lt;3 target", "roll <3", "Rock & roll <3 target",
         "roll <3"},
        {"a lone < stays", "a < b target", "target", "a < b target", "target"},
        {"numeric references, decimal and hexadecimal", "caf&#233; &#xE9;t&#XE9; &#x1F3B8; target", "cafe ete",
         "café été 🎸 target", "café été"},
        {"a reference is read once", "&amp;lt;b&amp;gt; target", "target", "&lt;b&gt; target", "target"},
        {"what stands for no character stays as written", "&#0; &eacute; &#x; & ; target", "target",
         "&#0; &eacute; &#x; & ; target", "target"},
        {"no surrogate and nothing past U+10FFFF", "&#xD800; &#99999999; target", "target",
         "&#xD800; &#99999999; target", "target"},
    };
    for (const auto& c : cases) {
        const auto m = ScoreSearchText::matchIn(std::string_view(c.text), c.query);
        // m is dereferenced below, so a missing match has to end the test here, with the name of
        // its row.
        ASSERT_TRUE(m.has_value()) << c.name;
        EXPECT_EQ(m->snippet, c.snippet) << c.name;
        EXPECT_EQ(m->matched, c.matched) << c.name;
    }
}

}  // namespace
}  // namespace bramet

/*
 * Checks two layers of directive reading: parseDirectiveLine, which splits one line into key and
 * value, and FieldDirectives::extract, which takes time, duration and capo out of a whole text.
 * The line parser is compared with a slower regex version on random lines, then with a table of
 * fixed examples. The regex version serves as the reference, so a change to the rules of a
 * directive line has to be made in both.
 */
#include "features/songs/domain/utils/chordpro/field_directives.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {
namespace {

// The reading of a directive line as a pattern over the decoded line, with
// the same key and value rules after it: what the byte scan must agree with.
std::optional<DirectivePair> directiveLineByPattern(std::string_view line) {
    // Only spaces, tabs and one closing CR may stand outside the braces, and the inside must hold
    // at least one character and no closing brace.
    static const text::Regex kLine(R"(^[ \t]*\{([^}]+)\}[ \t]*\r?$)");
    // The colon after the inner name is optional, so "composer Ann" and "composer: Ann" read
    // alike. The name must start with a letter or underscore, which rules out "1st thing".
    static const text::Regex kMeta(R"(^([A-Za-z_][\w-]*)\s*:?\s*(.*)$)");
    const std::u16string subject = text::toUtf16(line);
    const auto m = kLine.search(subject);
    if (!m) return std::nullopt;
    const std::string inner = m->str(1);
    // Only the first colon separates, so {c: a: b} keeps "a: b" as its value. Without a colon the
    // whole inside becomes the key and the value stays empty, which the last check turns into no
    // result.
    const std::size_t colon = inner.find(':');
    std::string key = text::toLower(text::trim(std::string_view(inner).substr(0, colon)));
    std::string value =
        colon == std::string::npos ? std::string() : text::trim(std::string_view(inner).substr(colon + 1));
    // A meta directive carries its real key inside the value, so key and value are both replaced
    // by what the inner pattern finds.
    if (key == "meta") {
        const std::u16string meta = text::toUtf16(value);
        const auto mm = kMeta.search(meta);
        if (!mm) return std::nullopt;
        key = text::toLower(mm->str(1));
        value = text::trim(mm->str(2));
    }
    if (key.empty() || value.empty()) return std::nullopt;
    return DirectivePair{std::move(key), std::move(value)};
}

// Turns a result into text, so that a mismatch prints both readings and a missing pair can be
// compared with a present one.
std::string shownDirective(const std::optional<DirectivePair>& pair) {
    return pair ? "[" + pair->key + "|" + pair->value + "]" : "none";
}

TEST(ParseDirectiveLine, ReadsEveryLineAsThePatternDoes) {
    // Pieces that sit on the pattern's edges: blanks of both kinds, braces,
    // line breaks of every kind, Unicode blanks the trim takes, broken bytes.
    const std::vector<std::string> pieces{" ",      "\t",   "{",          "}",          ":",     "\r",   "\n",
                                          "\v",    "title", "meta",       "Meta: a",    "Ab",    "x",     "\xC3\xA9",
                                          "\xFF",  "\xC3", "\xE2\x80", "\xE2\x80\xA8", "\xC2\xA0", "\xE3\x80\x80",
                                          "K\xE2\x84\xAA", "\xF0\x9F\x8E\xB8", "-", "_1"};
    // The fixed seed makes the engine give the same numbers on each run, so a failing line can be
    // produced again.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 9);
    // Odd rounds use the random pieces as they are. Even rounds wrap them in braces, and every
    // fourth round also adds one piece after the closing brace, to try what may follow it.
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const int n = length(random);
        for (int k = 0; k < n; ++k) line += pieces[pick(random)];
        // Most lines of a song file that reach here look like a directive.
        if (round % 2 == 0) line = "{" + line + "}" + (round % 4 == 0 ? pieces[pick(random)] : "");
        ASSERT_EQ(shownDirective(parseDirectiveLine(line)), shownDirective(directiveLineByPattern(line))) << line;
    }
}

TEST(ParseDirectiveLine, ReadsOneDirectiveAloneOnItsLine) {
    struct Case { const char* line; const char* key; const char* value; };
    // A null key marks a line that must give no result. A closing CR is accepted but a closing LF
    // is not: the caller passes one line without its LF.
    const Case cases[] = {
        {"{title: My Song}", "title", "My Song"},
        {"  \t{ Title :  My Song }\t ", "title", "My Song"},
        {"{title: My Song}\r", "title", "My Song"},
        {"{c: a: b}", "c", "a: b"},
        {"{meta: composer Ann}", "composer", "Ann"},
        {"{meta: composer: Ann}", "composer", "Ann"},
        {"{meta: Record-Label  X Y}", "record-label", "X Y"},
        {"{soc}", nullptr, nullptr},
        {"{title:}", nullptr, nullptr},
        {"{title:   }", nullptr, nullptr},
        {"{: value}", nullptr, nullptr},
        {"{meta: 1st thing}", nullptr, nullptr},
        {"{meta: composer}", nullptr, nullptr},
        {"x {title: A}", nullptr, nullptr},
        {"{title: A} x", nullptr, nullptr},
        {"{title: A}{artist: B}", nullptr, nullptr},
        {"{title: A}\n", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // The has_value check must be an ASSERT in the branch below, since reading key or value
        // from an empty optional is undefined.
        const auto pair = parseDirectiveLine(c.line);
        if (c.key == nullptr) {
            EXPECT_FALSE(pair.has_value()) << c.line;
        } else {
            ASSERT_TRUE(pair.has_value()) << c.line;
            EXPECT_EQ(pair->key, c.key) << c.line;
            EXPECT_EQ(pair->value, c.value) << c.line;
        }
    }
}

TEST(FieldDirectives, TakesOutTimeDurationAndCapoFirstValueWinning) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<int> duration;
        std::optional<std::string> time;
        std::optional<int> capo;
        const char* body;
        bool found;
    };
    // A directive leaves the body only if its value can be read; otherwise the line stays and
    // found is false. {time: ...} may hold a time signature or a length, so 3:30 becomes 3 * 60 +
    // 30 = 210 seconds. {capo: 0} is taken out but sets no capo, which lets a later {capo: 3}
    // count. Leading blank lines go only when something was taken out.
    const Case cases[] = {
        {"time signatures, first wins, both leave", "{time: 6/8}\nla\n{time: 3/4}", std::nullopt, "6/8", std::nullopt,
         "la", true},
        {"time as duration", "{time: 3:30}\nla", 210, std::nullopt, std::nullopt, "la", true},
        {"invalid time signature stays", "{time: 7/5}\nla", std::nullopt, std::nullopt, std::nullopt,
         "{time: 7/5}\nla", false},
        {"time of other form stays", "{time: slow}\nla", std::nullopt, std::nullopt, std::nullopt,
         "{time: slow}\nla", false},
        {"duration", "{duration: 245}\n{duration: 1:00}", 245, std::nullopt, std::nullopt, "", true},
        {"bad duration stays", "{duration: soon}", std::nullopt, std::nullopt, std::nullopt, "{duration: soon}", false},
        {"capo zero taken, none given", "{capo: 0}\nla", std::nullopt, std::nullopt, std::nullopt, "la", true},
        {"capo zero then capo three", "{capo: 0}\n{capo: 3}\nla", std::nullopt, std::nullopt, 3, "la", true},
        {"capo twelve", "{capo: 12}", std::nullopt, std::nullopt, 12, "", true},
        {"capo of three digits stays", "{capo: 123}", std::nullopt, std::nullopt, std::nullopt, "{capo: 123}", false},
        {"capo with words stays", "{capo: 2nd fret}", std::nullopt, std::nullopt, std::nullopt, "{capo: 2nd fret}",
         false},
        {"leading blank lines dropped", "{capo: 2}\n\n  \nla\n\nlo", std::nullopt, std::nullopt, 2, "la\n\nlo", true},
        {"no brace", "\n la", std::nullopt, std::nullopt, std::nullopt, "\n la", false},
        {"other directives stay", "\n{title: X}\n", std::nullopt, std::nullopt, std::nullopt, "\n{title: X}\n", false},
    };
    for (const auto& c : cases) {
        const FieldDirectives f = FieldDirectives::extract(c.text);
        EXPECT_EQ(f.durationSec, c.duration) << c.name;
        EXPECT_EQ(f.timeSignature, c.time) << c.name;
        EXPECT_EQ(f.capo, c.capo) << c.name;
        EXPECT_EQ(f.body, c.body) << c.name;
        EXPECT_EQ(f.found, c.found) << c.name;
    }
}

}  // namespace
}  // namespace bramet

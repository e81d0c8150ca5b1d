/*
 * Holds the regex wrapper to ECMAScript rules for classes, anchors, dots, replacement and
 * splitting. Patterns are UTF-8, subjects come as UTF-8 views or as UTF-16, and positions are
 * counted in UTF-16 units. A match only views its subject, so the concepts near the end check at
 * compile time which argument types may be searched, and the last test reads a match after the
 * search is over.
 */
#include "core/text/regex.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"

using namespace bramet::text;

TEST(Regex, WhiteSpaceClassesFollowEcmaScript) {
    struct Case { const char* pattern; const char* subject; bool matches; };
    // In the astral case the class has to take both units of the guitar: if it took one, \S would
    // take the other and $ would fail before the é. The last case fails because a space and é are
    // both non-word characters, so no boundary lies between them.
    const Case cases[] = {
        {R"(^\s+$)", "\xC2\xA0\xE2\x80\x83\xEF\xBB\xBF", true},   // NBSP, em space, BOM
        {R"(^\s$)", "\xC2\x85", false},                           // NEL is not ECMAScript space
        {R"(^[\s,]+$)", " ,\xE3\x80\x80", true},
        {R"(^\S+$)", "perché", true},
        {R"(^[\S]+$)", "a\xC2\xA0", false},
        {R"(^[\S]\S$)", "🎸é", true},                             // the complement reaches the astral planes
        {R"(^\d+$)", "١٢", false},                                // \d is ASCII only
        {R"(^\w+$)", "é", false},                                 // \w is ASCII only
        {R"(\bé)", " é", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).test(std::string_view(c.subject)), c.matches) << c.pattern << " on " << c.subject;
    }
}

TEST(Regex, DollarMatchesOnlyAtTheEndUnlessMultiLine) {
    // $ must not match before a final line feed, as it does by default in Perl-style engines.
    EXPECT_FALSE(Regex("a$").test(std::string_view("a\n")));
    EXPECT_TRUE(Regex("a$", RegexOption::multiLine).test(std::string_view("a\nb")));
    EXPECT_FALSE(Regex("a.b").test(std::string_view("a\nb")));
    EXPECT_TRUE(Regex("a.b", RegexOption::dotAll).test(std::string_view("a\nb")));
    EXPECT_TRUE(Regex("ÉTÉ", RegexOption::caseInsensitive).test(std::string_view("été")));
}

TEST(Regex, PositionsCountUtf16Units) {
    const std::u16string s = toUtf16("🎸 [Am]la");
    // The guitar fills units 0 and 1 and the space unit 2, so the bracket is at 3; counting bytes
    // would give 5 and code points 2.
    auto m = Regex(R"(\[(\w+)\])").search(s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 3u);
    EXPECT_EQ(m->str(1), "Am");
    EXPECT_FALSE(m->group(2));
}

TEST(Regex, ReplaceAndSplitBehaveLikeJavaScript) {
    EXPECT_EQ(Regex(R"((\w)(\d))").replaceAll(std::string_view("a1 b2"), std::string_view("$2$1$$")), "1a$ 2b$");
    const Regex comma(R"(\s*,\s*)");
    const auto parts = comma.split(u"a , b,c");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2], u"c");
    // x* matches nothing at 0, 1 and 2, so a dash goes in at each place; the scan has to step on
    // after an empty match or it would never end.
    EXPECT_EQ(Regex("x*").replaceAll(std::string_view("ab"), std::string_view("-")), "-a-b-");
    EXPECT_EQ(Regex("(?<n>\\d+)").search(u"ab12")->namedStr("n"), "12");
}

TEST(Regex, CatastrophicBacktrackingCountsAsNoMatch) {
    const Regex evil("^(a+)+$");
    // Forty letters can be split among the repeated groups in 2^39 ways, and the final ! makes
    // them fail, so the engine has to give up and report false.
    const std::u16string subject = std::u16string(40, u'a') + u"!";
    EXPECT_FALSE(evil.test(subject));
}

TEST(Regex, BadPatternThrows) { EXPECT_THROW(Regex("(a"), RegexError); }

TEST(Regex, DotRefusesOnlyEcmaScriptLineTerminators) {
    struct Case { const char* subject; bool matches; };
    const Case cases[] = {
        {"\v", true}, {"\f", true}, {"\xC2\x85", true}, {"🎸", true},
        {"\n", false}, {"\r", false}, {"\xE2\x80\xA8", false}, {"\xE2\x80\xA9", false},
    };
    const Regex dot("^.$");
    const Regex dotAll("^.$", RegexOption::dotAll);
    for (const auto& c : cases) {
        EXPECT_EQ(dot.test(std::string_view(c.subject)), c.matches) << c.subject;
        EXPECT_TRUE(dotAll.test(std::string_view(c.subject))) << c.subject;
    }
    // Escaped dots and dots in classes stay literal.
    EXPECT_FALSE(Regex(R"(^\.$)").test(std::string_view("a")));
    EXPECT_FALSE(Regex(R"(^[.]$)").test(std::string_view("a")));
    EXPECT_TRUE(Regex(R"(^a.*?b$)").test(std::string_view("a\v\fb")));
}

TEST(Regex, FullMatchNeedsTheWholeSubject) {
    struct Case { const char* pattern; const char16_t* subject; bool matches; };
    const Case cases[] = {
        {"a|ab", u"ab", true},      // the shorter first alternative must give way
        {"a|ab", u"abc", false},
        {"(a+)(b?)", u"aab", true},
        {"a*", u"", true},          // an empty subject
        {"a", u"", false},
        {"b", u"ab", false},        // anchored at the start, not searched
        {"a\\b", u"a", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).fullMatch(c.subject), c.matches) << c.pattern << " on " << toUtf8(c.subject);
    }
}

// A match keeps a view of its subject: a temporary subject would die before
// the match is read, so such a call must not build, while every lasting
// subject still does.
template <typename S>
concept Searchable = requires(const Regex& r, S&& s) {
    r.search(std::forward<S>(s));
    r.matchAt(std::forward<S>(s));
    r.all(std::forward<S>(s));
};
// True when even one of the three calls builds. Its negation therefore proves that all three
// refuse the type, where !Searchable would already hold if a single one did.
template <typename S>
concept SearchableAny = requires(const Regex& r, S&& s) { r.search(std::forward<S>(s)); } ||
                        requires(const Regex& r, S&& s) { r.matchAt(std::forward<S>(s)); } ||
                        requires(const Regex& r, S&& s) { r.all(std::forward<S>(s)); };
static_assert(!SearchableAny<std::u16string>);
static_assert(Searchable<std::u16string&>);
static_assert(Searchable<const std::u16string&>);
static_assert(Searchable<std::u16string_view>);
// A literal such as u"abc" is an array of 4 with its terminator and lasts as long as the program.
static_assert(Searchable<const char16_t (&)[4]>);

TEST(Regex, MatchReadsANamedSubjectAfterTheSearch) {
    static const Regex kLive("^/s/([^/]+)/live$");
    const std::u16string path = toUtf16("/s/ab\xC3\xA9/live");
    auto match = kLive.search(path);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->str(1), "ab\xC3\xA9");
}

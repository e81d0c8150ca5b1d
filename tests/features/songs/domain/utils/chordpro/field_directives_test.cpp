#include "features/songs/domain/utils/chordpro/field_directives.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(ParseDirectiveLine, ReadsOneDirectiveAloneOnItsLine) {
    struct Case { const char* line; const char* key; const char* value; };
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

/*
 * Checks listening cues, each a line number, a time in milliseconds and a short text, and their
 * compact JSON storage. The constructor limits the text length, fromJson is strict and throws on a
 * malformed object, and decodeList is forgiving: it drops bad entries, sorts the rest by time and
 * gives an empty list for text it cannot use.
 */
#include "features/songs/domain/models/listen_cue.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/text/text.hpp"

namespace bramet {
namespace {

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The limit is 40 UTF-16 units, not bytes, and leading blanks count towards it.
TEST(ListenCueTest, TextIsCutNotTrimmed) {
    EXPECT_EQ(ListenCue(0, 0, repeat("a", 41)).text(), repeat("a", 40));
    EXPECT_EQ(ListenCue(0, 0, "  two blanks").text(), "  two blanks");
    // 39 units then a surrogate pair: the pair would straddle the cut.
    const std::string emoji = "\xF0\x9F\x8E\xB8";  // U+1F3B8
    // The emoji takes two UTF-16 units, so 39 + 2 = 41 is over the limit and the whole character
    // goes, leaving 39 units. With 38 before it, 38 + 2 = 40 fits exactly and only the "b" is cut.
    EXPECT_EQ(ListenCue(0, 0, repeat("a", 39) + emoji).text(), repeat("a", 39));
    EXPECT_EQ(ListenCue(0, 0, repeat("a", 38) + emoji + "b").text(), repeat("a", 38) + emoji);
}

TEST(ListenCueTest, ValueOperations) {
    EXPECT_EQ(ListenCue(3, 1500, "Hello").toString(), "ListenCue(line: 3, ms: 1500, text: Hello)");
    EXPECT_EQ(ListenCue(3, 1500, "Hello"), ListenCue(3, 1500, "Hello"));
    EXPECT_NE(ListenCue(3, 1500, "Hello"), ListenCue(3, 1501, "Hello"));
    EXPECT_EQ(ListenCue(3, 1500, "Hello").hash(), ListenCue(3, 1500, "Hello").hash());
}

TEST(ListenCueTest, EncodeListIsCompactAndOrdered) {
    EXPECT_EQ(ListenCue::encodeList({}), "[]");
    // Encoding keeps the order it is given, with 1000 ahead of 5; sorting happens in decodeList.
    EXPECT_EQ(ListenCue::encodeList({ListenCue(2, 1000, "Già \"qui\""), ListenCue(0, 5, "")}),
              R"([{"l":2,"ms":1000,"x":"Già \"qui\""},{"l":0,"ms":5,"x":""}])");
}

TEST(ListenCueTest, RoundTrip) {
    // The times already ascend, and the two cues at 1000 keep their order, so the sort in
    // decodeList leaves this list as it is.
    const std::vector<ListenCue> cues{ListenCue(0, 0, "Intro"), ListenCue(4, 1000, "Strofa ✓"),
                                      ListenCue(9, 1000, "Rit.")};
    EXPECT_EQ(ListenCue::decodeList(ListenCue::encodeList(cues)), cues);
    EXPECT_EQ(ListenCue::fromJson(cues[1].toJson()), cues[1]);
}

TEST(ListenCueTest, FromJsonRejectsMalformed) {
    const char* bad[] = {
        R"({"l":1,"ms":2})",           R"({"l":"1","ms":2,"x":"a"})", R"({"l":1.5,"ms":2,"x":"a"})",
        R"({"l":1,"ms":2.0,"x":"a"})", R"({"l":1,"ms":2,"x":3})",     R"({"ms":2,"x":"a"})",
        R"({"l":1,"ms":1e30,"x":"a"})", R"({"l":1,"ms":18446744073709551615,"x":"a"})",
        R"({"l":4294967296,"ms":1,"x":"a"})", R"([1,2,3])",
    };
    for (const char* text : bad) {
        try {
            ListenCue::fromJson(nlohmann::json::parse(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const ListenCueFormatError& e) {
            EXPECT_STREQ(e.what(), "Punto di ascolto malformato") << text;
        }
    }
    EXPECT_EQ(ListenCue::fromJson(nlohmann::json::parse(R"({"x":"a","ms":2,"l":1,"extra":true})")),
              ListenCue(1, 2, "a"));
}

TEST(ListenCueTest, DecodeListDropsBadParts) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<ListenCue> expected;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"not json", "[{", {}},
        {"object, not array", R"({"l":1,"ms":2,"x":"a"})", {}},
        {"json null", "null", {}},
        {"negative line and missing x dropped",
         R"([{"l":-1,"ms":5,"x":"a"},{"l":1,"ms":6},{"l":2,"ms":7,"x":"ok","more":1}])",
         {ListenCue(2, 7, "ok")}},
        {"negative time dropped", R"([{"l":1,"ms":-1,"x":"a"}])", {}},
        {"non-objects skipped", R"([1,"a",null,[],{"l":0,"ms":0,"x":""}])", {ListenCue(0, 0, "")}},
        {"fraction dropped", R"([{"l":1,"ms":2.5,"x":"a"},{"l":1,"ms":3,"x":"b"}])", {ListenCue(1, 3, "b")}},
        {"sorted by time, ties keep order",
         R"([{"l":1,"ms":3000,"x":"c"},{"l":7,"ms":1000,"x":"a"},{"l":2,"ms":1000,"x":"b"}])",
         {ListenCue(7, 1000, "a"), ListenCue(2, 1000, "b"), ListenCue(1, 3000, "c")}},
        {"long stored text is cut", R"([{"l":1,"ms":1,"x":"0123456789012345678901234567890123456789XYZ"}])",
         {ListenCue(1, 1, "0123456789012345678901234567890123456789")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListenCue::decodeList(c.stored), c.expected) << c.name;
    }
}

TEST(ListenCueTest, DeepNestingDoesNotCrash) {
    // Code that recursed once per bracket could run out of stack at this depth. Whether or not the
    // text parses, the outer array holds no object, so the result is empty.
    const std::string deep = repeat("[", 100000) + repeat("]", 100000);
    EXPECT_TRUE(ListenCue::decodeList(deep).empty());
}

}  // namespace
}  // namespace bramet

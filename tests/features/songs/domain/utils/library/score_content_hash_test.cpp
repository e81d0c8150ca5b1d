#include "features/songs/domain/utils/library/score_content_hash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace bramet {
namespace {

constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(ScoreContentHashTest, NormalizeBody) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"A  \r\nB\r\n\r\n\r\n\r\nC\n", "A\nB\n\nC"},
        {"A\rB\r\rC", "A\nB\n\nC"},
        {"A \t\n  \nB", "A\n\nB"},   // a line of blanks becomes empty, then the run shrinks
        {"  A\n\tB  ", "A\n\tB"},    // leading blanks of inner lines stay
        {"A\n\nB", "A\n\nB"},        // two line breaks stay two
        {"\n\n  \n", ""},
        {"\xE3\x80\x80" "A \n\xC2\xA0", "A"},  // white space beyond ASCII at the ends goes too
        {"A\xC2\xA0\nB", "A\xC2\xA0\nB"},   // only blanks and tabs are cut before a break
        {"A\r\n\r\n\r\nB\r", "A\n\nB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScoreContentHash::normalizeBody(c.text), c.expected) << c.text;
    }
}

TEST(ScoreContentHashTest, LayoutVariantsHashAlike) {
    const std::string digest = ScoreContentHash::ofText("A\nB\n\nC");
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(ScoreContentHash::ofText("A  \r\nB\r\n\r\n\r\n\r\nC\n"), digest);
    EXPECT_EQ(ScoreContentHash::ofText("\n A\t\rB\n\n\n\nC \n\n"), digest);

    EXPECT_NE(ScoreContentHash::ofText("A\nB\nC"), digest);        // one break fewer
    EXPECT_NE(ScoreContentHash::ofText("A\n B\n\nC"), digest);     // indentation counts
    EXPECT_NE(ScoreContentHash::ofText("a\nB\n\nC"), digest);      // case counts
}

TEST(ScoreContentHashTest, KnownDigests) {
    EXPECT_EQ(ScoreContentHash::ofText(""), kEmptyDigest);
    EXPECT_EQ(ScoreContentHash::ofText(" \r\n\t"), kEmptyDigest);
    EXPECT_EQ(ScoreContentHash::ofBytes(std::string_view("")), kEmptyDigest);
    EXPECT_EQ(ScoreContentHash::ofBytes(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Bytes are hashed as they are: no normalising.
    const std::array<std::uint8_t, 4> bytes{'a', 'b', 'c', '\n'};
    EXPECT_NE(ScoreContentHash::ofBytes(bytes), ScoreContentHash::ofText("abc\n"));
    EXPECT_EQ(ScoreContentHash::ofText("abc\n"), ScoreContentHash::ofBytes(std::string_view("abc")));
}

}  // namespace
}  // namespace bramet

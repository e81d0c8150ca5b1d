#include "core/text/text_offsets.hpp"

#include <gtest/gtest.h>

namespace bramet::text {
namespace {

// "é" is one unit in two bytes, the guitar two units in four bytes, "歌"
// one unit in three bytes, and "e" + U+0301 two units in three bytes.
TEST(TextOffsets, UnitsToBytesAndBack) {
    struct Case {
        const char* text;
        std::size_t units;
        std::size_t bytes;     // of `units`
        std::size_t backUnits; // of `bytes`
    };
    const Case cases[] = {
        {"caf\xC3\xA9s", 3, 3, 3},
        {"caf\xC3\xA9s", 4, 5, 4},
        {"e\xCC\x81x", 1, 1, 1},
        {"e\xCC\x81x", 2, 3, 2},
        {"a\xF0\x9F\x8E\xB8" "b", 1, 1, 1},
        {"a\xF0\x9F\x8E\xB8" "b", 2, 1, 1},  // inside the pair: its start
        {"a\xF0\x9F\x8E\xB8" "b", 3, 5, 3},
        {"\xE6\xAD\x8C\xE8\xAF\x8D", 1, 3, 1},
        {"\xE6\xAD\x8C\xE8\xAF\x8D", 9, 6, 2},  // past the end: the end
        {"", 4, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8OffsetOfUtf16(c.text, c.units), c.bytes) << c.text << " @" << c.units;
        EXPECT_EQ(utf16OffsetOfUtf8(c.text, c.bytes), c.backUnits) << c.text << " @" << c.bytes;
    }
}

TEST(TextOffsets, ByteInsideACharacterCountsAsItsStart) {
    const std::string s = "a\xF0\x9F\x8E\xB8\xC3\xA9";  // a, guitar, é
    struct Case { std::size_t bytes; std::size_t units; };
    for (const Case c : {Case{2, 1}, Case{4, 1}, Case{5, 3}, Case{6, 3}, Case{7, 4}, Case{99, 4}}) {
        EXPECT_EQ(utf16OffsetOfUtf8(s, c.bytes), c.units) << c.bytes;
    }
}

}  // namespace
}  // namespace bramet::text

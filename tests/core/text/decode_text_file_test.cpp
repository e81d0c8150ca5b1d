/*
 * Feeds raw bytes to decodeTextFile and compares the UTF-8 it returns, covering valid UTF-8, a
 * single-byte fallback when the bytes are not valid, and UTF-16 announced by its byte order mark.
 */
#include "core/text/decode_text_file.hpp"

#include <gtest/gtest.h>

namespace bramet::text {
namespace {

TEST(DecodeTextFile, Cases) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Inputs with zero bytes pass an explicit length, or the string would end at the first zero.
    // The literal before "b" is split because \x9D would otherwise take the b as another hex
    // digit. In the truncated row, E2 and 82 are each decoded alone.
    const Case cases[] = {
        {"plain utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"latin-1 fallback", "caf\xE9", "caf\xC3\xA9"},
        {"windows-1252 quotes", "\x93Hi\x94", "\xE2\x80\x9CHi\xE2\x80\x9D"},
        {"undefined bytes removed", std::string("a\x81\x8D\x8F\x90\x9D" "b\xE9"), "ab\xC3\xA9"},
        {"bom dropped", "\xEF\xBB\xBFx", "x"},
        {"only one bom dropped", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"c1 in valid utf-8 repaired", "\xC2\x80 5", "\xE2\x82\xAC 5"},
        {"overlong is not utf-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate is not utf-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"truncated sequence", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"},
        {"empty", "", ""},
        {"utf-16 little-endian with its mark", std::string("\xFF\xFE{\0t\0:\0 \0\xE9\0\x3C\xD8\xB5\xDF}\0", 18),
         "{t: \xC3\xA9\xF0\x9F\x8E\xB5}"},
        {"utf-16 big-endian with its mark", std::string("\xFE\xFF\0a\x20\xAC", 6), "a\xE2\x82\xAC"},
        {"utf-16 with an odd last byte", std::string("\xFF\xFEx\0y", 5), "x\xEF\xBF\xBD"},
        {"utf-16 mark alone", "\xFF\xFE", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTextFile(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace bramet::text

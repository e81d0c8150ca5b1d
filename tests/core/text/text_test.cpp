/*
 * Checks the text helpers: conversion between UTF-8 and UTF-16, cutting, trimming, casing,
 * splitting and offsets. One rule ties the conversions and lengths together: broken input turns
 * into U+FFFD instead of failing, and utf16Length has to count exactly the units toUtf16 would
 * write. Cuts and offsets treat a surrogate pair as one character, and offsets past the end stop
 * at the end.
 */
#include "core/text/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bramet::text;

TEST(Text, Utf16RoundTripKeepsAccentsAndAstralCharacters) {
    const std::string s = "perché 🎸 canción";
    const std::u16string u = toUtf16(s);
    EXPECT_EQ(u.size(), utf16Length(s));
    EXPECT_EQ(utf16Length("🎸"), 2u);
    EXPECT_EQ(toUtf8(u), s);
}

TEST(Text, InvalidBytesBecomeReplacementCharacters) {
    // The literal is in two parts because a hex escape would otherwise take the b as one more
    // digit.
    EXPECT_EQ(toUtf8(toUtf16("a\xff" "b")), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(toUtf8(std::u16string(u"a\xD800" u"b")), "a\xEF\xBF\xBD" "b");
}

// Each conversion writes its text in place: the code units and bytes must
// come out exactly, wherever the first non-ASCII character falls and however
// many units each byte gives (invalid bytes one each, astral characters two).
TEST(Text, ConversionsGiveExactUnitsWhereverTheFirstNonAsciiCharacterFalls) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // A sequence cut short gives one U+FFFD for each byte left, so E2 82 at the end becomes two.
    const std::vector<Case> cases = {
        {"", u""},
        {"plain ascii only", u"plain ascii only"},
        {"\xC3\xA9", u"\u00E9"},
        {"abc\xC3\xA9", u"abc\u00E9"},
        {"abcdefgh\xE2\x82\xAC!", u"abcdefgh\u20AC!"},
        {"\xF0\x9F\x8E\xB8\xF0\x9F\x8E\xB8", u"\U0001F3B8\U0001F3B8"},
        {"x\xFF\xFE\xFD", u"x\uFFFD\uFFFD\uFFFD"},
        {"ends in a cut \xE2\x82", u"ends in a cut \uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf16(c.utf8), c.utf16) << c.utf8;
        // Invalid bytes come back as U+FFFD, everything else as written.
        EXPECT_EQ(toUtf8(toUtf16(c.utf8)), toUtf8(c.utf16)) << c.utf8;
    }
    EXPECT_EQ(toUtf8(u"long ascii run then \u00E9"), "long ascii run then \xC3\xA9");
    EXPECT_EQ(toUtf8(u"ab\xDC00"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8(u"ab\U0001F3B8"), "ab\xF0\x9F\x8E\xB8");
}

TEST(Text, CutNeverSplitsASurrogatePair) {
    struct Case { std::string in; std::size_t units; std::string out; };
    // The guitar takes units 2 and 3, so a cut at 3 falls inside it and goes back to 2, while a
    // cut at 4 keeps it whole.
    const Case cases[] = {
        {"ab🎸cd", 3, "ab"},
        {"ab🎸cd", 4, "ab🎸"},
        {"abc", 10, "abc"},
        {"é", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutUtf16(c.in, c.units), c.out) << c.in << " " << c.units;
        EXPECT_EQ(toUtf8(cutUtf16(std::u16string_view(toUtf16(c.in)), c.units)), c.out);
    }
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceAndByteOrderMark) {
    EXPECT_EQ(trim("\xEF\xBB\xBF \t x y \xC2\xA0\xE3\x80\x80"), "x y");
    EXPECT_EQ(trimLeft("  a "), "a ");
    EXPECT_EQ(trimRight("  a "), "  a");
    // The view form keeps the text where it is; ASCII controls outside the
    // tab-to-return run and broken bytes are not white space.
    const std::string_view held = "b\x1F\t\r \xE2\x80\x89\xC2\xA0\x0B";
    EXPECT_EQ(trimRightView(held), "b\x1F");
    // The same data pointer shows that the result is a view into the caller's text, so it is valid
    // only as long as that text.
    EXPECT_EQ(trimRightView(held).data(), held.data());
    EXPECT_EQ(trimRightView("x\xE2\x80 \n"), "x\xE2\x80");
    // A lone 85 byte is not U+0085, whose UTF-8 form is C2 85, so it stops the trimming and the
    // space and mark before it stay.
    EXPECT_EQ(trimRightView(" \xEF\xBB\xBF\x85"), " \xEF\xBB\xBF\x85");
    EXPECT_EQ(trimRightView("\xE2\x80\xA8 "), "");
    EXPECT_TRUE(isBlank("\xE2\x80\xA8 \n"));
    EXPECT_FALSE(isBlank(" \xE2\x80\x8B"));  // zero-width space is not white space
}

TEST(Text, LowerCasingIsLocaleIndependent) {
    EXPECT_EQ(toLower("ÀÉÎ IJ"), "àéî ij");
    // Upper-casing can lengthen a text: ß becomes two letters.
    EXPECT_EQ(toUpper("straße"), "STRASSE");
}

TEST(Text, AsciiLowerLeavesNonAsciiLettersAlone) {
    // @ and [ stand just before A and just after Z, so a range too wide by one would change them.
    EXPECT_EQ(asciiLower("AbZ@[` ÀÉ straße"), "abz@[` ÀÉ straße");
    EXPECT_EQ(asciiLower(""), "");
}

TEST(Text, SplitLinesAtLineFeedOnly) {
    // A final line feed opens one more, empty line, and an empty text still has one line.
    EXPECT_EQ(splitLines("a\r\nb\n"), (std::vector<std::string>{"a\r", "b", ""}));
    EXPECT_EQ(splitLines(""), (std::vector<std::string>{""}));
    EXPECT_EQ(split("a, b,", ","), (std::vector<std::string>{"a", " b", ""}));
}

TEST(Text, Utf16LengthCountsInvalidBytesAsTheirReplacement) {
    const std::string cases[] = {"a\xff" "b", "\xE2\x82", "\xF0\x9F\x8E", "\xC0\x80", "\xED\xA0\x80", "ok🎸"};
    for (const auto& s : cases) EXPECT_EQ(utf16Length(s), toUtf16(s).size()) << s;
}

TEST(Text, EcmaScriptSpaceLeavesOutNextLine) {
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u00A0', U'\u1680', U'\u2000', U'\u200A',
                       U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000', U'\uFEFF'}) {
        EXPECT_TRUE(isEcmaScriptSpace(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\u0085', U'\u200B', U'\u180E', U'a', U'\U0001F3B8'}) {
        EXPECT_FALSE(isEcmaScriptSpace(c)) << static_cast<unsigned>(c);
    }
    // U+0085 is where the two white space checks differ, so one cannot stand in for the other.
    EXPECT_TRUE(isWhiteSpace(U'\u0085'));
}

namespace bramet::text {
namespace {

TEST(Text, Utf16AndCodePointOffsets) {
    const std::u16string s = toUtf16("a\xF0\x9F\x8E\xB8" "b");  // a, a guitar (two units), b
    struct Case { std::size_t units; std::size_t points; };
    // The last pair lies past the end: 9 units stop at 3 points, and 3 points lead back to unit 4,
    // hence the minimum below.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{9, 3}}) {
        EXPECT_EQ(utf16ToCodePointOffset(s, c.units), c.points) << c.units;
        EXPECT_EQ(codePointToUtf16Offset(s, c.points), std::min<std::size_t>(c.units, 4)) << c.points;
    }
    // Inside the pair the pair counts as passed.
    EXPECT_EQ(utf16ToCodePointOffset(s, 2), 2u);
    EXPECT_EQ(codePointToUtf16Offset(s, 7), 4u);
}

}  // namespace
}  // namespace bramet::text

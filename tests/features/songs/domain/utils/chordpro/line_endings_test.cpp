/*
 * Checks the clean-up of line breaks in two forms: normalizeLineEndings turns each kind of break
 * into LF, and singleLine folds a text into one line.
 */
#include "features/songs/domain/utils/chordpro/line_endings.hpp"

#include <gtest/gtest.h>

#include "core/text/text.hpp"

namespace bramet {
namespace {

TEST(LineEndings, Normalize) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // CR LF counts as one break but a lone CR as another, so CR CR LF gives two. Separators that
    // share their first two bytes with other characters must be told apart by the third.
    const Case cases[] = {
        {"every break kind", "a\r\nb\rc\xE2\x80\xA8" "d\xE2\x80\xA9" "e\n", "a\nb\nc\nd\ne\n"},
        {"CR CR LF", "a\r\r\nb", "a\n\nb"},
        {"trailing CR", "a\r", "a\n"},
        {"leading byte-order mark goes, one only", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"inner byte-order mark stays", "a\xEF\xBB\xBF" "b\r\n", "a\xEF\xBB\xBF" "b\n"},
        {"nothing to change", "a\nb é 🎸", "a\nb é 🎸"},
        {"other E2 80 characters stay", "a\xE2\x80\xA6\r", "a\xE2\x80\xA6\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeLineEndings(c.in), c.out) << c.name;
        // The UTF-16 overload must give the same result as the UTF-8 one, so both run over one
        // table.
        EXPECT_EQ(normalizeLineEndings(std::u16string_view(text::toUtf16(c.in))), text::toUtf16(c.out)) << c.name;
    }
}

TEST(LineEndings, SingleLine) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The raw string holds a backslash and the letter n, not a real break; both forms become a
    // blank. Runs of blanks and breaks shrink to one, and a backslash before another letter stays.
    const Case cases[] = {
        {R"(Line one\nLine two)", "Line one Line two"},
        {"Line one\nLine two", "Line one Line two"},
        {"  a \\n\\n\t b \r\n", "a b"},
        {"a\xC2\xA0\xE3\x80\x80" "b", "a b"},
        {"\xC2\x85" "a\xC2\x85", "a"},        // U+0085 is trimmed but does not join blanks
        {"x\xC2\x85y", "x\xC2\x85y"},
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(singleLine(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace bramet

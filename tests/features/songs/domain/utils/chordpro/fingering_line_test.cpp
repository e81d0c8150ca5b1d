/*
 * Checks the recognition of a line that gives a chord in brackets followed by its frets, and of
 * the fret text alone. The parser splits such a line into indent, name, gap, optional dash and
 * frets; the pattern only says whether a text looks like frets.
 */
#include "features/songs/domain/utils/chordpro/fingering_line.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(FingeringLine, Parse) {
    struct Case {
        const char* line;
        std::optional<FingeringLineParts> parts;
    };
    // Digits alone are ambiguous after a name that is no chord, so [Intro] 1234 is refused, while
    // the dash in [Intro] - 1234 lets it through. The name loses its inner blanks and the frets
    // their trailing ones. Other words after the frets refuse the whole line.
    const Case cases[] = {
        {"[Am] x02210", FingeringLineParts{"", "Am", " ", std::nullopt, "x02210"}},
        {"  [E] - 022100", FingeringLineParts{"  ", "E", " ", "- ", "022100"}},
        {"[C] 032010", FingeringLineParts{"", "C", " ", std::nullopt, "032010"}},
        {"[Intro] - 1234", FingeringLineParts{"", "Intro", " ", "- ", "1234"}},
        {"[C] 0 3 2 0 1 0", FingeringLineParts{"", "C", " ", std::nullopt, "0 3 2 0 1 0"}},
        {"[ D ]xxO232  ", FingeringLineParts{"", "D", "", std::nullopt, "xxO232"}},
        {"[F]1-3-3-2-1-1", FingeringLineParts{"", "F", "", std::nullopt, "1-3-3-2-1-1"}},
        {"[Intro] 1234", std::nullopt},
        {"[Coda] 2024", std::nullopt},
        {"[C] 0 3 2 0 1 0 0 3 2 0 1 0", std::nullopt},  // longer than 20
        {"[C*] x32010", std::nullopt},
        {"[C] x32010 let ring", std::nullopt},
        {"[C]x3", std::nullopt},
        {"x32010", std::nullopt},
        {"[]x32010", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFingeringLine(std::string_view(c.line)), c.parts) << c.line;
}

TEST(FingeringLine, FretsAnnotationPattern) {
    struct Case {
        const char* text;
        bool matches;
    };
    // x02 is too short, yet X-O-2 passes with as many frets, because it is five characters long. A
    // separator cannot come first.
    const Case cases[] = {
        {"x02210", true}, {"0 3 2 0 1 0", true}, {"X-O-2", true}, {"1234", true},
        {" x02210", false},  // callers trim first
        {"x02", false},   {"Am x02", false}, {"-022", false}, {"x0221a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fretsAnnotationPattern().test(std::string_view(c.text)), c.matches) << c.text;
    }
}

}  // namespace
}  // namespace bramet

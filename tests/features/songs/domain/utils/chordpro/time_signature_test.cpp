/*
 * Checks the validation of time signatures and their split into metronome beats.
 */
#include "features/songs/domain/utils/chordpro/time_signature.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(TimeSignature, Normalize) {
    struct Case {
        std::optional<std::string_view> in;
        std::optional<std::string> out;
    };
    // Each number has one or two digits, and leading zeros are dropped, so 04/04 becomes 4/4. The
    // upper number runs from 1 to 32; lower numbers such as 5, 0 and 64 are refused.
    const Case cases[] = {
        {"3/4", "3/4"},       {" 6 / 8 ", "6/8"},    {"04/04", "4/4"},     {"32/32", "32/32"},
        {"1/1", "1/1"},       {"7/5", std::nullopt}, {"0/4", std::nullopt}, {"33/4", std::nullopt},
        {"3/64", std::nullopt}, {"3:4", std::nullopt}, {"3/0", std::nullopt}, {"003/4", std::nullopt},
        {"", std::nullopt},   {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeTimeSignature(c.in), c.out) << (c.in ? std::string(*c.in) : "none");
    }
}

TEST(TimeSignature, MetronomeBeats) {
    using Beats = std::vector<double>;
    struct Case {
        const char* in;
        std::optional<Beats> beats;
    };
    // Each entry is the length of one beat relative to a normal one. 6/8 groups its eighths in
    // threes, giving 6 / 3 = 2 equal beats. 7/8 is counted 2 + 2 + 3, so its last beat is 3 / 2 =
    // 1.5 long. A valid signature can still have no beats, as 13/8 shows.
    const Case cases[] = {
        {"4/4", Beats(4, 1.0)},
        {"3/8", Beats(3, 1.0)},
        {"6/8", Beats(2, 1.0)},
        {"9/8", Beats(3, 1.0)},
        {"12/8", Beats(4, 1.0)},
        {"15/8", Beats(5, 1.0)},
        {"5/8", Beats{1.0, 1.5}},
        {"7/8", Beats{1.0, 1.0, 1.5}},
        {"8/8", Beats(4, 1.0)},
        {"11/8", Beats{1.0, 1.0, 1.0, 1.0, 1.5}},
        {"13/8", std::nullopt},
        {"13/16", std::nullopt},
        {"12/16", Beats(12, 1.0)},
        {"7/4", Beats(7, 1.0)},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(metronomeBeatsOf(c.in), c.beats) << c.in;
    EXPECT_EQ(metronomeBeatsOf(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace bramet

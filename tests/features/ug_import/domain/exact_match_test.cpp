#include "features/ug_import/domain/utils/exact_match.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

std::vector<UGGroupedResult> groups(std::string title, std::string artist) {
    return {UGGroupedResult{std::move(title), std::move(artist), {}}};
}

TEST(HasExactMatch, QueryAgainstTitleAndArtist) {
    struct Case { const char* query; const char* title; const char* artist; bool match; };
    const Case cases[] = {
        {"The Beatles Let It Be", "Let It Be", "The Beatles", true},
        {"let it be", "Let It Be", "The Beatles", true},
        {"Let It Be remastered", "Let It Be", "The Beatles", false},  // a word of neither
        {"dont stop me now", "Don't Stop Me Now!", "Queen", true},
        {"perche", "Perché", "Anyone", true},
        {"citta vuota", "Città vuota", "Mina", true},
        {"!!!", "Anything", "Anyone", true},  // no words: anything matches
        {"", "Anything", "Anyone", true},
        {"Queen Let", "Let It Be", "Queen", false},  // a title word missing from the query
        {"the let it be", "Let It Be", "The Band", false},  // fillers do not count as the artist
        {"mina vita", "Vita", "Mina", true},
        {"vita", "!!!", "Mina", false},  // a title without words never matches
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasExactMatch(c.query, groups(c.title, c.artist)), c.match) << c.query << " / " << c.title;
    }
    EXPECT_FALSE(hasExactMatch("vita", {}));
}

}  // namespace
}  // namespace bramet

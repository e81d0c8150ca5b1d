/*
 * Checks the rules behind the tag picker without any widgets: which colour a new tag gets, when a
 * typed name equals an existing tag, what the picker lists for a query, and which tags it hands
 * back. The state holds the chosen ids in order, while the list of tags is passed in on every
 * call. The same state can therefore be asked again after the library has changed.
 */
#include "features/library/presentation/tags/tag_picker_state.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// Ids follow the position, "t0", "t1" and so on, and all names are the same, so only the colours
// can affect the answer.
std::vector<Tag> tagsWithColors(std::vector<int> colors) {
    std::vector<Tag> out;
    for (std::size_t i = 0; i < colors.size(); ++i) out.push_back({"t" + std::to_string(i), "T", colors[i]});
    return out;
}

std::vector<std::string> names(const std::vector<Tag>& tags) {
    std::vector<std::string> out;
    for (const Tag& t : tags) out.push_back(t.name);
    return out;
}

TEST(NextTagColorIndex, TakesTheLeastUsedLowestColour) {
    struct Case {
        const char* name;
        std::vector<int> colors;
        int expected;
    };
    // With colours 0, 0, 1 the first unused index is 2. When all twelve are used once they tie,
    // and the lowest, 0, wins. A stored 12 or -1 is outside the range and adds to no count, so
    // {12, 0} leaves 1 as the first free one.
    const std::vector<Case> cases{
        {"none", {}, 0},
        {"0 0 1", {0, 0, 1}, 2},
        {"all twelve once", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0},
        {"index 12 not counted", {12, 0}, 1},
        {"negative not counted", {-1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextTagColorIndex(tagsWithColors(c.colors)), c.expected);
    }
}

TEST(ExactTagMatch, IgnoresCaseButNotStoredBlanks) {
    const std::vector<Tag> tags{{"1", "Rock", 0}, {"2", "rock", 1}, {"3", " Live", 2}};
    EXPECT_EQ(exactTagMatch("ROCK", tags)->uuid, "1");  // the first in list order
    EXPECT_FALSE(exactTagMatch("live", tags));            // the stored blank stays
    EXPECT_FALSE(exactTagMatch("ro", tags));
}

TEST(TagPickerState, ChosenStayListedOthersFilterAndCreationIsOffered) {
    const std::vector<Tag> tags{{"r", "Rock", 0}, {"l", "Live", 1}, {"p", "Prog rock", 2}, {"s", "Studio", 3}};
    TagPickerState state({"s"});
    struct Case {
        const char* query;
        std::vector<std::string> chosen;
        std::vector<std::string> others;
        bool create;
    };
    // Studio is chosen and stays listed even when the query does not match it. "ro" is part of two
    // names but equal to neither, so creation is offered; "  rock  " equals Rock once trimmed and
    // case is ignored, so it is not.
    const std::vector<Case> cases{
        {"", {"Studio"}, {"Rock", "Live", "Prog rock"}, false},
        {"ro", {"Studio"}, {"Rock", "Prog rock"}, true},
        {"  rock  ", {"Studio"}, {"Rock", "Prog rock"}, false},
        {"jazz", {"Studio"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto view = state.view(tags, c.query);
        EXPECT_EQ(names(view.chosen), c.chosen);
        EXPECT_EQ(names(view.others), c.others);
        EXPECT_EQ(view.offerCreate, c.create);
        EXPECT_FALSE(view.emptyLibrary);
    }
}

TEST(TagPickerState, ANewLibraryShowsOnlyTheInvitationUntilANameIsTyped) {
    TagPickerState state({});
    EXPECT_TRUE(state.view({}, "").emptyLibrary);
    const auto typed = state.view({}, "Live");
    EXPECT_FALSE(typed.emptyLibrary);
    EXPECT_TRUE(typed.offerCreate);
}

TEST(TagPickerState, AppliesInChoiceOrderAndDropsDeletedTags) {
    const std::vector<Tag> tags{{"a", "A", 0}, {"b", "B", 1}};
    TagPickerState unchanged({"b", "a"});
    EXPECT_EQ(unchanged.applied(tags), (std::vector<std::string>{"b", "a"}));
    TagPickerState toggled({"b", "a"});
    // The first toggle takes "b" out and leaves "a"; the second puts it back at the end, which
    // gives "a", "b".
    toggled.toggle("b");
    toggled.toggle("b");
    EXPECT_EQ(toggled.applied(tags), (std::vector<std::string>{"a", "b"}));
    toggled.choose("a");  // already chosen: stays where it is
    EXPECT_EQ(toggled.applied(tags), (std::vector<std::string>{"a", "b"}));
    // "a" is still chosen but is missing from the list passed in, so it is left out of the result.
    EXPECT_EQ(toggled.applied({{"b", "B", 1}}), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace bramet

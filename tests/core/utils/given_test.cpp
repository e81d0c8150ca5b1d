/*
 * Exercises Given, a wrapper that tells a member left out of a change from one set on purpose.
 * Changes holds the wrapped members, and Record::copyWith applies each to the old value to build a
 * new record. The tests compare that new record with the constant base.
 */
#include "core/utils/given.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bramet {
namespace {

struct Changes {
    Given<std::string> title;
    // Two levels are at work here: the outer one says whether a change was given, and the inner
    // optional may itself be none, which clears the field.
    Given<std::optional<std::string>> artist;
    Given<std::vector<std::string>> tags;
};

struct Record {
    std::string title;
    std::optional<std::string> artist;
    std::vector<std::string> tags;

    Record copyWith(const Changes& c) const {
        return {c.title.apply(title), c.artist.apply(artist), c.tags.apply(tags)};
    }
};

const Record base{"Old", "Someone", {"a"}};

TEST(GivenTest, OmittedMemberKeepsOldValue) {
    Record r = base.copyWith({});
    EXPECT_EQ(r.title, "Old");
    EXPECT_EQ(r.artist, "Someone");
    EXPECT_EQ(r.tags, std::vector<std::string>{"a"});
}

TEST(GivenTest, NoneClearsOptionalField) {
    Record r = base.copyWith({.artist = std::nullopt});
    EXPECT_EQ(r.artist, std::nullopt);
    EXPECT_EQ(r.title, "Old");
}

TEST(GivenTest, EmptyOptionalValueClearsOptionalField) {
    std::optional<std::string> none;
    Record r = base.copyWith({.artist = none});
    EXPECT_EQ(r.artist, std::nullopt);
}

TEST(GivenTest, ValueReplacesOptionalField) {
    Record r = base.copyWith({.artist = "Other"});
    EXPECT_EQ(r.artist, "Other");
}

// A required field has no empty state to store, so none can only mean that the old value stays. An
// optional that holds a value still replaces it.
TEST(GivenTest, NoneForRequiredFieldKeepsOldValue) {
    std::optional<std::string> none;
    EXPECT_EQ(base.copyWith({.title = std::nullopt}).title, "Old");
    EXPECT_EQ(base.copyWith({.title = none}).title, "Old");
    EXPECT_EQ(base.copyWith({.title = std::optional<std::string>("New")}).title, "New");
    EXPECT_EQ(base.copyWith({.title = unset}).title, "Old");
}

TEST(GivenTest, EmptyListIsGivenWhenTyped) {
    // The type has to be spelled out: bare braces would make a default Given, which means not
    // given, and the old tags would stay.
    Record r = base.copyWith({.tags = std::vector<std::string>{}});
    EXPECT_TRUE(r.tags.empty());
}

TEST(GivenTest, IsGivenTellsNoneFromNotGiven) {
    Given<std::optional<int>> notGiven;
    Given<std::optional<int>> givenNone = std::nullopt;
    Given<std::optional<int>> givenValue = 3;
    EXPECT_FALSE(notGiven.isGiven());
    EXPECT_TRUE(givenNone.isGiven());
    EXPECT_EQ(givenNone.value(), std::nullopt);
    EXPECT_EQ(givenValue.value(), 3);
}

}  // namespace
}  // namespace bramet

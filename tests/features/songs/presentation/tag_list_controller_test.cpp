/*
 * Follows one tag through creation, update and deletion, with a real repository over the fixture
 * database. Each write is awaited first and its stream emission separately, because the visible
 * list changes through the stream and not through the write's own callback.
 */
#include "features/songs/presentation/tag_list_controller.hpp"

#include <gtest/gtest.h>
#include <sigc++/connection.h>

#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"

namespace bramet {
namespace {

TEST(TagListController, WritesShowOnlyThroughTheStream) {
    test::ScoreLibrary lib;
    SqliteTagRepository repo(*lib.db);
    TagListController tags(repo);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return tags.value().hasData(); }));
    EXPECT_TRUE((*tags.value().value())->empty());

    // Counting starts after the initial empty list, so each write below accounts for exactly one
    // emission.
    int emissions = 0;
    sigc::connection c = tags.state().signalChanged().connect([&](const auto&) { ++emissions; });
    const Tag made = lib.await<Tag>([&](auto d) { tags.createTag("Gospel", 3, d); });
    EXPECT_EQ(made.name, "Gospel");
    EXPECT_EQ(made.colorIndex, 3);
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(made.uuid.size(), 36u);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return emissions == 1; }));
    EXPECT_EQ(**tags.value().value(), std::vector<Tag>{made});

    // The uuid picks the tag to change; name and colour are both replaced.
    lib.await<std::monostate>([&](auto d) { tags.updateTag({made.uuid, "Hymns", 4}, d); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return emissions == 2; }));
    EXPECT_EQ((*tags.value().value())->front().name, "Hymns");

    lib.await<std::monostate>([&](auto d) { tags.deleteTag(made.uuid, d); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return emissions == 3; }));
    EXPECT_TRUE((*tags.value().value())->empty());
    c.disconnect();
}

}  // namespace
}  // namespace bramet

/*
 * Checks how a collection uuid becomes a row id, and which collection counts as current, on a real
 * library file. The one test seeds a live and a deleted collection, then moves the stored choice
 * between them and reads the answer after each step, so its statements depend on their order.
 */
#include "features/songs/data/collection_lookup.hpp"

#include <gtest/gtest.h>

#include "core/data/database_test_support.hpp"

namespace bramet {
namespace {

TEST(CollectionLookup, LiveIdAndCurrentRowFallBackToTheDefault) {
    test::LibraryFile file;
    auto db = file.openMain();
    db->run([](DatabaseSession& s) {
          s.execute("INSERT INTO collections (id, uuid, name, created_at, updated_at) VALUES "
                    "(2, 'c2', 'Two', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
          s.execute("INSERT INTO collections (id, uuid, name, created_at, updated_at, deleted_at) VALUES "
                    "(3, 'c3', 'Gone', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', "
                    "'2025-02-01T00:00:00.000Z')");
      }).get();
    db->run([](DatabaseSession& s) {
          EXPECT_EQ(CollectionLookup::liveCollectionId(s, "c2"), 2);
          EXPECT_EQ(CollectionLookup::liveCollectionId(s, "c3"), std::nullopt);
          EXPECT_EQ(CollectionLookup::liveCollectionId(s, "nope"), std::nullopt);
          // Row 1 is not inserted by this test; the opened library already holds it as the
          // default.
          EXPECT_EQ(CollectionLookup::currentCollectionRow(s).id, 1);

          s.execute("INSERT INTO app_settings (id, updated_at, current_collection_uuid) VALUES (1, "
                    "'2025-01-01T00:00:00.000Z', 'c2') ON CONFLICT(id) DO UPDATE SET "
                    "current_collection_uuid = excluded.current_collection_uuid");
          EXPECT_EQ(CollectionLookup::currentCollectionRow(s).id, 2);
          // c3 has deleted_at set, so choosing it must lead back to row 1.
          s.execute("INSERT INTO app_settings (id, updated_at, current_collection_uuid) VALUES (1, "
                    "'2025-01-01T00:00:00.000Z', 'c3') ON CONFLICT(id) DO UPDATE SET "
                    "current_collection_uuid = excluded.current_collection_uuid");
          EXPECT_EQ(CollectionLookup::currentCollectionRow(s).id, 1);

          // c2 is still live but is not picked instead: without the default row the lookup throws.
          s.execute("DELETE FROM collections WHERE id = 1");
          EXPECT_THROW(CollectionLookup::currentCollectionRow(s), std::runtime_error);
      }).get();
}

}  // namespace
}  // namespace bramet

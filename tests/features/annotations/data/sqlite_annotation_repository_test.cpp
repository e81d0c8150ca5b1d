// The ink of each version in the library file: one row per version, replaced
// on save, removed by an empty save, read back through a watch that follows
// the annotations and the versions.

#include "features/annotations/data/sqlite_annotation_repository.hpp"

#include <gtest/gtest.h>

#include "features/annotations/domain/annotation_codec.hpp"
#include "features/songs/data/score_library_fixture.hpp"

namespace bramet::test {
namespace {

// A score library with an ink repository on the same database, holding one live version, "v1", and
// one marked deleted, "gone". The repository's clock is a lambda that reads `now` at each call, so
// a test changes the time by assigning the member.
struct InkLibrary : ScoreLibrary {
    InkLibrary() : ink(*db, [this] { return now; }) {
        songId = addSong({.uuid = "s1"});
        addVersion(songId, {.uuid = "v1", .type = "pdf", .pdfPath = "/x.pdf"});
        addVersion(songId, {.uuid = "gone", .type = "pdf", .pdfPath = "/y.pdf", .deleted = true});
    }

    // Makes the asynchronous save blocking by pumping the main loop until the callback has run. It
    // also expects success every time, so a save that stores nothing must still report ok.
    void save(const std::string& uuid, StrokeList strokes) {
        bool done = false;
        ink.save(uuid, std::move(strokes), [&](Outcome<std::monostate> outcome) {
            EXPECT_TRUE(outcome.ok());
            done = true;
        });
        ASSERT_TRUE(pumpUntil(nullptr, [&] { return done; }));
    }
    // Reads the table directly, past the repository, and joins the scores so that each row of ink
    // carries its version's uuid. The order by uuid keeps results stable.
    std::vector<ResultRow> stored() {
        return rows(
            "SELECT annotations.strokes AS strokes, annotations.updated_at AS updated_at, scores.uuid AS uuid "
            "FROM annotations JOIN scores ON scores.id = annotations.score_id ORDER BY scores.uuid");
    }

    DateTime now = utcTime(5'000);
    SqliteAnnotationRepository ink;
    std::int64_t songId = 0;
};

StrokeList oneStroke(float x) {
    return {makeStroke(AnnotationTool::pen, 0xFFE53935, 0.004, PdfPageAnchor{0}, {x, 0.5f})};
}

TEST(SqliteAnnotationRepositoryTest, SaveInsertsReplacesAndAnEmptyListDeletes) {
    InkLibrary lib;
    lib.save("v1", oneStroke(0.1f));
    auto rows = lib.stored();
    ASSERT_EQ(rows.size(), 1u);
    // The column must hold exactly the codec's bytes for the list that was saved.
    EXPECT_EQ(std::get<Blob>(rows[0].at("strokes")), AnnotationCodec::encode(oneStroke(0.1f)));

    // The clock moves from 5'000 to 9'000 so that the later check can tell a rewritten updated_at
    // from the one of the first save.
    lib.now = utcTime(9'000);
    lib.save("v1", oneStroke(0.7f));
    rows = lib.stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<Blob>(rows[0].at("strokes")), AnnotationCodec::encode(oneStroke(0.7f)));
    EXPECT_EQ(rows[0].readText("updated_at"), dateTimeToSql(utcTime(9'000)));

    lib.save("v1", {});
    EXPECT_TRUE(lib.stored().empty());
    lib.save("v1", {});  // nothing to delete: still fine
}

TEST(SqliteAnnotationRepositoryTest, SoftDeletedVersionsKeepInkAndUnknownOnesStoreNothing) {
    InkLibrary lib;
    lib.save("gone", oneStroke(0.2f));
    lib.save("nowhere", oneStroke(0.3f));
    const auto rows = lib.stored();
    ASSERT_EQ(rows.size(), 1u);
    // "gone" still has its row in scores, so its ink is stored; "nowhere" has none, so that save
    // succeeds without writing.
    EXPECT_EQ(rows[0].readText("uuid"), "gone");
}

TEST(SqliteAnnotationRepositoryTest, WatchFollowsSavesVersionsAndUnreadableBlobs) {
    InkLibrary lib;
    std::vector<StrokeList> seen;
    auto sub = lib.ink.watch("v1", [&](Outcome<StrokeList> outcome) { seen.push_back(outcome.value()); });
    // The watch first emits the present state, here an empty list, before anything is saved.
    // Waiting for it keeps that emission apart from the one the save causes.
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.back().empty());

    lib.save("v1", oneStroke(0.4f));
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return seen.size() == 2; }));
    ASSERT_EQ(seen.back().size(), 1u);
    // Points are a flat list of x and y, so index 0 is the x given to oneStroke. It can be
    // compared exactly because it stays a 32-bit float throughout.
    EXPECT_EQ(seen.back()[0]->points[0], 0.4f);

    // A blob that is not ours reads as no ink, not as an error; the row stays.
    lib.execute("UPDATE annotations SET strokes = x'00010203040506070809'");
    // The count is a lower bound, as the test does not fix how many emissions one change causes;
    // from here on the waits look at the latest content instead.
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return seen.size() >= 3; }));
    EXPECT_TRUE(seen.back().empty());
    EXPECT_EQ(lib.stored().size(), 1u);

    lib.save("v1", oneStroke(0.6f));
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return !seen.back().empty(); }));
    lib.save("v1", {});
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return seen.back().empty(); }));
}

TEST(SqliteAnnotationRepositoryTest, WatchOfAMissingVersionEmitsAgainWhenVersionsChange) {
    InkLibrary lib;
    std::vector<StrokeList> seen;
    auto sub = lib.ink.watch("later", [&](Outcome<StrokeList> outcome) { seen.push_back(outcome.value()); });
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return seen.size() == 1; }));
    lib.addVersion(lib.songId, {.uuid = "later"});
    ASSERT_TRUE(pumpUntil(nullptr, [&] { return seen.size() >= 2; }));
    // The new version has no ink, so the content is empty both times: the second emission can only
    // come from the change to the versions.
    EXPECT_TRUE(seen.back().empty());
}

TEST(SqliteAnnotationRepositoryTest, DeletingTheVersionRowTakesItsInk) {
    InkLibrary lib;
    lib.save("v1", oneStroke(0.5f));
    lib.execute("DELETE FROM scores WHERE uuid = 'v1'");
    EXPECT_TRUE(lib.stored().empty());
}

}  // namespace
}  // namespace bramet::test

/*
 * Checks reading result rows in place, through a RowView handed to a callback, without building
 * row objects first. Each test opens a library file, runs a job on its database session and waits
 * with get(), which also brings a job's exception back to the test. Typed reads take the column's
 * index plus table and column names, and bad values must end in an error that says what is wrong.
 */
#include <gtest/gtest.h>

#include "core/data/database/app_database.hpp"
#include "database_test_support.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {
namespace {

using test::LibraryFile;

// Gives the message of what `read` throws. The text for no exception contains neither "NULL" nor
// "not a date", so the searches below also fail when a read wrongly succeeds.
std::string failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(RowViewTest, ReadsTypedValuesInPlaceAndFailsLikeTypedRows) {
    LibraryFile file;
    auto db = file.openMain();
    db->run([](DatabaseSession& s) {
          s.execute("CREATE TABLE t (i INTEGER, x TEXT, d TEXT, k TEXT)");
          s.execute("INSERT INTO t VALUES (7, 'héllo', '2026-03-01T10:00:00.000Z', 'youtube')");
          s.execute("INSERT INTO t VALUES (NULL, 42, 'not a date', 'nonsense')");
      }).get();
    db->run([](DatabaseSession& s) {
          std::vector<std::function<void()>> second;
          int seen = 0;
          // ORDER BY rowid gives the rows in the order of insertion: the first call sees the valid
          // row, the second the one with a NULL, a bad date and an unknown name.
          s.forEachRow("SELECT i, x, d, k FROM t ORDER BY rowid", {}, [&](const RowView& row) {
              if (seen++ == 0) {
                  EXPECT_EQ(row.required<std::int64_t>(0, "t", "i"), 7);
                  EXPECT_EQ(row.required<std::string>(1, "t", "x"), "héllo");
                  EXPECT_EQ(row.required<DateTime>(2, "t", "d"), *tryDateTimeFromSql("2026-03-01T10:00:00.000Z"));
                  EXPECT_EQ(row.requiredEnum<ScoreMediaKind>(3, "t", "k"), ScoreMediaKind::youtube);
                  return;
              }
              EXPECT_TRUE(row.isNull(0));
              // The same NULL is an empty optional here and an error through required(), so the
              // choice of call states whether the column may be empty.
              EXPECT_EQ(row.optional<std::int64_t>(0, "t", "i"), std::nullopt);
              // A number in a text column reads as its text, as ResultRow reads do.
              EXPECT_EQ(row.optional<std::string>(1, "t", "x"), "42");
              EXPECT_NE(failureOf([&] { row.required<std::int64_t>(0, "t", "i"); }).find("NULL"), std::string::npos);
              auto badDate = failureOf([&] { row.required<DateTime>(2, "t", "d"); });
              EXPECT_NE(badDate.find("not a date"), std::string::npos) << badDate;
              EXPECT_NE(badDate.find("d"), std::string::npos) << badDate;
              // An unknown stored name reads as the fallback member.
              EXPECT_NO_THROW(row.requiredEnum<ScoreMediaKind>(3, "t", "k"));
          });
          // Without this count the test would pass even if the callback never ran.
          EXPECT_EQ(seen, 2);
      }).get();
}

TEST(RowViewTest, ForEachRowRefusesWritesAndLeavesTheStatementReusable) {
    LibraryFile file;
    auto db = file.openMain();
    auto count = db->run([](DatabaseSession& s) {
                       s.execute("CREATE TABLE t (i INTEGER)");
                       // RETURNING makes the INSERT yield rows like a SELECT, so having result
                       // columns is not enough to count as a read. It must be refused before it
                       // runs: a stored row would raise the final count from 2 to 3.
                       EXPECT_THROW(s.forEachRow("INSERT INTO t VALUES (1) RETURNING i", {}, [](const RowView&) {}),
                                    std::invalid_argument);
                       // A read that throws midway resets its statement: the same text runs again.
                       s.execute("INSERT INTO t VALUES (1), (2)");
                       // The exception leaves after the first of two rows. If the statement stayed
                       // at that place, the next run of the same text would not start at the first
                       // row and would count fewer than 2.
                       EXPECT_THROW(s.forEachRow("SELECT i FROM t", {},
                                                 [](const RowView&) { throw std::runtime_error("stop"); }),
                                    std::runtime_error);
                       int rows = 0;
                       s.forEachRow("SELECT i FROM t", {}, [&](const RowView&) { ++rows; });
                       return rows;
                   }).get();
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace bramet

#pragma once

#include "features/songs/domain/song_identity.hpp"

// The upgrade ladder of the library file: steps 2 to 31, each run with its
// user_version bump in one transaction of its own, so a failed step leaves
// the file at the last version that completed, and the next opening goes on
// from there. Foreign-key enforcement is off for the whole ladder (it cannot
// change inside a transaction, and DROP TABLE would cascade with it on); each
// step is checked with PRAGMA foreign_key_check before it commits.
//
// Worker thread only: everything runs on the session of the opening.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/domain/date_time.hpp"

namespace bramet {

class AppDatabase;
class TableInfo;

// The song uuid the version 13 split gives a legacy score; the same on every device.
inline std::string legacySongUuid(std::string_view scoreUuid) { return SongIdentity::forLegacyScore(scoreUuid); }

// A step that would leave rows pointing at parents that do not exist.
class MigrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SchemaMigrator {
public:
    SchemaMigrator(const AppDatabase& database, DatabaseSession& session, std::function<DateTime()> clock);

    // Runs every step above `from`, up to 31, in ascending order.
    void upgrade(int from);

    // The generalised ALTER TABLE: the table in its current layout, the
    // columns not in `newColumns` copied from the old table (or from the
    // given expression), its indexes and triggers made again. Runs in a
    // savepoint; foreign keys must be off.
    void rebuildTable(const TableInfo& table, const std::vector<std::string_view>& newColumns,
                      const std::map<std::string, std::string, std::less<>>& columnExpressions = {});

    bool hasColumn(std::string_view table, std::string_view column);
    bool hasTable(std::string_view table);
    bool hasIndex(std::string_view index);

    // The data steps, public for their tests.
    void backfillSearchText();
    void splitScoresIntoSongs();
    void introduceCollections();
    void backfillInstrument();
    void introduceVersion21();
    void moveDirectivesToFields();
    void introduceVersion23();
    void backfillHasTab();
    void clearDefaultKeys();
    void moveListenCapoLines();

    // Statements the has-tab backfill wrote (for its chunking test).
    int hasTabStatements() const { return _hasTabStatements; }

private:
    // `violations`: what the check found before the step; after it, what
    // the step left.
    void runStep(int version, std::vector<std::string>& violations);
    void applyStep(int version);
    // The tables of the rows whose parent row is missing.
    std::vector<std::string> foreignKeyViolations();

    void addColumn(const TableInfo& table, std::string_view column);
    void addColumnIfMissing(const TableInfo& table, std::string_view column);
    void createTable(const TableInfo& table);
    void createIndexIfMissing(std::string_view name, std::string_view statement);
    std::string nowUtcText() const;

    const AppDatabase& _db;
    DatabaseSession& _session;
    std::function<DateTime()> _clock;
    int _hasTabStatements = 0;
};

}  // namespace bramet

#pragma once

// The first link of a device that already holds a library: rows that the
// remote library holds too take over the remote uuids, so both sides go on
// as one library instead of doubling every song. The remapper tells the
// join planner which uuids the tables use already (so no rename collides)
// and carries the renames out, with the text columns that name renamed rows
// (play sessions, the collection shown on this device) following them.
//
// Database worker only, inside the caller's transaction; the change
// triggers stay live, so the renames are recorded as local changes. Holds
// nothing; build one where needed.

#include <cstdint>
#include <string>
#include <string_view>

#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

class DatabaseSession;

class LibraryUuidRemapper {
public:
    explicit LibraryUuidRemapper(DatabaseSession& session) : _session(session) {}

    // Every uuid of the renamable tables, soft-deleted rows included, as
    // row ids of their kinds.
    RowIdSet takenUuids();

    // Gives the number of rows whose own uuid changed (text columns not
    // counted). A kind without a table is the StateError "Il tipo '<kind>'
    // non ha una tabella da rinominare"; the caller's rollback undoes the
    // renames made before it. A new uuid already in use fails on the
    // table's uniqueness.
    std::int64_t apply(const JoinPlan& plan);

    // The table of a renamable kind, or none.
    static const char* tableOf(std::string_view kind);

private:
    // Rewrites one text column by value in every row; both values bound.
    void text(std::string_view table, std::string_view column, const std::string& from, const std::string& to);

    DatabaseSession& _session;
};

}  // namespace bramet

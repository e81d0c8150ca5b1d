#pragma once

// Folds the twins of a twin-merge plan in the library tables: everything
// that hangs on each loser row (songs and setlists of a collection, tag
// and folder links, setlist items of a version, versions and media links
// of a song, play sessions and the collection shown on this device) moves
// to its winner, and the loser is soft-deleted. The ink, listen cues and
// local viewer settings of a loser version go to the winner when the winner
// has none of them, so nothing the user drew disappears with the loser.
//
// Database worker only, inside the caller's transaction; the change
// triggers stay live, so the fold is recorded as local changes that the
// next stamping sends to the other devices. Holds nothing; build one where
// needed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"
#include "features/sync/domain/twin_merge_plan.hpp"

namespace bramet {

class DatabaseSession;

class LibraryTwinMerger {
public:
    explicit LibraryTwinMerger(DatabaseSession& session) : _session(session) {}

    // Kinds in the order collection, tag, setlist_tag, score, song,
    // setlist; pairs in the plan's order; a pair whose loser or winner row
    // is absent is skipped. Every soft-delete stamps `at`. Gives the number
    // of rows soft-deleted (a loser deleted already adds nothing).
    std::int64_t apply(const TwinMergePlan& plan, const DateTime& at);

private:
    std::optional<std::int64_t> idOf(const char* table, const std::string& uuid);
    void moveSongTags(std::int64_t loser, std::int64_t winner);
    void moveMediaLinks(std::int64_t loser, std::int64_t winner);
    void moveVersionKeepsakes(std::int64_t loser, std::int64_t winner);
    void text(std::string_view table, std::string_view column, const std::string& from, const std::string& to);

    DatabaseSession& _session;
};

}  // namespace bramet

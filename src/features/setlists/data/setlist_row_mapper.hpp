#pragma once

// Rows of the setlist tables to records, and a setlist to its row's write
// form. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_tables.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

struct SetlistRowMapper {
    // The row's id, collection id and deletion time are not carried.
    static Setlist toDomain(const SetlistRow& row, std::optional<std::string> collectionUuid,
                            std::vector<std::string> tagNames);
    // `score` is the joined version, if any: a song entry without one reads
    // with the empty scoreUuid, a break or note with none.
    static SetlistItem itemToDomain(const SetlistItemRow& row, std::optional<Score> score,
                                    const std::string& setlistUuid);
    static SetlistTag tagToDomain(const SetlistTagRow& row);
    // Every column but the id; deleted_at written as NULL (so writing revives
    // a tombstone). Without a collection id the column is left out: an insert
    // takes the default collection, an update keeps the row's.
    static SetlistsTableCompanion toCompanion(const Setlist& setlist, std::optional<std::int64_t> collectionId);
    // The write form of every stored field of an entry but its version id.
    static SetlistItemsTableCompanion itemColumns(const SetlistItem& item);
};

}  // namespace bramet

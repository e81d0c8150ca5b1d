#pragma once

// The link steps of a snapshot write. Link tables have no uuid column: a
// song-tag (or setlist-folder) pair is matched by its two ids, a media link
// by its song, kind and URL. Links of owners outside the write stay, and so
// do pairs whose tag is outside it; local-audio links belong to one device
// and are never touched. Worker thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>

#include "features/sync/data/snapshot_write.hpp"

namespace bramet {

class SongTagsMediaLinksWriter {
public:
    // `_links`: brings the loaded pairs of one link table in line with the
    // target rows of `kind` (fields `ownerField` and "tag"); pairs are
    // deleted or inserted, never updated.
    struct LinkTable {
        std::set<IdPair>& loaded;
        std::string_view kind;
        std::string_view ownerField;
        const IdMap& ownerIds;
        const IdMap& tagIds;
        const char* ownerTable;
        const char* tagTable;
        std::function<void(const IdPair&)> insertPair;
        std::function<void(const IdPair&)> deletePair;
    };
    static void writeLinks(SnapshotWrite& write, const LinkTable& table);

    static void writeSongTags(SnapshotWrite& write);
    static void writeMediaLinks(SnapshotWrite& write);
};

}  // namespace bramet

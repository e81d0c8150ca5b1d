#pragma once

// The library tables as sync sees them: every synced row that is alive in
// the library, as the plain row every device of the user makes for the same
// content (field names and value forms of the sync schema, link uuids
// derived from their ends, content as blob keys). The local cycle compares
// it with the shadow, the snapshot writer with a merged view, the restorer
// with a restore point.
//
// Database worker only: built on the session of the caller, inside the
// caller's transaction when there is one (it opens none of its own, so each
// table is seen as it stands when it is read). Holds nothing between calls.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/database_session.hpp"
#include "core/domain/date_time.hpp"
#include "features/sync/data/library_blob_keys.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

class LibrarySnapshotReader {
public:
    // Keys through `blobs`: a BlobStoreKeys kept beside the store digests each
    // text once for the life of the store.
    LibrarySnapshotReader(DatabaseSession& session, LibraryBlobKeys& blobs);
    // Keys straight from the store, for callers that read once.
    LibrarySnapshotReader(DatabaseSession& session, BlobStore& blobs);
    ~LibrarySnapshotReader();

    // The whole library. Each of the eleven tables is read once; a database
    // failure ends the read with that error. Files that cannot be read give
    // null keys, and a version whose content cannot be told (no text, a
    // missing PDF, "unloaded") has none.
    LibrarySnapshot read();

    // The plain rows of the given ids that are alive, each exactly as read()
    // builds it. A link row (song_tag, media_link, setlist_tag_link) comes
    // only with its song or setlist among the ids; setlist items come by
    // their own uuids. No id that was not asked for is returned.
    PlainRowMap readRows(const RowIdSet& ids);

    // "2024-03-05T14:07:09.120Z": UTC, milliseconds, three more digits only
    // when the microseconds are not zero; a local time is turned to UTC.
    static std::string isoOf(const DateTime& time);
    static std::optional<std::string> isoOf(const std::optional<DateTime>& time);

    // The eleven tables whose changes concern sync: collections, songs, tags,
    // scores, score_settings, song_tags, song_media_links, setlists,
    // setlist_items, setlist_tags, setlist_tag_links.
    static const std::vector<std::string>& syncedTables();

private:
    DatabaseSession& _session;
    std::unique_ptr<BlobStoreKeys> _ownKeys;
    LibraryBlobKeys& _blobs;
};

}  // namespace bramet

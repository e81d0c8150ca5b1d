#pragma once

// The plain rows of given row ids, read without the rest of the library:
// the fast path of the local cycle stamps only the rows the change marks
// reach. Every row is built as the full read builds it, so that for those
// ids the two agree. Link rows are read only through the row they hang on:
// a song_tag or media_link row only when its song is asked for too, a
// setlist_tag_link row only with its setlist; setlist items by their own
// uuids, with or without their setlist. Only the tables of the kinds asked
// for are touched, at most 500 keys to one IN list.
//
// Database worker only, inside the caller's transaction when there is one.

#include "core/data/database/database_session.hpp"
#include "features/sync/data/library_blob_keys.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {

class LibraryPartialRead {
public:
    LibraryPartialRead(DatabaseSession& session, LibraryBlobKeys& blobs);

    // The alive rows among `ids` that the link rule lets through; an empty
    // set runs no statement.
    PlainRowMap readRows(const RowIdSet& ids);

private:
    DatabaseSession& _session;
    LibraryBlobKeys& _blobs;
};

}  // namespace bramet

/*
 * Answers from the library tables whether a song still has a live version and whether an audio
 * file is still linked, stopping at the first matching row.
 */
#include "features/songs/data/score_writes.hpp"

#include "core/data/database/column_codec.hpp"

namespace bramet::score_writes {

bool retireSongIfEmpty(DatabaseSession& session, std::int64_t songId, const DateTime& at) {
    auto live = session.select("SELECT 1 FROM scores WHERE song_id = ? AND deleted_at IS NULL LIMIT 1", {songId});
    if (!live.empty()) return false;
    session.execute("UPDATE songs SET deleted_at = ? WHERE id = ? AND deleted_at IS NULL",
                    {columns::toSql(at), songId});
    // Also reached when the song was stamped before and the update changed no row.
    return true;
}

bool isAudioPathStillReferenced(DatabaseSession& session, const std::string& path) {
    auto rows = session.select("SELECT 1 FROM song_media_links WHERE url = ? LIMIT 1", {path});
    return !rows.empty();
}

}  // namespace bramet::score_writes

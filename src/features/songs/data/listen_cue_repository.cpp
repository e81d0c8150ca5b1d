/*
 * Keeps the cues of a version's recordings in listen_cues, one row for a version and media URL.
 * The future-returning members take the time from the clock where needed, queue a job on the
 * database and call the static session forms there, so code already holding a session can use
 * those forms directly. Saving an empty list deletes the row. Reading goes by the version's uuid,
 * while writing needs its row id, which saveForUuid looks up in the same job.
 */
#include "features/songs/data/listen_cue_repository.hpp"

#include <algorithm>

#include "core/data/database/table_instance.hpp"
#include "features/songs/data/score_reads.hpp"

namespace bramet {
ListenCueRepository::ListenCueRepository(AppDatabase& database, Clock clock)
    : _database(database), _clock(std::move(clock)) {}

ListenCueMap ListenCueRepository::allForUuid(DatabaseSession& session, const std::string& scoreUuid) {
    const auto rows = session.select(
        "SELECT listen_cues.media_url AS media_url, listen_cues.cues AS cues FROM listen_cues "
        "INNER JOIN scores ON scores.id = listen_cues.score_id WHERE scores.uuid = ?",
        {scoreUuid});
    ListenCueMap out;
    for (const auto& row : rows) {
        auto url = row.readText("media_url");
        auto cues = ListenCue::decodeList(row.readText("cues"));
        // A linear search in a vector keeps the row order. Should a URL come twice, the later cues
        // replace the earlier ones in the first place found.
        auto found = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == url; });
        if (found != out.end()) {
            found->second = std::move(cues);
        } else {
            out.emplace_back(std::move(url), std::move(cues));
        }
    }
    // Empties go last, after repeated URLs are settled, so a later empty list also removes the
    // URL.
    std::erase_if(out, [](const auto& entry) { return entry.second.empty(); });
    return out;
}

void ListenCueRepository::save(DatabaseSession& session, std::int64_t scoreId, const std::string& mediaUrl,
                               const std::vector<ListenCue>& cues, DateTime now) {
    if (cues.empty()) {
        session.deleteWhere(tableOf<ListenCuesTableTable>(), "score_id = ? AND media_url = ?", {SqlValue(scoreId), SqlValue(mediaUrl)});
        return;
    }
    const auto form = ListenCuesTableCompanion::insert(scoreId, mediaUrl, ListenCue::encodeList(cues), now);
    // On a conflict just the cues and the update time are rewritten; the other columns of the
    // stored row stay as they were.
    ListenCuesTableCompanion onConflict;
    onConflict.cues = form.cues;
    onConflict.updatedAt = now;
    session.upsert(tableOf<ListenCuesTableTable>(), form, {"score_id", "media_url"}, &onConflict);
}

std::future<ListenCueMap> ListenCueRepository::allForUuid(std::string scoreUuid) {
    return _database.run([uuid = std::move(scoreUuid)](DatabaseSession& s) { return allForUuid(s, uuid); });
}

std::future<void> ListenCueRepository::save(std::int64_t scoreId, std::string mediaUrl, std::vector<ListenCue> cues) {
    // The clock is read before queueing, so the row is stamped with the time of the call, not the
    // time the worker reaches it.
    auto now = _clock();
    return _database.run([=, url = std::move(mediaUrl), cues = std::move(cues)](DatabaseSession& s) {
        save(s, scoreId, url, cues, now);
    });
}

std::future<void> ListenCueRepository::saveForUuid(std::string scoreUuid, std::string mediaUrl,
                                                   std::vector<ListenCue> cues) {
    auto now = _clock();
    return _database.run([=, uuid = std::move(scoreUuid), url = std::move(mediaUrl),
                          cues = std::move(cues)](DatabaseSession& s) {
        const auto rows = s.select("SELECT id FROM scores WHERE uuid = ? LIMIT 1", {uuid});
        if (rows.empty()) return;
        save(s, rows.front().readInt("id"), url, cues, now);
    });
}

void deleteListenCueOrphans(DatabaseSession& session, std::int64_t songId,
                            const std::set<std::string, std::less<>>& keptUrls) {
    // The subquery does not test deleted_at, so cues of tombstoned versions are pruned too.
    std::string sql = "DELETE FROM listen_cues WHERE score_id IN (SELECT id FROM scores WHERE song_id = ?)";
    std::vector<SqlValue> args{SqlValue(songId)};
    if (!keptUrls.empty()) {
        sql += " AND media_url NOT IN (" + score_reads::placeholders(keptUrls.size()) + ")";
        // The URLs follow the song id because the placeholders are bound in order: two kept URLs
        // give three arguments.
        args.insert(args.end(), keptUrls.begin(), keptUrls.end());
    }
    session.execute(sql, args);
}

}  // namespace bramet

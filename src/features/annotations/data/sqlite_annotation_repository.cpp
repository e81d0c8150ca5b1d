/*
 * Stores and watches the strokes of a version through the database worker. Callers name a version
 * by its uuid, while the annotation rows hold the internal score id, so both directions go through
 * the scores table. Watching runs read in a session and passes the list to the listener; saving
 * queues write with the strokes and a time already fixed.
 */
#include "features/annotations/data/sqlite_annotation_repository.hpp"

#include "core/data/database/table_instance.hpp"
#include "core/logging/app_logger.hpp"
#include "features/annotations/domain/annotation_codec.hpp"

namespace bramet {

SqliteAnnotationRepository::SqliteAnnotationRepository(AppDatabase& database, Clock clock)
    : _database(database), _clock(std::move(clock)) {}

StrokeList SqliteAnnotationRepository::read(DatabaseSession& session, const std::string& scoreUuid) {
    const auto rows = session.select(
        "SELECT annotations.strokes AS strokes FROM annotations "
        "INNER JOIN scores ON scores.id = annotations.score_id WHERE scores.uuid = ? LIMIT 1",
        {scoreUuid});
    // An unknown uuid and a version without ink both give no row here, and the caller cannot tell
    // them apart.
    if (rows.empty()) return {};
    const auto* blob = std::get_if<Blob>(&rows.front().at("strokes"));
    if (!blob) return {};  // not a blob: not ours, shown as no ink
    try {
        return AnnotationCodec::decode(*blob);
    } catch (const AnnotationFormatError& error) {
        // The row stays as it is until the next save replaces it.
        AppLogger::warning(std::string("Unreadable annotations: ") + error.what(), "Annotations");
        return {};
    }
}

void SqliteAnnotationRepository::write(DatabaseSession& session, const std::string& scoreUuid,
                                       const StrokeList& strokes, const DateTime& now) {
    // Soft-deleted versions count: their ink comes back with them.
    const auto rows = session.select("SELECT id FROM scores WHERE uuid = ? LIMIT 1", {scoreUuid});
    if (rows.empty()) return;
    const std::int64_t id = rows.front().readInt("id");
    // No ink is kept as no row rather than as a blob with zero strokes.
    if (strokes.empty()) {
        session.deleteWhere(tableOf<AnnotationsTableTable>(), "score_id = ?", {SqlValue(id)});
        return;
    }
    AnnotationsTableCompanion form = AnnotationsTableCompanion::insert(AnnotationCodec::encode(strokes), now);
    form.scoreId = id;
    // The conflict target is score_id, which keeps one row per version. This second form carries
    // only the strokes and the time of change, the two values a repeated save has to replace.
    AnnotationsTableCompanion onConflict;
    onConflict.strokes = form.strokes;
    onConflict.updatedAt = now;
    session.upsert(tableOf<AnnotationsTableTable>(), form, {"score_id"}, &onConflict);
}

StreamSubscription SqliteAnnotationRepository::watch(std::string scoreUuid, StreamListener<StrokeList> listener) {
    // The hub re-runs a watch once per committed transaction, however many
    // rows it wrote: a library-wide write decodes the blob once.
    auto handle = std::make_shared<WatchHandle>(_database.watch<StrokeList>(
        TableSet{"annotations", "scores"},
        [uuid = std::move(scoreUuid)](DatabaseSession& session) { return read(session, uuid); },
        std::move(listener)));
    // The cancel function holds the handle, so it stays alive for as long as the subscription can
    // still be cancelled.
    return StreamSubscription([handle] { handle->cancel(); });
}

void SqliteAnnotationRepository::save(std::string scoreUuid, StrokeList strokes, RepositoryDone<std::monostate> done) {
    // Taken before queueing, so the stored time is that of the call, not of the moment the worker
    // gets to it.
    const DateTime now = _clock();
    _database.runThen(
        [uuid = std::move(scoreUuid), strokes = std::move(strokes), now](DatabaseSession& session) {
            write(session, uuid, strokes, now);
        },
        [done = std::move(done)](Outcome<std::monostate> outcome) {
            if (done) done(std::move(outcome));
        });
}

}  // namespace bramet

/*
 * Joins a version row, its song row and the separately read relations into one score record. The
 * rows are copied from, while the relations come by value and are moved into the record.
 */
#include "features/scores/data/score_row_mapper.hpp"

namespace bramet {

namespace {

// NULL stays none; other values are cut to int without a range check.
std::optional<int> narrow(const std::optional<std::int64_t>& value) {
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

// Picks the content by the stored type, not by which columns are filled.
ScoreContent contentOf(const ScoreRow& row) {
    switch (row.contentType) {
        case ScoreContentType::pdf:
            return PdfContent{row.pdfLocalPath, row.pdfRemoteUrl};
        case ScoreContentType::text:
            // A NULL text gives empty text content, which still differs from unloaded content.
            return TextContent{row.textRawChordPro.value_or("")};
        // Leaves the switch for the shared return below, which also covers a value outside the
        // named cases.
        case ScoreContentType::unloaded:
            break;
    }
    return UnloadedContent{};
}

}  // namespace

// The version count is 1 unless the caller sets it in the relations.
Score ScoreRowX::toDomain(const ScoreRow& row, const SongRow& song, Relations relations) {
    return Score({
        .uuid = row.uuid,
        .songUuid = song.uuid,
        .versionLabel = row.versionLabel,
        .instrument = row.instrument,
        .versionCount = relations.versionCount,
        .title = song.title,
        .artist = song.artist,
        .musicalKey = row.musicalKey,
        .bpm = narrow(row.bpm),
        .durationSec = narrow(row.durationSec),
        .timeSignature = row.timeSignature,
        .notes = row.notes,
        .content = contentOf(row),
        .sourceUrl = row.sourceUrl,
        .coverArtPath = song.coverArtPath,
        .tagIds = std::move(relations.tagIds),
        .collectionUuid = std::move(relations.collectionUuid),
        .bookletNumber = song.bookletNumber,
        .rightsSociety = song.rightsSociety,
        .ccli = song.ccli,
        .mediaLinks = std::move(relations.mediaLinks),
        .createdAt = toTimePoint(row.createdAt),
        .updatedAt = toTimePoint(row.updatedAt),
        .lastAccessedAt = toTimePoint(row.lastAccessedAt),
    });
}

ScoreMediaLink mediaLinkOf(const SongMediaLinkRow& row) {
    return ScoreMediaLink{
        .kind = row.kind, .url = row.url, .label = row.label, .position = static_cast<int>(row.position)};
}

}  // namespace bramet

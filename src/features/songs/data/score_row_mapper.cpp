/*
 * Converts between the rows of the library tables and the Score record, in both directions.
 * Reading merges a version row, its song row and the separately fetched relations into one Score.
 * Writing splits a Score again: one companion for the version row, one for a new song's row. The
 * kind of content decides which content columns are read or filled.
 */
#include "features/songs/data/score_row_mapper.hpp"

#include "features/songs/domain/booklet_number.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"

namespace bramet {

namespace {

// Integer columns arrive as 64 bits while the record holds int, so a stored value has to fit an
// int. NULL stays none and does not become 0.
std::optional<int> narrow(const std::optional<std::int64_t>& value) {
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

ScoreContent contentOf(const ScoreRow& row) {
    switch (row.contentType) {
        case ScoreContentType::pdf:
            return PdfContent{row.pdfLocalPath, row.pdfRemoteUrl};
        case ScoreContentType::text:
            return TextContent{row.textRawChordPro.value_or("")};
        // Leaves the switch for the return below, so the record says that its content was not read
        // instead of showing an empty text.
        case ScoreContentType::unloaded:
            break;
    }
    return UnloadedContent{};
}

std::optional<std::int64_t> widen(const std::optional<int>& value) {
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace

// Title, artist, cover, booklet number and rights fields come from the song row, so versions of
// one song agree on them. The three times are the version's own, not the song's.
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

// The version is tied to its song by the row id the caller passes; the song uuid inside the record
// is not looked at here.
ScoresTableCompanion ScoreToRowX::toCompanion(const Score& score, std::int64_t songId) {
    ScoresTableCompanion others;
    others.versionLabel = score.versionLabel();
    others.musicalKey = score.musicalKey();
    others.bpm = widen(score.bpm());
    others.sourceUrl = score.sourceUrl();
    others.lastAccessedAt = toDateTime(score.lastAccessedAt());
    others.instrument = score.instrument();
    others.durationSec = widen(score.durationSec());
    others.timeSignature = score.timeSignature();
    others.notes = score.notes();

    // These start as none and are assigned below whatever the content is. A version that changes
    // from text to PDF therefore gets NULL text and search text and a false tab flag, and nothing
    // of the old content stays in the row.
    std::optional<std::string> pdfLocalPath, pdfRemoteUrl, text, searchText;
    bool hasTab = false;
    if (const auto* pdf = std::get_if<PdfContent>(&score.content())) {
        pdfLocalPath = pdf->localFilePath;
        pdfRemoteUrl = pdf->remoteUrl;
    } else if (const auto* chordPro = std::get_if<TextContent>(&score.content())) {
        searchText = ScoreSearchText::of(chordPro->rawChordPro);
        hasTab = hasTabBlockIn(chordPro->rawChordPro);
        text = normalizeLineEndings(chordPro->rawChordPro);
    }
    others.pdfLocalPath = pdfLocalPath;
    others.pdfRemoteUrl = pdfRemoteUrl;
    others.textRawChordPro = text;
    others.searchText = searchText;
    others.hasTab = hasTab;
    // The content type comes from the same variant that filled the columns above, so contentOf
    // later reads back the columns that were written.
    return ScoresTableCompanion::insert(score.uuid(), songId, contentTypeOf(score.content()),
                                        toDateTime(score.createdAt()), toDateTime(score.updatedAt()),
                                        std::move(others));
}

// The collection is given as a row id; the record's collectionUuid plays no part.
SongsTableCompanion ScoreToSongRowX::toSongCompanion(const Score& score, std::int64_t collectionId) {
    SongsTableCompanion others;
    others.artist = score.artist();
    others.coverArtPath = score.coverArtPath();
    others.collectionId = collectionId;
    others.bookletNumber = BookletNumber::normalize(score.bookletNumber());
    others.rightsSociety = score.rightsSociety();
    others.ccli = score.ccli();
    return SongsTableCompanion::insert(score.songUuid(), score.title(), toDateTime(score.createdAt()),
                                       toDateTime(score.updatedAt()), std::move(others));
}

}  // namespace bramet

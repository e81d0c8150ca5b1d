/*
 * Brings the stored versions in line with the rows of a snapshot. writeVersions goes through the
 * target's score rows, inserts or updates those that differ, and passes each database id to
 * writeVersionSettings, which does the same for the settings row. The ids gathered in
 * write.scoreIds then tell the last loop which stored versions the target no longer has, and those
 * are marked deleted. Song ids are looked up in write.songIds, so these have to be filled before.
 * The counters added, changed and removed follow the statements run, settings rows included.
 */
#include "features/sync/data/versions_settings_writer.hpp"

#include "core/utils/enum_names.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"
#include "features/sync/data/snapshot_write.hpp"

namespace bramet {

namespace sv = snapshotvalues;

namespace {

// Compares with the loaded copy, not with `cur`: a settings row is written
// only when one of the five synced columns differs from what is stored.
void writeVersionSettings(SnapshotWrite& write, std::int64_t scoreId, const PlainRow& row) {
    SnapshotWrite::SyncedSettings wanted{
        .transposeOffset = sv::integer(row.field("transposeOffset")),
        .capo = sv::integer(row.field("capo")),
        .bpm = sv::integer(row.field("playBpm")),
        .preferredAccidentals = sv::text(row.field("preferredAccidentals")),
        .chordNotation = sv::text(row.field("chordNotation")),
    };
    auto stored = write.rawSettings.find(scoreId);
    const bool exists = stored != write.rawSettings.end();
    // Without a stored row, settings that are all at their defaults need none: a version with only
    // a capo of 2 gets a row, one with nothing set does not. A stored row whose settings were
    // cleared is updated to the defaults, not removed.
    if (exists ? stored->second == wanted : wanted == SnapshotWrite::SyncedSettings{}) return;
    ScoreSettingsTableCompanion c;
    c.transposeOffset = wanted.transposeOffset;
    c.capo = wanted.capo;
    c.bpm = wanted.bpm;
    c.preferredAccidentals = wanted.preferredAccidentals;
    c.chordNotation = wanted.chordNotation;
    c.updatedAt = write.writeTime;
    if (exists) {
        write.session.update(write.database.scoreSettingsTable(), c, "score_id = ?", {scoreId});
        ++write.changed;
        return;
    }
    c.scoreId = scoreId;
    write.session.insert(write.database.scoreSettingsTable(), c);
    ++write.added;
}

void addContentColumns(SnapshotWrite& write, ScoresTableCompanion& c, ScoreContentType type, const PlainRow& row) {
    const auto key = SnapshotWrite::contentKeyOf(row);
    // Clearing comes first, so that a version that changes its type keeps nothing of the old one:
    // a PDF that becomes text loses its local path here and gets its text below.
    c.pdfLocalPath = std::optional<std::string>();
    c.textRawChordPro = std::optional<std::string>();
    c.searchText = std::optional<std::string>();
    c.hasTab = false;
    if (type == ScoreContentType::pdf) {
        c.pdfLocalPath = write.pathOfKey(key);
    } else if (type == ScoreContentType::text) {
        auto text = write.textOf(key);
        // When no text is found for the key, the search text stays empty and the flag false, in
        // step with the empty text column.
        if (text) {
            c.searchText = ScoreSearchText::of(*text);
            c.hasTab = hasTabBlockIn(*text);
        }
        // The move comes last because the search text and the tab check both read the text.
        c.textRawChordPro = std::move(text);
    }
}

}  // namespace

void VersionsSettingsWriter::writeVersions(SnapshotWrite& write) {
    const auto& table = write.database.scoresTable();
    write.scoreIds.reserve(write.sortedRows("score").size());
    for (const auto& [id, row] : write.sortedRows("score")) {
        auto local = write.rawScores.find(id->uuid());
        const SnapshotWrite::LocalRow* localRow = local == write.rawScores.end() ? nullptr : &local->second;
        const auto mode = write.modeOf(*id, localRow);
        // Validation let only member names through.
        const auto type = *enumFromName<ScoreContentType>(row->field("contentType")->asString());
        std::int64_t scoreId = 0;
        // An unchanged row gets no statement and keeps its updatedAt. Its id is still needed
        // below, because its settings may differ even when the row does not.
        if (localRow && !write.rowDiffers(*id, mode, *row)) {
            scoreId = localRow->id;
        } else {
            // Only columns set on the companion are meant to be written, so each field is asked
            // for by itself and an update leaves the others as stored.
            auto changed = [&](std::string_view field) { return write.fieldChanged(*id, mode, *row, field); };
            ScoresTableCompanion c;
            // The target names only songs of the write.
            if (changed("song")) c.songId = write.idOf(write.songIds, "songs", row->field("song")->asString());
            if (changed("versionLabel")) c.versionLabel = sv::text(row->field("versionLabel"));
            if (changed("musicalKey")) c.musicalKey = sv::text(row->field("musicalKey"));
            if (changed("bpm")) c.bpm = sv::integer(row->field("bpm"));
            if (changed("contentType")) c.contentType = type;
            if (changed("sourceUrl")) c.sourceUrl = sv::text(row->field("sourceUrl"));
            if (changed("pdfRemoteUrl")) c.pdfRemoteUrl = sv::text(row->field("pdfRemoteUrl"));
            if (changed("instrument")) c.instrument = sv::text(row->field("instrument"));
            if (changed("durationSec")) c.durationSec = sv::integer(row->field("durationSec"));
            if (changed("timeSignature")) c.timeSignature = sv::text(row->field("timeSignature"));
            if (changed("notes")) c.notes = sv::text(row->field("notes"));
            if (changed("createdAt")) c.createdAt = sv::date(row->field("createdAt")).value_or(write.writeTime);
            // Four columns derive from one content, so they are set together or not at all, apart
            // from the contentType column above.
            if (write.contentChanged(*id, mode, *row)) addContentColumns(write, c, type, *row);
            c.updatedAt = write.writeTime;
            // A row written here is in the target, so an earlier deletion mark is lifted.
            c.deletedAt = std::optional<DateTime>();
            if (!localRow) {
                c.uuid = id->uuid();
                scoreId = write.session.insert(table, c);
                ++write.added;
            } else {
                scoreId = localRow->id;
                write.session.update(table, c, "id = ?", {scoreId});
                ++write.changed;
            }
        }
        // Unchanged rows are recorded too: the loop below takes a stored uuid missing from this
        // map for a removed version.
        write.scoreIds.insert_or_assign(id->uuid(), scoreId);
        writeVersionSettings(write, scoreId, *row);
    }
    // A version that goes keeps its content and settings: a restore can
    // bring it back whole.
    for (const auto& [uuid, local] : write.rawScores) {
        // Rows already deleted are passed over, so they keep their first deletion time and are not
        // counted again.
        if (local.deleted || write.scoreIds.contains(uuid)) continue;
        ScoresTableCompanion c;
        c.updatedAt = write.writeTime;
        c.deletedAt = std::optional<DateTime>(write.writeTime);
        write.session.update(table, c, "id = ?", {local.id});
        ++write.removed;
    }
}

}  // namespace bramet

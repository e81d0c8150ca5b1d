/*
 * Translates between rows of the setlist tables and domain records, without state or database
 * access of its own. On the read side the caller does the joins and hands in what a row lacks: the
 * collection uuid, the folder names, the joined score, the setlist uuid. On the write side a
 * record becomes a companion, a form in which an unassigned field leaves its column out and an
 * assigned empty optional writes NULL. Rows hold 64-bit integers and enum names where records hold
 * int and enum values.
 */
#include "features/setlists/data/setlist_row_mapper.hpp"

#include "core/data/database/enum_storage_codec.hpp"

namespace bramet {

namespace {

// An empty value stays empty, so a NULL column is not read as 0. The cast checks no range: stored
// values have to fit an int.
template <typename T>
std::optional<int> narrowInt(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}
std::optional<std::int64_t> widenSetlist(const std::optional<int>& value) {
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}
// An unset enum gives no name, so the column becomes NULL instead of holding some default value.
template <typename E>
std::optional<std::string> storedName(const std::optional<E>& value) {
    if (!value) return std::nullopt;
    return std::string(enumName(*value));
}

}  // namespace

Setlist SetlistRowMapper::toDomain(const SetlistRow& row, std::optional<std::string> collectionUuid,
                                   std::vector<std::string> tagNames) {
    return Setlist{
        .uuid = row.uuid,
        .name = row.name,
        .description = row.description,
        .date = row.date,
        .venue = row.venue,
        .isArchived = row.isArchived,
        .lyricsOnly = row.lyricsOnly,
        .tags = std::move(tagNames),
        .coverPath = row.coverPath,
        .collectionUuid = std::move(collectionUuid),
        .createdAt = row.createdAt,
        .updatedAt = row.updatedAt,
    };
}

SetlistItem SetlistRowMapper::itemToDomain(const SetlistItemRow& row, std::optional<Score> score,
                                           const std::string& setlistUuid) {
    // Decoded before the record is built because the scoreUuid below depends on it.
    const SetlistItemKind kind = setlistItemKindFromStorage(row.kind);
    std::optional<std::string> scoreUuid;
    if (score) {
        scoreUuid = score->uuid();
    } else if (kind == SetlistItemKind::song) {
        // The empty string keeps a song whose version was not joined apart from a break;
        // restoreSetlistItem tests for it before looking the version up.
        scoreUuid = std::string();
    }
    return SetlistItem{
        .uuid = row.uuid,
        .setlistUuid = setlistUuid,
        .scoreUuid = std::move(scoreUuid),
        .sortOrder = static_cast<int>(row.sortOrder),
        .transposition = narrowInt(row.transposition),
        .capo = narrowInt(row.capo),
        .autoscrollSpeed = row.autoscrollSpeed,
        .bpm = narrowInt(row.bpm),
        .notes = row.notes,
        .fontSize = row.fontSize,
        .showChords = row.showChords,
        .showChordDiagrams = row.showChordDiagrams,
        .preferredAccidentals = accidentalsFromStorageOrNull(row.preferredAccidentals),
        .instrumentMode = instrumentModeFromStorageOrNull(row.instrumentMode),
        .fitToScreen = row.fitToScreen,
        .kind = kind,
        .label = row.label,
        .durationSec = narrowInt(row.durationSec),
        .score = std::move(score),
    };
}

SetlistTag SetlistRowMapper::tagToDomain(const SetlistTagRow& row) {
    return SetlistTag{.uuid = row.uuid,
                      .name = row.name,
                      .sortOrder = static_cast<int>(row.sortOrder),
                      .iconName = row.iconName,
                      .createdAt = row.createdAt};
}

SetlistsTableCompanion SetlistRowMapper::toCompanion(const Setlist& s, std::optional<std::int64_t> collectionId) {
    SetlistsTableCompanion others;
    others.description = s.description;
    others.date = s.date;
    others.venue = s.venue;
    others.isArchived = s.isArchived;
    others.lyricsOnly = s.lyricsOnly;
    others.coverPath = s.coverPath;
    // Assigned on purpose: left unassigned, the column would keep its stored deletion time when an
    // upsert meets an existing row.
    others.deletedAt = std::optional<DateTime>();
    if (collectionId) others.collectionId = *collectionId;
    return SetlistsTableCompanion::insert(s.uuid, s.name, s.createdAt, s.updatedAt, others);
}

// The uuid, setlist id, sort order and version id stay unassigned; duplicateIn and
// restoreSetlistItem fill them in before they insert.
SetlistItemsTableCompanion SetlistRowMapper::itemColumns(const SetlistItem& item) {
    SetlistItemsTableCompanion form;
    form.transposition = widenSetlist(item.transposition);
    form.capo = widenSetlist(item.capo);
    form.autoscrollSpeed = item.autoscrollSpeed;
    form.bpm = widenSetlist(item.bpm);
    form.notes = item.notes;
    form.fontSize = item.fontSize;
    form.showChords = item.showChords;
    form.showChordDiagrams = item.showChordDiagrams;
    form.preferredAccidentals = storedName(item.preferredAccidentals);
    form.instrumentMode = storedName(item.instrumentMode);
    form.fitToScreen = item.fitToScreen;
    form.kind = std::string(enumName(item.kind));
    form.label = item.label;
    form.durationSec = widenSetlist(item.durationSec);
    return form;
}

}  // namespace bramet

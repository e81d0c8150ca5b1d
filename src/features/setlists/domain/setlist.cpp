/*
 * Copies, prints, serialises and hashes the setlist records, and reads an entry's stored kind. The
 * copy functions build a whole new record, taking each member from the changes or from the old
 * value. Text, JSON and hash go through shared builders, and times are reduced to instants before
 * they reach them. The fields are listed by hand in these functions, so a new member has to be
 * added to each list.
 */
#include "features/setlists/domain/setlist.hpp"

#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

// Records print and hash their times as plain instants (UTC in the text and
// JSON forms); whether a stored time was local or UTC is not part of them.
TimePoint instantOf(const DateTime& value) {
    return std::chrono::time_point_cast<TimePoint::duration>(value.instant());
}
// Lets optional times take the same path as required ones, with none staying none.
std::optional<TimePoint> instantOf(const std::optional<DateTime>& value) {
    if (!value) return std::nullopt;
    return instantOf(*value);
}

}  // namespace

SetlistItemKind setlistItemKindFromStorage(std::string_view stored) {
    // The empty text is the one case that departs from the enum's declared fallback, which is
    // note.
    if (stored.empty() || stored == "song") return SetlistItemKind::song;
    if (stored == "pause") return SetlistItemKind::pause;
    return SetlistItemKind::note;
}

// Applies each change to the matching member. A member left out of this list would still compile,
// but every copy would fall back to its default: without the isArchived line, renaming an archived
// setlist would bring it back as active. Designated initialisers must also stay in the order the
// struct declares its members.
Setlist Setlist::copyWith(const Changes& c) const {
    return Setlist{
        .uuid = c.uuid.apply(uuid),
        .name = c.name.apply(name),
        .description = c.description.apply(description),
        .date = c.date.apply(date),
        .venue = c.venue.apply(venue),
        .isArchived = c.isArchived.apply(isArchived),
        .lyricsOnly = c.lyricsOnly.apply(lyricsOnly),
        .tags = c.tags.apply(tags),
        .coverPath = c.coverPath.apply(coverPath),
        .collectionUuid = c.collectionUuid.apply(collectionUuid),
        .createdAt = c.createdAt.apply(createdAt),
        .updatedAt = c.updatedAt.apply(updatedAt),
    };
}

std::string Setlist::toString() const {
    return RecordText("Setlist")
        .field("uuid", uuid)
        .field("name", name)
        .field("description", description)
        .field("date", instantOf(date))
        .field("venue", venue)
        .field("isArchived", isArchived)
        .field("lyricsOnly", lyricsOnly)
        .field("tags", tags)
        .field("coverPath", coverPath)
        .field("collectionUuid", collectionUuid)
        .field("createdAt", instantOf(createdAt))
        .field("updatedAt", instantOf(updatedAt))
        .str();
}

// Uses the same field names and order as toString. The two lists are separate here, unlike those
// of SetlistItem, so they have to be changed together.
nlohmann::json Setlist::toJson() const {
    return RecordJson()
        .field("uuid", uuid)
        .field("name", name)
        .field("description", description)
        .field("date", instantOf(date))
        .field("venue", venue)
        .field("isArchived", isArchived)
        .field("lyricsOnly", lyricsOnly)
        .field("tags", tags)
        .field("coverPath", coverPath)
        .field("collectionUuid", collectionUuid)
        .field("createdAt", instantOf(createdAt))
        .field("updatedAt", instantOf(updatedAt))
        .json();
}

// Equal records must hash alike, so only values that the defaulted == also compares may go in.
// Leaving a field out would merely cause more collisions, while adding something == ignores would
// break lookups in hashed containers.
std::size_t Setlist::hash() const {
    return HashBuilder()
        .add(uuid)
        .add(name)
        .add(description)
        .add(instantOf(date))
        .add(venue)
        .add(isArchived)
        .add(lyricsOnly)
        .add(tags)
        .add(coverPath)
        .add(collectionUuid)
        .add(instantOf(createdAt))
        .add(instantOf(updatedAt))
        .value();
}

// Members change independently of each other. Giving a new scoreUuid alone keeps the old joined
// score in the copy, so a caller that swaps the version has to pass both. The same goes for kind:
// turning a song into a pause clears neither its score nor its settings.
SetlistItem SetlistItem::copyWith(const Changes& c) const {
    return SetlistItem{
        .uuid = c.uuid.apply(uuid),
        .setlistUuid = c.setlistUuid.apply(setlistUuid),
        .scoreUuid = c.scoreUuid.apply(scoreUuid),
        .sortOrder = c.sortOrder.apply(sortOrder),
        .transposition = c.transposition.apply(transposition),
        .capo = c.capo.apply(capo),
        .autoscrollSpeed = c.autoscrollSpeed.apply(autoscrollSpeed),
        .bpm = c.bpm.apply(bpm),
        .notes = c.notes.apply(notes),
        .fontSize = c.fontSize.apply(fontSize),
        .showChords = c.showChords.apply(showChords),
        .showChordDiagrams = c.showChordDiagrams.apply(showChordDiagrams),
        .preferredAccidentals = c.preferredAccidentals.apply(preferredAccidentals),
        .instrumentMode = c.instrumentMode.apply(instrumentMode),
        .fitToScreen = c.fitToScreen.apply(fitToScreen),
        .kind = c.kind.apply(kind),
        .label = c.label.apply(label),
        .durationSec = c.durationSec.apply(durationSec),
        .score = c.score.apply(score),
    };
}

namespace {

// One field list for both the text and the JSON form of an entry, so the two cannot drift apart.
// Builder is RecordText or RecordJson; the chain relies on each field call handing back the
// builder, and the caller then finishes it with str or json.
template <typename Builder>
Builder& itemFields(Builder& b, const SetlistItem& i) {
    return b.field("uuid", i.uuid)
        .field("setlistUuid", i.setlistUuid)
        .field("scoreUuid", i.scoreUuid)
        .field("sortOrder", i.sortOrder)
        .field("transposition", i.transposition)
        .field("capo", i.capo)
        .field("autoscrollSpeed", i.autoscrollSpeed)
        .field("bpm", i.bpm)
        .field("notes", i.notes)
        .field("fontSize", i.fontSize)
        .field("showChords", i.showChords)
        .field("showChordDiagrams", i.showChordDiagrams)
        .field("preferredAccidentals", i.preferredAccidentals)
        .field("instrumentMode", i.instrumentMode)
        .field("fitToScreen", i.fitToScreen)
        .field("kind", i.kind)
        .field("label", i.label)
        .field("durationSec", i.durationSec)
        .field("score", i.score);
}

}  // namespace

std::string SetlistItem::toString() const {
    // The builder needs a name because itemFields takes it by non-const reference, which a
    // temporary cannot bind to.
    RecordText text("SetlistItem");
    return itemFields(text, *this).str();
}

nlohmann::json SetlistItem::toJson() const {
    RecordJson json;
    return itemFields(json, *this).json();
}

// The joined score is part of the hash, as it is of ==. The same row read with and without its
// version therefore gives two unequal entries, so a container keyed by whole entries treats them
// as different.
std::size_t SetlistItem::hash() const {
    return HashBuilder()
        .add(uuid)
        .add(setlistUuid)
        .add(scoreUuid)
        .add(sortOrder)
        .add(transposition)
        .add(capo)
        .add(autoscrollSpeed)
        .add(bpm)
        .add(notes)
        .add(fontSize)
        .add(showChords)
        .add(showChordDiagrams)
        .add(preferredAccidentals)
        .add(instrumentMode)
        .add(fitToScreen)
        .add(kind)
        .add(label)
        .add(durationSec)
        .add(score)
        .value();
}

// The icon is written as its stored name, not as the glyph shown for it.
std::string SetlistTag::toString() const {
    return RecordText("SetlistTag")
        .field("uuid", uuid)
        .field("name", name)
        .field("sortOrder", sortOrder)
        .field("iconName", iconName)
        .field("createdAt", instantOf(createdAt))
        .str();
}

nlohmann::json SetlistTag::toJson() const {
    return RecordJson()
        .field("uuid", uuid)
        .field("name", name)
        .field("sortOrder", sortOrder)
        .field("iconName", iconName)
        .field("createdAt", instantOf(createdAt))
        .json();
}

// Covers the same five members as ==, with the creation time reduced to its instant. A renamed or
// reordered folder is thus a different value even though its uuid stays the same.
std::size_t SetlistTag::hash() const {
    return HashBuilder().add(uuid).add(name).add(sortOrder).add(iconName).add(instantOf(createdAt)).value();
}

}  // namespace bramet

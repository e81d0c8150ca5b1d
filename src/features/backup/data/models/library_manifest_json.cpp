/*
 * Converts a LibraryManifest to the library.json document and back. Writing has two routes that
 * share the same per-entry writers: toJson builds the document in memory, while LibraryJsonStream
 * sends it to a sink entry by entry, laid out as encodeBackupJson would print it. The stream takes
 * lists only in their fixed order, fills in the ones passed over and needs finish as its last
 * call. Reading goes through fromJson, where a bad score, setlist, item, setting, folder or tag
 * throws FormatError, while other lists may drop single records.
 */
#include "features/backup/data/models/library_manifest_json.hpp"

#include <iterator>
#include <stdexcept>

#include "core/text/text.hpp"
#include "features/backup/data/models/json_fields.hpp"
#include "features/backup/domain/backup_instant.hpp"
#include "features/songs/domain/booklet_number.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "features/songs/domain/utils/library/version_label.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"

namespace bramet {

using namespace backup_json;
using OJson = nlohmann::ordered_json;

namespace {

// Applied only on reading, by readCollection; collectionJson writes the name as it is held.
constexpr std::size_t kMaxCollectionNameUnits = 60;

// Converting first makes equal instants give equal text, whatever zone the value was held in.
std::string utcText(const DateTime& t) { return backupInstantText(t.toUtc()); }

// None leaves the key out entirely. An empty text is still a value and is written.
template <typename T>
void putWhenSet(OJson& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
}

void putInstantWhenSet(OJson& out, const char* key, const std::optional<DateTime>& value) {
    if (value) out[key] = utcText(*value);
}

// Keeps the key in the document even without a value, for fields whose mere presence the readers
// look at, such as venue in readSetlist.
template <typename T>
void putOrNull(OJson& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
    else out[key] = nullptr;
}

// Trimmed, inner runs of white space to one blank.
std::string collapseSpaces(std::string_view textIn) {
    std::string out;
    bool pendingBlank = false;
    for (std::size_t i = 0; i < textIn.size();) {
        char32_t c = text::decodeUtf8(textIn, i);
        if (text::isWhiteSpace(c)) {
            // White space is only remembered, and only once something has been written, so leading
            // blanks vanish. A trailing run stays pending and is never written: "  a \t b "
            // becomes "a b".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out += ' ';
        pendingBlank = false;
        text::appendUtf8(out, c);
    }
    return out;
}

// Lets the readers treat an empty reference like an absent one, so no record points at an empty
// uuid.
std::optional<std::string> noneWhenEmpty(std::optional<std::string> value) {
    if (value && value->empty()) return std::nullopt;
    return value;
}

// Null counts as missing. The reference points into the object, which must outlive its use.
const Json& requiredList(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v || v->is_null()) throw FormatError("\"" + std::string(key) + "\" is missing");
    if (!v->is_array()) throw FormatError("\"" + std::string(key) + "\" is not a list");
    return *v;
}

const Json& optionalList(const Json& object, std::string_view key) {
    // Static, because the function returns a reference and an absent list needs something that
    // outlives the call.
    static const Json empty = Json::array();
    auto* v = member(object, key);
    if (!v || v->is_null()) return empty;
    if (!v->is_array()) throw FormatError("\"" + std::string(key) + "\" is not a list");
    return *v;
}

void requireObject(const Json& element, std::string_view list) {
    if (!element.is_object()) throw FormatError("an element of \"" + std::string(list) + "\" is not an object");
}

// One element of another type fails the document, but a missing or null list simply gives an empty
// result.
std::vector<std::string> strictTextList(const Json& object, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& v : optionalList(object, key)) {
        if (!v.is_string()) throw FormatError("\"" + std::string(key) + "\" holds a value that is not a text");
        out.push_back(v.get<std::string>());
    }
    return out;
}

// ---- writers -------------------------------------------------------------

OJson mediaLinksJson(const std::vector<MediaLinkEntry>& links) {
    OJson out = OJson::array();
    for (const auto& l : links) {
        OJson o;
        o["kind"] = l.kind;
        o["url"] = l.url;
        putWhenSet(o, "label", l.label);
        o["position"] = l.position;
        out.push_back(std::move(o));
    }
    return out;
}

// OJson keeps insertion order, so the order of these statements is the order of the keys in the
// file. Empty lists are left out, and readSong turns their absence back into empty ones.
OJson songJson(const SongEntry& s) {
    OJson o;
    o["uuid"] = s.uuid;
    o["title"] = s.title;
    putWhenSet(o, "artist", s.artist);
    putWhenSet(o, "coverArtPath", s.coverArtPath);
    if (!s.tagIds.empty()) o["tagIds"] = s.tagIds;
    if (!s.mediaLinks.empty()) o["mediaLinks"] = mediaLinksJson(s.mediaLinks);
    putWhenSet(o, "collectionUuid", s.collectionUuid);
    putWhenSet(o, "bookletNumber", s.bookletNumber);
    putWhenSet(o, "rightsSociety", s.rightsSociety);
    putWhenSet(o, "ccli", s.ccli);
    o["createdAt"] = utcText(s.createdAt);
    o["updatedAt"] = utcText(s.updatedAt);
    return o;
}

OJson scoreJson(const ScoreEntry& s) {
    OJson o;
    o["uuid"] = s.uuid;
    putWhenSet(o, "songUuid", s.songUuid);
    putWhenSet(o, "versionLabel", s.versionLabel);
    putWhenSet(o, "instrument", s.instrument);
    o["title"] = s.title;
    putWhenSet(o, "artist", s.artist);
    putWhenSet(o, "musicalKey", s.musicalKey);
    putWhenSet(o, "bpm", s.bpm);
    putWhenSet(o, "durationSec", s.durationSec);
    putWhenSet(o, "timeSignature", s.timeSignature);
    putWhenSet(o, "notes", s.notes);
    putWhenSet(o, "sourceUrl", s.sourceUrl);
    putWhenSet(o, "coverArtPath", s.coverArtPath);
    o["contentType"] = s.contentType;
    putWhenSet(o, "pdfLocalPath", s.pdfLocalPath);
    putWhenSet(o, "pdfRemoteUrl", s.pdfRemoteUrl);
    putWhenSet(o, "textRawChordPro", s.textRawChordPro);
    o["createdAt"] = utcText(s.createdAt);
    o["updatedAt"] = utcText(s.updatedAt);
    putInstantWhenSet(o, "lastAccessedAt", s.lastAccessedAt);
    if (!s.tagIds.empty()) o["tagIds"] = s.tagIds;
    if (!s.mediaLinks.empty()) o["mediaLinks"] = mediaLinksJson(s.mediaLinks);
    // Cues become an object keyed by url, each holding an array of small objects with l, ms and x.
    // Should a url occur twice, the later list replaces the earlier one.
    if (!s.listenCues.empty()) {
        OJson cues = OJson::object();
        for (const auto& [url, list] : s.listenCues) {
            OJson arr = OJson::array();
            for (const auto& cue : list) {
                OJson c;
                c["l"] = cue.line();
                c["ms"] = cue.ms();
                c["x"] = cue.text();
                arr.push_back(std::move(c));
            }
            cues[url] = std::move(arr);
        }
        o["listenCues"] = std::move(cues);
    }
    return o;
}

OJson setlistJson(const SetlistEntry& s) {
    OJson o;
    o["uuid"] = s.uuid;
    o["name"] = s.name;
    putWhenSet(o, "description", s.description);
    putInstantWhenSet(o, "date", s.date);
    // Written as null when unset, so that readSetlist can set knowsVenue from the key alone.
    putOrNull(o, "venue", s.venue);
    if (!s.tags.empty()) o["tags"] = s.tags;
    putWhenSet(o, "coverPath", s.coverPath);
    // Flags appear only when true; the reader takes a missing one as false.
    if (s.isArchived) o["isArchived"] = true;
    if (s.lyricsOnly) o["lyricsOnly"] = true;
    putWhenSet(o, "collectionUuid", s.collectionUuid);
    o["createdAt"] = utcText(s.createdAt);
    o["updatedAt"] = utcText(s.updatedAt);
    return o;
}

OJson itemJson(const SetlistItemEntry& i) {
    OJson o;
    o["setlistUuid"] = i.setlistUuid;
    // The key is written even for an item without a score. readItem passes it through
    // noneWhenEmpty, which restores none.
    o["scoreUuid"] = i.scoreUuid.value_or("");
    // "song" is the default that readItem fills in, so it is not written. An empty kind is left
    // out too and therefore comes back as "song".
    if (i.kind != "song" && !i.kind.empty()) o["kind"] = i.kind;
    putWhenSet(o, "label", i.label);
    putWhenSet(o, "durationSec", i.durationSec);
    o["sortOrder"] = i.sortOrder;
    o["transposition"] = i.transposition;
    putWhenSet(o, "capo", i.capo);
    putWhenSet(o, "autoscrollSpeed", i.autoscrollSpeed);
    putWhenSet(o, "bpm", i.bpm);
    putWhenSet(o, "notes", i.notes);
    putWhenSet(o, "fontSize", i.fontSize);
    putWhenSet(o, "showChords", i.showChords);
    putWhenSet(o, "showChordDiagrams", i.showChordDiagrams);
    putWhenSet(o, "preferredAccidentals", i.preferredAccidentals);
    putWhenSet(o, "instrumentMode", i.instrumentMode);
    putWhenSet(o, "fitToScreen", i.fitToScreen);
    return o;
}

OJson settingsJson(const ScoreSettingsEntry& s) {
    OJson o;
    o["scoreUuid"] = s.scoreUuid;
    putWhenSet(o, "fontSize", s.fontSize);
    putWhenSet(o, "transposeOffset", s.transposeOffset);
    putWhenSet(o, "showChords", s.showChords);
    putWhenSet(o, "preferredAccidentals", s.preferredAccidentals);
    putWhenSet(o, "chordNotation", s.chordNotation);
    putWhenSet(o, "instrumentMode", s.instrumentMode);
    putWhenSet(o, "capo", s.capo);
    // Written even when empty: a reader tells "cleared" from "not known".
    putOrNull(o, "autoscrollSpeed", s.autoscrollSpeed);
    // These five keys must stay in step with the key list in readSettings, which derives
    // knowsExtendedFields from their presence.
    putOrNull(o, "bpm", s.bpm);
    putOrNull(o, "showChordDiagrams", s.showChordDiagrams);
    putOrNull(o, "fitToScreen", s.fitToScreen);
    putOrNull(o, "pdfContinuous", s.pdfContinuous);
    putInstantWhenSet(o, "updatedAt", s.updatedAt);
    return o;
}

OJson sessionJson(const PlaySessionEntry& s) {
    OJson o;
    o["uuid"] = s.uuid;
    putWhenSet(o, "scoreUuid", s.scoreUuid);
    putWhenSet(o, "deviceUuid", s.deviceUuid);
    o["startedAt"] = utcText(s.startedAt);
    // Day and hour are stored next to the UTC start because they cannot be recovered from it
    // without knowing the zone of the playing device.
    o["localDay"] = s.localDay;
    o["localHour"] = s.localHour;
    o["durationSec"] = s.durationSec;
    if (s.usedAutoscroll) o["usedAutoscroll"] = true;
    if (s.usedMetronome) o["usedMetronome"] = true;
    o["source"] = s.source;
    putWhenSet(o, "setlistUuid", s.setlistUuid);
    return o;
}

OJson folderJson(const FolderEntry& f) {
    OJson e;
    e["name"] = f.name;
    e["iconName"] = f.iconName;
    e["sortOrder"] = f.sortOrder;
    return e;
}

OJson tagJson(const TagEntry& t) {
    OJson e;
    e["uuid"] = t.uuid;
    e["name"] = t.name;
    e["colorIndex"] = t.colorIndex;
    return e;
}

OJson tombstoneJson(const TombstoneEntry& t) {
    OJson e;
    e["kind"] = t.kind;
    e["uuid"] = t.uuid;
    e["deletedAt"] = backupInstantText(t.deletedAt);  // as held
    return e;
}

OJson deviceJson(const PlayDeviceEntry& d) {
    OJson e;
    e["uuid"] = d.uuid;
    e["name"] = d.name;
    e["lastSeenAt"] = utcText(d.lastSeenAt);
    return e;
}

OJson shapeJson(const CustomChordShapeEntry& s) {
    OJson e;
    e["id"] = s.id;
    e["chord"] = s.chord;
    e["instrument"] = s.instrument;
    e["frets"] = s.frets;
    e["fingers"] = s.fingers;
    e["createdAt"] = backupInstantText(s.createdAt);  // as held
    return e;
}

OJson collectionJson(const CollectionEntry& c) {
    OJson e;
    e["uuid"] = c.uuid;
    putWhenSet(e, "name", c.name);
    if (c.numbered) e["numbered"] = true;
    e["position"] = c.position;
    e["createdAt"] = utcText(c.createdAt);
    e["updatedAt"] = utcText(c.updatedAt);
    return e;
}

// ---- readers -------------------------------------------------------------

std::vector<MediaLinkEntry> readMediaLinks(const Json* value) {
    std::vector<MediaLinkEntry> out;
    // Links never fail the document: a value that is no array gives no links, and a malformed
    // element is passed over.
    if (!value || !value->is_array()) return out;
    for (const auto& e : *value) {
        if (!e.is_object()) continue;
        auto kind = lenientText(e, "kind");
        auto url = lenientText(e, "url");
        if (!kind || !url) continue;
        std::optional<std::string> cleaned;
        // A localAudio url is only trimmed, while other kinds must get through the sanitizer.
        // Either way, a link left without a url is dropped.
        if (*kind == "localAudio") cleaned = text::trim(*url);
        else cleaned = MediaLinkParser::sanitize(*url);
        if (!cleaned || cleaned->empty()) continue;
        // The fallback is the number of links kept so far, not the index in the array. If the
        // first of two links is dropped and the second has no position, the second gets 0.
        int position = lenientInt(e, "position").value_or(static_cast<int>(out.size()));
        out.push_back({*kind, *cleaned, lenientText(e, "label"), position});
    }
    return out;
}

ListenCueEntries readListenCues(const Json* value) {
    ListenCueEntries out;
    if (!value || !value->is_object()) return out;
    // Json sorts its object keys, so the urls arrive in key order and not in the order of the
    // file. Entries with an empty url or without usable cues are dropped.
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (it.key().empty()) continue;
        auto cues = ListenCue::fromRaw(it.value());
        if (!cues.empty()) out.emplace_back(it.key(), std::move(cues));
    }
    return out;
}

// Gives none when the song is to be skipped. It can still throw: a createdAt of 5 fails the whole
// document through skippableInstant, while a text that is no date only loses this song.
std::optional<SongEntry> readSong(const Json& o) {
    auto uuid = lenientText(o, "uuid");
    auto title = lenientText(o, "title");
    auto created = skippableInstant(o, "createdAt");
    auto updated = skippableInstant(o, "updatedAt");
    if (!uuid || !title || !created || !updated) return std::nullopt;
    SongEntry s;
    s.uuid = *uuid;
    s.title = *title;
    s.artist = lenientText(o, "artist");
    s.coverArtPath = lenientText(o, "coverArtPath");
    // More forgiving than strictTextList, which readScore uses: an element that is no text is
    // dropped and the remaining tags are kept.
    if (auto* tags = member(o, "tagIds"); tags && tags->is_array()) {
        for (const auto& t : *tags)
            if (t.is_string()) s.tagIds.push_back(t.get<std::string>());
    }
    s.mediaLinks = readMediaLinks(member(o, "mediaLinks"));
    // From here on the fields are optional, so a wrong type leaves them unset instead of losing
    // the song.
    s.collectionUuid = noneWhenEmpty(lenientText(o, "collectionUuid"));
    s.bookletNumber = BookletNumber::normalize(lenientText(o, "bookletNumber"));
    s.rightsSociety = lenientText(o, "rightsSociety");
    s.ccli = lenientText(o, "ccli");
    s.createdAt = *created;
    s.updatedAt = *updated;
    return s;
}

// Has no way to skip a record: a broken required or strict field throws and ends the reading of
// the manifest. The lenient fields, among them songUuid, versionLabel, notes and instrument, fall
// back to none.
ScoreEntry readScore(const Json& o) {
    ScoreEntry s;
    s.uuid = requiredText(o, "uuid");
    s.songUuid = noneWhenEmpty(lenientText(o, "songUuid"));
    auto label = lenientText(o, "versionLabel");
    // The optional text is rebuilt as an optional view into label, which therefore has to stay
    // alive during the call.
    s.versionLabel = normalizeVersionLabel(label ? std::optional<std::string_view>(*label) : std::nullopt);
    s.title = requiredText(o, "title");
    s.artist = strictText(o, "artist");
    s.musicalKey = strictText(o, "musicalKey");
    s.bpm = strictInt(o, "bpm");
    auto duration = lenientInt(o, "durationSec");
    // Both bounds are allowed. 0 or 86401 leaves the duration unset without an error, as does a
    // value that is no integer.
    if (duration && *duration >= 1 && *duration <= 86400) s.durationSec = duration;
    auto signature = strictText(o, "timeSignature");
    s.timeSignature = normalizeTimeSignature(signature ? std::optional<std::string_view>(*signature) : std::nullopt);
    s.notes = lenientText(o, "notes");
    // Must be read before the instrument below, which may be derived from it.
    s.sourceUrl = strictText(o, "sourceUrl");
    std::optional<VersionInstrument> instrument;
    // A stored text takes precedence over the url, even if its name is not recognised. The url is
    // consulted only when the key is missing or holds no text.
    if (auto stored = lenientText(o, "instrument")) {
        instrument = enumFromName<VersionInstrument>(*stored);
    } else {
        instrument = versionInstrumentFromUgUrl(s.sourceUrl ? std::optional<std::string_view>(*s.sourceUrl)
                                                            : std::nullopt);
    }
    // Only bass and ukulele are kept. Any other outcome leaves the field unset, so a stored name
    // of another instrument is not carried over.
    if (instrument == VersionInstrument::bass || instrument == VersionInstrument::ukulele) {
        s.instrument = std::string(enumName(*instrument));
    }
    s.coverArtPath = strictText(o, "coverArtPath");
    s.contentType = requiredText(o, "contentType");
    s.pdfLocalPath = strictText(o, "pdfLocalPath");
    s.pdfRemoteUrl = strictText(o, "pdfRemoteUrl");
    s.textRawChordPro = strictText(o, "textRawChordPro");
    s.createdAt = requiredInstant(o, "createdAt");
    s.updatedAt = requiredInstant(o, "updatedAt");
    s.lastAccessedAt = strictInstant(o, "lastAccessedAt");
    // Strict, unlike the media links and cues that follow: one tag id that is no text fails the
    // document.
    s.tagIds = strictTextList(o, "tagIds");
    s.mediaLinks = readMediaLinks(member(o, "mediaLinks"));
    s.listenCues = readListenCues(member(o, "listenCues"));
    return s;
}

SetlistEntry readSetlist(const Json& o) {
    SetlistEntry s;
    s.uuid = requiredText(o, "uuid");
    s.name = requiredText(o, "name");
    s.description = strictText(o, "description");
    s.date = strictInstant(o, "date");
    // True for a null venue as well, which separates "no venue" from a document that does not
    // carry the field. A venue of another type also counts as known, with none as its value.
    s.knowsVenue = member(o, "venue") != nullptr;
    s.venue = lenientText(o, "venue");
    s.tags = strictTextList(o, "tags");
    s.coverPath = strictText(o, "coverPath");
    // Missing and null both mean false, matching the writer, but a value such as 1 throws.
    s.isArchived = strictBool(o, "isArchived").value_or(false);
    s.lyricsOnly = strictBool(o, "lyricsOnly").value_or(false);
    s.collectionUuid = noneWhenEmpty(lenientText(o, "collectionUuid"));
    s.createdAt = requiredInstant(o, "createdAt");
    s.updatedAt = requiredInstant(o, "updatedAt");
    return s;
}

// Like readScore, throws on a broken item instead of skipping it.
SetlistItemEntry readItem(const Json& o) {
    SetlistItemEntry i;
    i.setlistUuid = requiredText(o, "setlistUuid");
    i.scoreUuid = noneWhenEmpty(lenientText(o, "scoreUuid"));
    auto kind = lenientText(o, "kind");
    // Missing, empty and wrongly typed kinds all become "song", the value the writer leaves out.
    i.kind = (kind && !kind->empty()) ? *kind : "song";
    i.label = lenientText(o, "label");
    auto duration = lenientInt(o, "durationSec");
    // The same range as in readScore: outside 1 to 86400 the duration stays unset.
    if (duration && *duration >= 1 && *duration <= 86400) i.durationSec = duration;
    // Position and transposition have no default, so an item without either fails the document.
    i.sortOrder = requiredInt(o, "sortOrder");
    i.transposition = requiredInt(o, "transposition");
    i.capo = strictInt(o, "capo");
    i.autoscrollSpeed = strictNumber(o, "autoscrollSpeed");
    i.bpm = strictInt(o, "bpm");
    i.notes = strictText(o, "notes");
    i.fontSize = strictNumber(o, "fontSize");
    i.showChords = strictBool(o, "showChords");
    i.showChordDiagrams = strictBool(o, "showChordDiagrams");
    i.preferredAccidentals = strictText(o, "preferredAccidentals");
    i.instrumentMode = strictText(o, "instrumentMode");
    i.fitToScreen = strictBool(o, "fitToScreen");
    return i;
}

FolderEntry readFolder(const Json& o) {
    // Only the name is required; a missing or null icon or order takes its default, while a wrong
    // type throws. Braced initialisers run left to right, so a missing name is the first error
    // reported.
    return {requiredText(o, "name"), strictText(o, "iconName").value_or("folder"),
            strictInt(o, "sortOrder").value_or(0)};
}

// Only scoreUuid is required. A wrong type in any of the fields throws, as does an updatedAt that
// is no date.
ScoreSettingsEntry readSettings(const Json& o) {
    ScoreSettingsEntry s;
    s.scoreUuid = requiredText(o, "scoreUuid");
    s.fontSize = strictNumber(o, "fontSize");
    s.transposeOffset = strictInt(o, "transposeOffset");
    s.showChords = strictBool(o, "showChords");
    s.preferredAccidentals = strictText(o, "preferredAccidentals");
    s.chordNotation = strictText(o, "chordNotation");
    s.instrumentMode = strictText(o, "instrumentMode");
    s.capo = strictInt(o, "capo");
    s.autoscrollSpeed = strictNumber(o, "autoscrollSpeed");
    s.bpm = strictInt(o, "bpm");
    s.showChordDiagrams = strictBool(o, "showChordDiagrams");
    s.fitToScreen = strictBool(o, "fitToScreen");
    s.pdfContinuous = strictBool(o, "pdfContinuous");
    s.updatedAt = strictInstant(o, "updatedAt");
    s.knowsExtendedFields = false;
    // A single one of these keys is enough, even with null as its value. This is why settingsJson
    // writes nulls: a known but cleared bpm differs from a document without these fields.
    for (const char* key : {"autoscrollSpeed", "bpm", "showChordDiagrams", "fitToScreen", "pdfContinuous"}) {
        if (member(o, key)) s.knowsExtendedFields = true;
    }
    return s;
}

TagEntry readTag(const Json& o) {
    return {requiredText(o, "uuid"), requiredText(o, "name"), strictInt(o, "colorIndex").value_or(0)};
}

// A tombstone without uuid, kind or a readable date is skipped. A deletedAt that is neither text
// nor null throws.
std::optional<TombstoneEntry> readTombstone(const Json& o) {
    auto uuid = lenientText(o, "uuid");
    auto kind = lenientText(o, "kind");
    auto at = skippableInstant(o, "deletedAt");
    if (!uuid || !kind || !at) return std::nullopt;
    // The struct takes the kind before the uuid. Both are texts, so swapping them would still
    // compile.
    return TombstoneEntry{*kind, *uuid, *at};
}

// Mixes both rules: uuid, start, day and duration decide whether the session is kept, while the
// references and source are strict.
std::optional<PlaySessionEntry> readSession(const Json& o) {
    auto uuid = lenientText(o, "uuid");
    auto started = skippableInstant(o, "startedAt");
    auto day = lenientText(o, "localDay");
    auto* durationValue = member(o, "durationSec");
    auto duration = lenientInt(o, "durationSec");
    // The strict reads come before the skip test below, so a scoreUuid of the wrong type fails the
    // document even for a session that would have been skipped.
    auto scoreUuid = strictText(o, "scoreUuid");
    auto deviceUuid = strictText(o, "deviceUuid");
    auto source = strictText(o, "source");
    auto setlistUuid = strictText(o, "setlistUuid");
    if (!uuid || !started || !day || !durationValue || !duration) return std::nullopt;
    PlaySessionEntry s;
    s.uuid = *uuid;
    s.scoreUuid = scoreUuid;
    s.deviceUuid = deviceUuid;
    s.startedAt = *started;
    s.localDay = *day;
    auto hour = lenientInt(o, "localHour");
    // An hour outside 0 to 23, or none, is worked out from the start in the zone of the reading
    // device, which may differ from the one where it was played.
    if (hour && *hour >= 0 && *hour <= 23) {
        s.localHour = *hour;
    } else {
        s.localHour = playLocalHourOf(*started);
    }
    s.durationSec = *duration;
    auto* autoscroll = member(o, "usedAutoscroll");
    // The type is tested before get, which would throw on a value that is no boolean. Anything but
    // a plain true counts as false.
    s.usedAutoscroll = autoscroll && autoscroll->is_boolean() && autoscroll->get<bool>();
    auto* metronome = member(o, "usedMetronome");
    s.usedMetronome = metronome && metronome->is_boolean() && metronome->get<bool>();
    s.source = source.value_or("viewer");
    s.setlistUuid = setlistUuid;
    return s;
}

std::optional<PlayDeviceEntry> readDevice(const Json& o) {
    auto uuid = lenientText(o, "uuid");
    auto name = lenientText(o, "name");
    auto seen = skippableInstant(o, "lastSeenAt");
    // No partial device is kept: all three fields must be present and readable.
    if (!uuid || !name || !seen) return std::nullopt;
    return PlayDeviceEntry{*uuid, *name, *seen};
}

std::optional<CustomChordShapeEntry> readShape(const Json& o) {
    // fromJson does not call requireObject for this list, so a stray element is skipped here
    // instead of failing the document.
    if (!o.is_object()) return std::nullopt;
    auto id = lenientText(o, "id");
    auto chord = lenientText(o, "chord");
    auto instrument = lenientText(o, "instrument");
    auto frets = lenientText(o, "frets");
    auto fingers = lenientText(o, "fingers");
    auto created = skippableInstant(o, "createdAt");
    if (!id || !chord || !instrument || !frets || !fingers || !created) return std::nullopt;
    // Five texts in a row go in by position, so their order must follow the struct's fields.
    return CustomChordShapeEntry{*id, *chord, *instrument, *frets, *fingers, *created};
}

std::optional<CollectionEntry> readCollection(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    auto uuid = lenientText(o, "uuid");
    auto created = skippableInstant(o, "createdAt");
    auto updated = skippableInstant(o, "updatedAt");
    // Stricter than readSong: an empty uuid also drops the collection.
    if (!uuid || uuid->empty() || !created || !updated) return std::nullopt;
    CollectionEntry c;
    c.uuid = *uuid;
    if (auto name = lenientText(o, "name")) {
        // Collapsing comes before the cut so that surplus blanks do not use up the limit. A name
        // of nothing but white space ends up empty and stays unset.
        auto collapsed = text::cutUtf16(collapseSpaces(*name), kMaxCollectionNameUnits);
        if (!collapsed.empty()) c.name = collapsed;
    }
    auto* numbered = member(o, "numbered");
    c.numbered = numbered && numbered->is_boolean() && numbered->get<bool>();
    c.position = lenientInt(o, "position").value_or(0);
    c.createdAt = *created;
    c.updatedAt = *updated;
    return c;
}

}  // namespace

int playLocalHourOf(const DateTime& instant) {
    // Floor rounds down before 1970 too. Half a second before the epoch becomes -1, which is hour
    // 23 in UTC, where cutting toward zero would give hour 0.
    std::time_t t = std::chrono::floor<std::chrono::seconds>(instant.instant()).time_since_epoch().count();
    std::tm tm{};
    // Uses the time zone of the running process and fills a tm owned by this call, not a shared
    // buffer, so threads do not overwrite each other's result.
    localtime_r(&t, &tm);
    return tm.tm_hour;
}

// The order of the lists here has to match kStreamLists, or the streamed document would differ
// from this one.
OJson LibraryManifestJson::toJson(const LibraryManifest& m) {
    OJson o;
    // Each always-present list is first set to an array, so it appears as [] when it has no
    // entries. fromJson needs this for scores, setlists, setlistItems and scoreSettings, whose
    // absence it rejects.
    o["songs"] = OJson::array();
    for (const auto& s : m.songs) o["songs"].push_back(songJson(s));
    o["scores"] = OJson::array();
    for (const auto& s : m.scores) o["scores"].push_back(scoreJson(s));
    o["setlists"] = OJson::array();
    for (const auto& s : m.setlists) o["setlists"].push_back(setlistJson(s));
    o["setlistItems"] = OJson::array();
    for (const auto& i : m.setlistItems) o["setlistItems"].push_back(itemJson(i));
    o["scoreSettings"] = OJson::array();
    for (const auto& s : m.scoreSettings) o["scoreSettings"].push_back(settingsJson(s));
    o["folders"] = OJson::array();
    for (const auto& f : m.folders) o["folders"].push_back(folderJson(f));
    o["tags"] = OJson::array();
    for (const auto& t : m.tags) o["tags"].push_back(tagJson(t));
    o["tombstones"] = OJson::array();
    for (const auto& t : m.tombstones) o["tombstones"].push_back(tombstoneJson(t));
    o["playSessions"] = OJson::array();
    for (const auto& s : m.playSessions) o["playSessions"].push_back(sessionJson(s));
    o["playDevices"] = OJson::array();
    for (const auto& d : m.playDevices) o["playDevices"].push_back(deviceJson(d));
    if (!m.customChordShapes.empty()) {
        o["customChordShapes"] = OJson::array();
        for (const auto& s : m.customChordShapes) o["customChordShapes"].push_back(shapeJson(s));
    }
    // Left out when empty, in which case fromJson reports collectionsKnown as false on reading the
    // document back.
    if (!m.collections.empty()) {
        o["collections"] = OJson::array();
        for (const auto& c : m.collections) o["collections"].push_back(collectionJson(c));
    }
    return o;
}

// ---- the streamed document ---------------------------------------------------

namespace {

// One row of the table that drives the stream. A row's index is the list number the public methods
// pass to entry.
struct StreamList {
    const char* key;
    bool optional;  // written only when it has an entry
};

// The lists of library.json in the order toJson writes them.
constexpr StreamList kStreamLists[] = {
    {"songs", false},        {"scores", false},     {"setlists", false},     {"setlistItems", false},
    {"scoreSettings", false}, {"folders", false},   {"tags", false},         {"tombstones", false},
    {"playSessions", false}, {"playDevices", false}, {"customChordShapes", true}, {"collections", true},
};
// Doubles as the position after the last list, which finish hands to moveTo.
constexpr int kStreamListCount = static_cast<int>(std::size(kStreamLists));

}  // namespace

LibraryJsonStream::LibraryJsonStream(Sink sink) : _sink(std::move(sink)) {}

// Does not close the list before it; moveTo does that first. The opening brace of the document
// goes out with the first list opened, and later lists start with a comma instead.
void LibraryJsonStream::open(int list) {
    std::string head = _opened == 0 ? "{\n  \"" : ",\n  \"";
    head += kStreamLists[list].key;
    head += "\": [";
    _sink(head);
    _current = list;
    _entries = 0;
    ++_opened;
}

void LibraryJsonStream::closeCurrent() {
    if (_current < 0) return;
    // An empty list closes right behind its bracket, giving [] as dump does. Otherwise the closing
    // bracket stands on a line of its own.
    _sink(_entries == 0 ? std::string_view("]") : std::string_view("\n  ]"));
    _current = -1;
}

// Brings the stream to the given list: closes the current one, writes the required lists in
// between as empty and opens the target. Going from scores (1) to playSessions (8) writes lists 2
// to 7 as [].
void LibraryJsonStream::moveTo(int list) {
    // What has gone to the sink cannot be taken back, so an earlier list, or any call after
    // finish, is a programming error and throws.
    if (_finished || list < _last) throw std::logic_error("library.json lists go out in their fixed order");
    // The list is already open. Returning here keeps its entry count, on which the commas depend.
    if (list == _current) return;
    closeCurrent();
    for (int next = _last + 1; next < list; ++next) {
        // Optional lists passed over leave no trace, just as toJson omits them.
        if (!kStreamLists[next].optional) {
            open(next);
            closeCurrent();
        }
    }
    // For the end position there is no row to open; the call then only closes and fills up.
    if (list < kStreamListCount) open(list);
    _last = list;
}

namespace {

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no cut sequence (what the JSON library accepts).
bool streamWellFormedUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Checks the length before reading, so a sequence cut off at the end of the text fails instead
    // of reading past it.
    auto cont = [&](std::size_t at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at < n && p[at] >= low && p[at] <= high;
    };
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Two-byte leads start at C2, because C0 and C1 could only encode values that fit in
            // one byte.
            if (!cont(i + 1)) return false;
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 the second byte must be at least A0, or the value would fit in two bytes.
            // After ED it may be at most 9F: ED A0 80 would be the surrogate U+D800 and is
            // refused.
            const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = c == 0xED ? 0x9F : 0xBF;
            if (!cont(i + 1, low, high) || !cont(i + 2)) return false;
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // After F0 a second byte below 90 would be overlong. After F4 one above 8F would pass
            // U+10FFFF.
            const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(i + 1, low, high) || !cont(i + 2) || !cont(i + 3)) return false;
            i += 4;
        } else {
            // A continuation byte without a lead, C0, C1, or F5 and above.
            return false;
        }
    }
    return true;
}

// A JSON string as the JSON library writes it (UTF-8 kept as it is).
void streamAppendString(std::string& out, const std::string& s) {
    if (!streamWellFormedUtf8(s)) {
        // With its default strict handling dump throws here, so broken text raises the same
        // exception as encodeBackupJson.
        out += OJson(s).dump();  // the library's own error for a broken text
        return;
    }
    out += '"';
    // Start of the run not yet copied. Plain stretches are appended in one piece when an escape or
    // the end is reached: for a"b the a goes out at the quote, and the b after the loop.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up pass unchanged, as does 0x7F; only control characters, the quote and
        // the backslash are escaped.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
        }
    }
    out.append(s, plain, std::string::npos);
    out += '"';
}

// `value` as dump(2) writes it when it stands `indent` blanks deep.
void streamAppendValue(std::string& out, const OJson& value, std::size_t indent) {
    // The caller has already written the blanks before the value, so indent only serves its inner
    // lines and closing bracket. With indent 4, members stand 6 blanks in and the closing brace 4.
    switch (value.type()) {
        case OJson::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ",\n";
                first = false;
                out.append(indent + 2, ' ');
                streamAppendString(out, key);
                out += ": ";
                streamAppendValue(out, member, indent + 2);
            }
            out += '\n';
            out.append(indent, ' ');
            out += '}';
            return;
        }
        case OJson::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ",\n";
                first = false;
                out.append(indent + 2, ' ');
                streamAppendValue(out, element, indent + 2);
            }
            out += '\n';
            out.append(indent, ' ');
            out += ']';
            return;
        }
        case OJson::value_t::string:
            streamAppendString(out, value.get_ref<const std::string&>());
            return;
        case OJson::value_t::number_integer:
            // Signed and unsigned numbers are kept apart so that values above the signed 64-bit
            // maximum print correctly.
            out += std::to_string(value.get<std::int64_t>());
            return;
        case OJson::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            return;
        default:
            // Leaving floats to the library gives the same digits as encodeBackupJson.
            out += value.dump();  // floats, booleans, null
            return;
    }
}

}  // namespace

// Common path of all the list methods. moveTo runs first because it resets the entry count when a
// new list opens, and the separator below depends on that count.
void LibraryJsonStream::entry(int list, const OJson& value) {
    moveTo(list);
    // An entry sits two levels deep, four blanks in.
    _buffer.clear();
    _buffer += _entries == 0 ? "\n    " : ",\n    ";
    streamAppendValue(_buffer, value, 4);
    // The entry is complete in the buffer before it goes out, so text that throws while being
    // written leaves no half entry in the sink. The next entry overwrites the buffer.
    _sink(_buffer);
    ++_entries;
}

// The numbers are row indexes in kStreamLists. Changing the table's order means changing them too,
// or entries would land under the wrong key.
void LibraryJsonStream::song(const SongEntry& s) { entry(0, songJson(s)); }
void LibraryJsonStream::score(const ScoreEntry& s) { entry(1, scoreJson(s)); }
void LibraryJsonStream::setlist(const SetlistEntry& s) { entry(2, setlistJson(s)); }
void LibraryJsonStream::setlistItem(const SetlistItemEntry& i) { entry(3, itemJson(i)); }
void LibraryJsonStream::scoreSettings(const ScoreSettingsEntry& s) { entry(4, settingsJson(s)); }
void LibraryJsonStream::folder(const FolderEntry& f) { entry(5, folderJson(f)); }
void LibraryJsonStream::tag(const TagEntry& t) { entry(6, tagJson(t)); }
void LibraryJsonStream::tombstone(const TombstoneEntry& t) { entry(7, tombstoneJson(t)); }
void LibraryJsonStream::playSession(const PlaySessionEntry& s) { entry(8, sessionJson(s)); }
void LibraryJsonStream::playDevice(const PlayDeviceEntry& d) { entry(9, deviceJson(d)); }
void LibraryJsonStream::customChordShape(const CustomChordShapeEntry& s) { entry(10, shapeJson(s)); }
void LibraryJsonStream::collection(const CollectionEntry& c) { entry(11, collectionJson(c)); }

// Must be called once, after the last entry; without it the document has no end. A second call
// throws in moveTo.
void LibraryJsonStream::finish() {
    // Closes the open list and writes the required ones still due. After playDevices (9) only the
    // two optional lists remain, so nothing is added.
    moveTo(kStreamListCount);
    _sink("\n}");
    _finished = true;
}

// Gives a whole manifest or throws; a partly filled one is never returned. Links between records,
// such as an item's scoreUuid, are not checked against the other lists.
LibraryManifest LibraryManifestJson::fromJson(const nlohmann::json& o) {
    if (!o.is_object()) throw FormatError("library.json is not an object");
    LibraryManifest m;
    // A missing songs list reads as empty, and a song may be skipped, but an element that is no
    // object fails the document.
    for (const auto& e : optionalList(o, "songs")) {
        requireObject(e, "songs");
        if (auto s = readSong(e)) m.songs.push_back(std::move(*s));
    }
    // Scores, setlists, items and settings must each be present as a list, though it may be empty.
    for (const auto& e : requiredList(o, "scores")) {
        requireObject(e, "scores");
        m.scores.push_back(readScore(e));
    }
    for (const auto& e : requiredList(o, "setlists")) {
        requireObject(e, "setlists");
        m.setlists.push_back(readSetlist(e));
    }
    for (const auto& e : requiredList(o, "setlistItems")) {
        requireObject(e, "setlistItems");
        m.setlistItems.push_back(readItem(e));
    }
    for (const auto& e : requiredList(o, "scoreSettings")) {
        requireObject(e, "scoreSettings");
        m.scoreSettings.push_back(readSettings(e));
    }
    for (const auto& e : optionalList(o, "folders")) {
        requireObject(e, "folders");
        m.folders.push_back(readFolder(e));
    }
    for (const auto& e : optionalList(o, "tags")) {
        requireObject(e, "tags");
        m.tags.push_back(readTag(e));
    }
    for (const auto& e : optionalList(o, "tombstones")) {
        requireObject(e, "tombstones");
        if (auto t = readTombstone(e)) m.tombstones.push_back(std::move(*t));
    }
    for (const auto& e : optionalList(o, "playSessions")) {
        requireObject(e, "playSessions");
        if (auto s = readSession(e)) m.playSessions.push_back(std::move(*s));
    }
    for (const auto& e : optionalList(o, "playDevices")) {
        requireObject(e, "playDevices");
        if (auto d = readDevice(e)) m.playDevices.push_back(std::move(*d));
    }
    for (const auto& e : optionalList(o, "customChordShapes")) {
        // Without requireObject, an element that is no object is merely skipped; collections work
        // the same way.
        if (auto s = readShape(e)) m.customChordShapes.push_back(std::move(*s));
    }
    for (const auto& e : optionalList(o, "collections")) {
        if (auto c = readCollection(e)) m.collections.push_back(std::move(*c));
    }
    // Looks at the key alone, so an empty list or null also counts as known. This tells "no
    // collections" from a document that does not mention them.
    m.collectionsKnown = member(o, "collections") != nullptr;
    return m;
}

// The two-blank indent is the layout the stream reproduces by hand; changing it here means
// changing open, closeCurrent, entry and streamAppendValue as well.
std::string encodeBackupJson(const nlohmann::ordered_json& document) { return document.dump(2); }

}  // namespace bramet

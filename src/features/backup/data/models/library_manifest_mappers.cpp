// The record <-> entry half of LibraryManifestJson.

#include <ctime>

#include "core/domain/play_source.hpp"
#include "core/utils/enum_names.hpp"
#include "core/data/database/enum_storage_codec.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/songs/domain/song_identity.hpp"

namespace bramet {

using namespace std::chrono;

// Digits below a microsecond are cut off, so on a clock with nanosecond ticks 1.0000015 s becomes
// 1.000001 s. A record time that goes out through here and back through timePointOf can therefore
// differ from the original by less than a microsecond, which matters when the two are compared for
// equality.
DateTime utcDateTimeOf(system_clock::time_point time) {
    return DateTime::utc(time_point_cast<microseconds>(time));
}

DateTime localDateTimeOf(system_clock::time_point time) {
    return DateTime::local(time_point_cast<microseconds>(time));
}

// Works from the instant, so the cast is all that is left to do: it brings the value to the tick
// of system_clock, which differs between platforms.
system_clock::time_point timePointOf(const DateTime& time) {
    return time_point_cast<system_clock::duration>(time.instant());
}

namespace {

// The kind goes out as the member's name, so reordering the enumeration leaves old archives
// readable, while renaming a member makes its links come back as `other`. List order matters more
// than `position`, since entryMediaLinks numbers the links anew by their place in the list.
std::vector<MediaLinkEntry> linkEntries(const std::vector<ScoreMediaLink>& links) {
    std::vector<MediaLinkEntry> out;
    out.reserve(links.size());
    for (const auto& l : links) out.push_back({std::string(enumName(l.kind)), l.url, l.label, l.position});
    return out;
}

// An unset value stays absent instead of turning into a default name, so the matching parse
// function gives none again and "not set" survives the round trip.
template <typename E>
std::optional<std::string> manifestNameOf(const std::optional<E>& value) {
    if (!value) return std::nullopt;
    return std::string(enumName(*value));
}

// Member by name in declaration order; a foreign name gives `fallback`.
template <typename E>
E memberOr(const std::string& text, E fallback) {
    return enumFromName<E>(text).value_or(fallback);
}

}  // namespace

// ---- records -> entries ---------------------------------------------------

ScoreEntry LibraryManifestJson::scoreToEntry(const Score& s, const ListenCueEntries& cues) {
    // The version keeps its own copy of title, artist, cover, tags and links although the song
    // entry has them too: songOf falls back on these copies when an archive has no song entry for
    // the version.
    ScoreEntry e;
    e.uuid = s.uuid();
    e.songUuid = s.songUuid();
    e.versionLabel = s.versionLabel();
    e.instrument = s.instrument();
    e.title = s.title();
    e.artist = s.artist();
    e.musicalKey = s.musicalKey();
    e.bpm = s.bpm();
    e.durationSec = s.durationSec();
    e.timeSignature = s.timeSignature();
    e.notes = s.notes();
    e.sourceUrl = s.sourceUrl();
    e.coverArtPath = s.coverArtPath();
    // The three words written here are the ones contentOf compares against, so both places must
    // change together. Content that is neither PDF nor text is marked "unloaded", which keeps the
    // entry but says that it carries no body.
    if (const auto* pdf = std::get_if<PdfContent>(&s.content())) {
        e.contentType = "pdf";
        e.pdfLocalPath = pdf->localFilePath;
        e.pdfRemoteUrl = pdf->remoteUrl;
    } else if (const auto* text = std::get_if<TextContent>(&s.content())) {
        e.contentType = "text";
        e.textRawChordPro = text->rawChordPro;
    } else {
        e.contentType = "unloaded";
    }
    e.createdAt = utcDateTimeOf(s.createdAt());
    e.updatedAt = utcDateTimeOf(s.updatedAt());
    if (s.lastAccessedAt()) e.lastAccessedAt = utcDateTimeOf(*s.lastAccessedAt());
    e.tagIds = s.tagIds();
    e.mediaLinks = linkEntries(s.mediaLinks());
    // A link whose cue list is empty gets no entry, so a reader cannot tell it from a link that
    // has no cues at all.
    for (const auto& [url, list] : cues) {
        if (!list.empty()) e.listenCues.emplace_back(url, list);
    }
    return e;
}

// Filled by position: the order must follow the fields of SongEntry. The two times at the end have
// the same type, so swapping them would compile and silently exchange creation and update.
SongEntry LibraryManifestJson::songToEntry(const Song& s) {
    return {s.uuid,          s.title,         s.artist, s.coverArtPath, s.tagIds,
            linkEntries(s.mediaLinks),        s.collectionUuid,         s.bookletNumber,
            s.rightsSociety, s.ccli,          utcDateTimeOf(s.createdAt), utcDateTimeOf(s.updatedAt)};
}

TagEntry LibraryManifestJson::scoreTagToEntry(const Tag& t) { return {t.uuid, t.name, t.colorIndex}; }

// The cast is spelled out because a brace list refuses an implicit narrowing conversion.
CollectionEntry LibraryManifestJson::collectionToEntry(const Collection& c) {
    return {c.uuid(), c.name(), c.numbered(), static_cast<int>(c.position()), utcDateTimeOf(c.createdAt()),
            utcDateTimeOf(c.updatedAt())};
}

CustomChordShapeEntry LibraryManifestJson::customChordShapeToEntry(const CustomChordShape& s) {
    return {s.id, s.chord, s.instrument, s.frets, s.fingers, localDateTimeOf(s.createdAt)};
}

SetlistEntry LibraryManifestJson::setlistToEntry(const Setlist& s) {
    SetlistEntry e;
    e.uuid = s.uuid;
    e.name = s.name;
    e.description = s.description;
    e.date = s.date;
    e.venue = s.venue;
    e.tags = s.tags;
    e.coverPath = s.coverPath;
    e.isArchived = s.isArchived;
    e.lyricsOnly = s.lyricsOnly;
    e.collectionUuid = s.collectionUuid;
    e.createdAt = s.createdAt;
    e.updatedAt = s.updatedAt;
    // Set whether or not the setlist has a venue, so it speaks of what the entry can express and
    // not of the value.
    e.knowsVenue = true;
    return e;
}

SetlistItemEntry LibraryManifestJson::itemToEntry(const SetlistItem& i, const std::string& setlistUuid) {
    SetlistItemEntry e;
    e.setlistUuid = setlistUuid;
    // Any other kind of item leaves `scoreUuid` at its default, even if the record still holds a
    // score.
    if (i.kind == SetlistItemKind::song) e.scoreUuid = i.scoreUuid;
    e.kind = std::string(enumName(i.kind));
    e.label = i.label;
    e.durationSec = i.durationSec;
    e.sortOrder = i.sortOrder;
    // Unset and 0 become the same value in the archive. The fields copied below keep their own
    // state.
    e.transposition = i.transposition.value_or(0);
    e.capo = i.capo;
    e.autoscrollSpeed = i.autoscrollSpeed;
    e.bpm = i.bpm;
    e.notes = i.notes;
    e.fontSize = i.fontSize;
    e.showChords = i.showChords;
    e.showChordDiagrams = i.showChordDiagrams;
    e.preferredAccidentals = manifestNameOf(i.preferredAccidentals);
    e.instrumentMode = manifestNameOf(i.instrumentMode);
    e.fitToScreen = i.fitToScreen;
    return e;
}

FolderEntry LibraryManifestJson::tagToFolderEntry(const SetlistTag& t) { return {t.name, t.iconName, t.sortOrder}; }

ScoreSettingsEntry LibraryManifestJson::settingsToEntry(const ScoreSettings& s) {
    ScoreSettingsEntry e;
    e.scoreUuid = s.scoreId;
    e.fontSize = s.fontSize;
    e.transposeOffset = s.transposeOffset;
    e.showChords = s.showChords;
    e.preferredAccidentals = manifestNameOf(s.preferredAccidentals);
    // Two notations keep their names and any other is written "letters", which
    // entryToScoreSettings reads as angloSaxon. These are fixed words, not enumName results, so
    // renaming a member does not change the format.
    if (s.chordNotation) {
        if (*s.chordNotation == ChordNotation::nashville) e.chordNotation = "nashville";
        else if (*s.chordNotation == ChordNotation::roman) e.chordNotation = "roman";
        else e.chordNotation = "letters";
    }
    e.instrumentMode = manifestNameOf(s.instrumentMode);
    e.capo = s.capo;
    e.autoscrollSpeed = s.autoscrollSpeed;
    e.bpm = s.bpm;
    e.showChordDiagrams = s.showChordDiagrams;
    e.fitToScreen = s.fitToScreen;
    e.pdfContinuous = s.pdfContinuous;
    e.updatedAt = utcDateTimeOf(s.updatedAt);
    // Set for each entry made here, even where the optional fields are unset.
    e.knowsExtendedFields = true;
    return e;
}

PlaySessionEntry LibraryManifestJson::playSessionToEntry(const PlaySession& s) {
    PlaySessionEntry e;
    e.uuid = s.uuid;
    e.scoreUuid = s.scoreUuid;
    e.deviceUuid = s.deviceUuid;
    e.startedAt = s.startedAt;
    e.localDay = s.localDay;
    e.localHour = s.localHour;
    // Whole seconds; a fraction is cut off.
    e.durationSec = static_cast<int>(duration_cast<seconds>(s.duration).count());
    e.usedAutoscroll = s.usedAutoscroll;
    e.usedMetronome = s.usedMetronome;
    e.source = std::string(enumName(s.source));
    e.setlistUuid = s.setlistUuid;
    return e;
}

PlayDeviceEntry LibraryManifestJson::playDeviceToEntry(const PlayDevice& d) { return {d.uuid, d.name, d.lastSeenAt}; }

AppSettingsEntry LibraryManifestJson::appSettingsToEntry(const AppSettings& s) {
    AppSettingsEntry e;
    e.themeMode = std::string(enumName(s.themeMode));
    e.contrastMode = std::string(enumName(s.contrastMode));
    e.fontFamily = std::string(enumName(s.fontFamily));
    e.colorPalette = std::string(enumName(s.colorPalette));
    e.defaultFontSize = s.defaultFontSize;
    e.defaultShowChords = s.defaultShowChords;
    e.defaultAccidentals = std::string(enumName(s.defaultAccidentals));
    e.defaultChordNotation = std::string(enumName(s.defaultChordNotation));
    // The absence of degrees is written as a word because entryToAppSettings ignores an absent
    // field. With "letters" the restore sees a value that is neither nashville nor roman and
    // clears the setting; with nothing written, the device's current degrees would stay.
    e.defaultDegrees = s.defaultDegrees ? std::string(enumName(*s.defaultDegrees)) : std::string("letters");
    e.defaultInstrumentMode = std::string(enumName(s.defaultInstrumentMode));
    e.localeCode = s.localeCode;
    e.defaultShowSectionHeaders = s.defaultShowSectionHeaders;
    e.defaultShowChorusBar = s.defaultShowChorusBar;
    e.defaultShowMetadata = s.defaultShowMetadata;
    e.defaultShowChordDiagrams = s.defaultShowChordDiagrams;
    e.defaultPinChordDiagrams = s.defaultPinChordDiagrams;
    e.chordLabelFill = s.chordLabelFill;
    e.defaultPdfContinuous = s.defaultPdfContinuous;
    e.showHomeGreeting = s.showHomeGreeting;
    e.showHomeResume = s.showHomeResume;
    e.autoFetchCovers = s.autoFetchCovers;
    e.showCovers = s.showCovers;
    e.usageTrackingEnabled = s.usageTrackingEnabled;
    e.sortAscending = s.sortAscending;
    e.sortBy = s.sortBy;
    e.dateFormat = s.dateFormat;
    e.updatedAt = s.updatedAt;
    return e;
}

// ---- entries -> records ---------------------------------------------------

ScoreContent LibraryManifestJson::contentOf(const ScoreEntry& e) {
    // A text entry without its text becomes empty text content, not unloaded content. An unknown
    // type is not an error: it gives UnloadedContent.
    if (e.contentType == "pdf") return PdfContent{e.pdfLocalPath, e.pdfRemoteUrl};
    if (e.contentType == "text") return TextContent{e.textRawChordPro.value_or("")};
    return UnloadedContent{};
}

// What belongs to the song (title, artist, cover, tags, links, collection and rights data) is
// taken from `song`, and the entry's own copies are ignored. The song must therefore be settled
// first, for instance by songOf, which also translates the tag ids.
Score LibraryManifestJson::entryToScore(const ScoreEntry& e, const Song& song, const ScoreOptions& o) {
    Score::Fields f;
    f.uuid = o.uuid.value_or(e.uuid);
    f.songUuid = song.uuid;
    // With `keepVersionLabel` false and no label in the options, the version ends up without a
    // label: the entry's label is not a fallback.
    f.versionLabel = o.keepVersionLabel ? e.versionLabel : o.versionLabel;
    f.instrument = e.instrument;
    // One entry does not tell how many versions its song has, so this is a fixed start value and
    // not a count of the archive.
    f.versionCount = 1;
    f.title = song.title;
    f.artist = song.artist;
    f.musicalKey = e.musicalKey;
    f.bpm = e.bpm;
    f.durationSec = e.durationSec;
    f.timeSignature = e.timeSignature;
    f.notes = e.notes;
    f.content = contentOf(e);
    if (o.keepSourceUrl) f.sourceUrl = e.sourceUrl;
    f.coverArtPath = song.coverArtPath;
    f.tagIds = song.tagIds;
    f.collectionUuid = song.collectionUuid;
    f.bookletNumber = song.bookletNumber;
    f.rightsSociety = song.rightsSociety;
    f.ccli = song.ccli;
    f.mediaLinks = song.mediaLinks;
    f.createdAt = o.createdAt.value_or(timePointOf(e.createdAt));
    f.updatedAt = o.updatedAt.value_or(timePointOf(e.updatedAt));
    // The option wins over the entry's time; with neither, the score counts as not yet opened.
    if (o.lastAccessedAt) f.lastAccessedAt = o.lastAccessedAt;
    else if (e.lastAccessedAt) f.lastAccessedAt = timePointOf(*e.lastAccessedAt);
    return Score(std::move(f));
}

ScoreSettings LibraryManifestJson::entryToScoreSettings(const ScoreSettingsEntry& e, TimePoint now) {
    ScoreSettings s;
    s.scoreId = e.scoreUuid;
    s.fontSize = e.fontSize;
    s.transposeOffset = e.transposeOffset;
    s.showChords = e.showChords;
    s.showChordDiagrams = e.showChordDiagrams;
    s.preferredAccidentals = parseAccidentals(e.preferredAccidentals);
    // An absent or unknown word matches none of the three and leaves the notation at its default.
    // parseChordNotation differs: it turns an unknown name into angloSaxon.
    if (e.chordNotation == "nashville") s.chordNotation = ChordNotation::nashville;
    else if (e.chordNotation == "roman") s.chordNotation = ChordNotation::roman;
    else if (e.chordNotation == "letters") s.chordNotation = ChordNotation::angloSaxon;
    s.instrumentMode = parseInstrumentMode(e.instrumentMode);
    s.capo = e.capo;
    s.autoscrollSpeed = e.autoscrollSpeed;
    s.bpm = e.bpm;
    s.fitToScreen = e.fitToScreen;
    s.pdfContinuous = e.pdfContinuous;
    // `now` stands in only for an entry without a time, so a dated entry keeps its age when it is
    // compared with other settings.
    s.updatedAt = e.updatedAt ? timePointOf(*e.updatedAt) : now;
    return s;
}

AppSettings LibraryManifestJson::entryToAppSettings(const AppSettingsEntry& e, const AppSettings& current,
                                                    DateTime now) {
    // Starts from the current settings, so a field the entry lacks keeps the device's value. The
    // locale is the exception, as its absence has a meaning of its own, and the update time falls
    // back to `now` instead.
    AppSettings s = current;
    if (e.themeMode) s.themeMode = parseThemeMode(e.themeMode);
    if (e.contrastMode) s.contrastMode = parseContrastMode(e.contrastMode);
    if (e.fontFamily) s.fontFamily = parseFontFamily(e.fontFamily);
    // The palette is read by its own storage function and not by memberOr as the fields above, so
    // the name written by appSettingsToEntry has to be one which that function knows.
    if (e.colorPalette) s.colorPalette = colorPaletteFromStorage(*e.colorPalette);
    if (e.defaultFontSize) s.defaultFontSize = *e.defaultFontSize;
    // The dereference holds because the parse functions give none only for absent text, which the
    // condition has ruled out; an unknown name gives their default member. The same goes for
    // notation and instrument mode below.
    if (e.defaultAccidentals) s.defaultAccidentals = *parseAccidentals(e.defaultAccidentals);
    if (e.defaultChordNotation) s.defaultChordNotation = *parseChordNotation(e.defaultChordNotation);
    if (e.defaultDegrees) {
        auto degrees = parseChordNotation(e.defaultDegrees);
        // Only nashville and roman count as degrees. "letters", or an unknown name that falls back
        // to angloSaxon, clears the setting: present but not a degree means "no degrees".
        bool isDegree = degrees == ChordNotation::nashville || degrees == ChordNotation::roman;
        s.defaultDegrees = isDegree ? degrees : std::nullopt;
    }
    if (e.defaultInstrumentMode) s.defaultInstrumentMode = *parseInstrumentMode(e.defaultInstrumentMode);
    // An entry without a locale means "follow the system language".
    s.localeCode = e.localeCode;
    // Tests presence, not truth: a stored false overwrites a current true, and only an absent flag
    // leaves the field alone.
    auto flag = [](const std::optional<bool>& value, bool& field) {
        if (value) field = *value;
    };
    flag(e.defaultShowChords, s.defaultShowChords);
    flag(e.defaultShowSectionHeaders, s.defaultShowSectionHeaders);
    flag(e.defaultShowChorusBar, s.defaultShowChorusBar);
    flag(e.defaultShowMetadata, s.defaultShowMetadata);
    flag(e.defaultShowChordDiagrams, s.defaultShowChordDiagrams);
    flag(e.defaultPinChordDiagrams, s.defaultPinChordDiagrams);
    flag(e.chordLabelFill, s.chordLabelFill);
    flag(e.defaultPdfContinuous, s.defaultPdfContinuous);
    flag(e.showHomeGreeting, s.showHomeGreeting);
    flag(e.showHomeResume, s.showHomeResume);
    flag(e.autoFetchCovers, s.autoFetchCovers);
    flag(e.showCovers, s.showCovers);
    flag(e.usageTrackingEnabled, s.usageTrackingEnabled);
    flag(e.sortAscending, s.sortAscending);
    if (e.sortBy) s.sortBy = *e.sortBy;
    if (e.dateFormat) s.dateFormat = e.dateFormat;
    s.updatedAt = e.updatedAt.value_or(now);
    return s;
}

PlaySession LibraryManifestJson::entryToPlaySession(const PlaySessionEntry& e) {
    PlaySession s;
    s.uuid = e.uuid;
    s.scoreUuid = e.scoreUuid;
    s.deviceUuid = e.deviceUuid;
    s.startedAt = e.startedAt;
    // Day and hour are taken over, not computed again from `startedAt`, so a session restored in
    // another time zone keeps the day and hour it was recorded with.
    s.localDay = e.localDay;
    s.localHour = e.localHour;
    // The entry holds whole seconds: a session of 90.7 s was written as 90 and comes back as 90 s.
    s.duration = seconds(e.durationSec);
    s.usedAutoscroll = e.usedAutoscroll;
    s.usedMetronome = e.usedMetronome;
    // An unknown source does not cost the session; it is counted as played from the viewer.
    s.source = enumFromName<PlaySource>(e.source).value_or(PlaySource::viewer);
    s.setlistUuid = e.setlistUuid;
    return s;
}

PlayDevice LibraryManifestJson::entryToPlayDevice(const PlayDeviceEntry& e) { return {e.uuid, e.name, e.lastSeenAt}; }

// An entry that names no song gets a song uuid derived from its own uuid alone. Title and artist
// play no part, so equal titles do not join two such entries into one song.
std::string LibraryManifestJson::songUuidOf(const ScoreEntry& e) {
    if (e.songUuid) return *e.songUuid;
    return SongIdentity::forLegacyScore(e.uuid);
}

// The song entry, when given, wins as a whole and the two sources are not mixed field by field: a
// song entry without an artist gives a song without one, even if the version names an artist. The
// uuid comes from the caller, so a restore can place the song under a different one.
Song LibraryManifestJson::songOf(const ScoreEntry& e, const SongEntry* song, const std::string& songUuid,
                                 const std::map<std::string, std::string>& tagUuidMap) {
    Song s;
    s.uuid = songUuid;
    s.title = song ? song->title : e.title;
    s.artist = song ? song->artist : e.artist;
    s.coverArtPath = song ? song->coverArtPath : e.coverArtPath;
    s.tagIds = resolveTagIds(song ? song->tagIds : e.tagIds, tagUuidMap);
    s.mediaLinks = entryMediaLinks(song ? song->mediaLinks : e.mediaLinks);
    // A version entry has no fallback for these four, so without a song entry they stay at their
    // defaults.
    if (song) {
        s.collectionUuid = song->collectionUuid;
        s.bookletNumber = song->bookletNumber;
        s.rightsSociety = song->rightsSociety;
        s.ccli = song->ccli;
    }
    s.createdAt = timePointOf(song ? song->createdAt : e.createdAt);
    s.updatedAt = timePointOf(song ? song->updatedAt : e.updatedAt);
    return s;
}

// Positions are numbered anew from the list order and the stored ones are ignored: links stored
// with positions 5 and 9 come back as 0 and 1, without gaps or duplicates. An unknown kind keeps
// its link as `other`.
std::vector<ScoreMediaLink> LibraryManifestJson::entryMediaLinks(const std::vector<MediaLinkEntry>& links) {
    std::vector<ScoreMediaLink> out;
    out.reserve(links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& l = links[i];
        out.push_back({enumFromName<ScoreMediaKind>(l.kind).value_or(ScoreMediaKind::other), l.url, l.label,
                       static_cast<int>(i)});
    }
    return out;
}

// Ids keep their order and those missing from the map are dropped: with a mapped to x and c to y,
// the ids a, b, c give x, y. Two ids mapped to the same tag yield it twice. An empty map, the
// default in songOf, gives a song without tags.
std::vector<std::string> LibraryManifestJson::resolveTagIds(const std::vector<std::string>& ids,
                                                            const std::map<std::string, std::string>& tagUuidMap) {
    std::vector<std::string> out;
    if (ids.empty() || tagUuidMap.empty()) return out;
    for (const auto& id : ids) {
        auto it = tagUuidMap.find(id);
        if (it != tagUuidMap.end()) out.push_back(it->second);
    }
    return out;
}

AppThemeMode LibraryManifestJson::parseThemeMode(const std::optional<std::string>& t) {
    return t ? memberOr(*t, AppThemeMode::system) : AppThemeMode::system;
}

AppContrastMode LibraryManifestJson::parseContrastMode(const std::optional<std::string>& t) {
    return t ? memberOr(*t, AppContrastMode::system) : AppContrastMode::system;
}

AppFontFamily LibraryManifestJson::parseFontFamily(const std::optional<std::string>& t) {
    return t ? memberOr(*t, AppFontFamily::atkinsonHyperlegible) : AppFontFamily::atkinsonHyperlegible;
}

// Absent text and an unknown name give different results here: none for the first, angloSaxon for
// the second. entryToAppSettings relies on it when it dereferences the result for a field that is
// present.
std::optional<ChordNotation> LibraryManifestJson::parseChordNotation(const std::optional<std::string>& t) {
    if (!t) return std::nullopt;
    return memberOr(*t, ChordNotation::angloSaxon);
}

std::optional<InstrumentMode> LibraryManifestJson::parseInstrumentMode(const std::optional<std::string>& t) {
    if (!t) return std::nullopt;
    return memberOr(*t, InstrumentMode::keyboard);
}

std::optional<PreferredAccidentals> LibraryManifestJson::parseAccidentals(const std::optional<std::string>& t) {
    if (!t) return std::nullopt;
    return memberOr(*t, PreferredAccidentals::automatic);
}

}  // namespace bramet

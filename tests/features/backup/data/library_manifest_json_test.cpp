// library.json, app_settings.json and manifest.json: byte-for-byte round
// trips of golden documents, and the strict, lenient and skip reading rules.

#include <gtest/gtest.h>

#include "core/data/database/date_time_codec.hpp"
#include "features/backup/data/models/app_settings_json.hpp"
#include "features/backup/data/models/backup_manifest_json.hpp"
#include "features/backup/data/models/json_fields.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "support/test_paths.hpp"
#include "core/data/database_test_support.hpp"

namespace bramet::test {
namespace {

using nlohmann::json;

// Feeds fixture files and hand-built JSON through LibraryManifestJson, AppSettingsJson and
// BackupManifestJson, then checks the entries, the error thrown or the text written back. The
// reading cases build a document from minimalWith and score that is valid but for the detail under
// test, so a failure points at one rule. The streaming cases replay a manifest through
// LibraryJsonStream, list by list in its fixed order, and hold the text against toJson followed by
// encodeBackupJson. The tests share no state; those whose result depends on local time pin the
// zone before they read anything.
std::filesystem::path fixture(const char* name) { return sourceDir() / "tests/fixtures/backup" / name; }

LibraryManifest read(const json& j) { return LibraryManifestJson::fromJson(j); }

// A minimal library.json with one element added to one list.
json minimalWith(const char* list, json element) {
    // These four lists are the ones a reader insists on. They start out empty so that a document
    // built for another list, such as tags, is not refused for a missing key.
    json o = {{"scores", json::array()}, {"setlists", json::array()}, {"setlistItems", json::array()},
              {"scoreSettings", json::array()}};
    // Replaces the empty list when the name is one of the four and adds a new key otherwise.
    // json::array makes the braces mean a list of one; bare braces around a single json value may
    // be taken as a copy of that value.
    o[list] = json::array({std::move(element)});
    return o;
}

json score(json extra = json::object()) {
    json o = {{"uuid", "v"},
              {"title", "T"},
              {"contentType", "text"},
              {"createdAt", "2024-01-01T00:00:00.000Z"},
              {"updatedAt", "2024-01-01T00:00:00.000Z"}};
    // update overwrites keys that are already there, so extra can spoil a field as well as add
    // one: {"updatedAt": "soon"} leaves four good fields and one bad.
    o.update(extra);
    return o;
}

TEST(LibraryManifestJsonTest, GoldenDocumentsRoundTripByteForByte) {
    // Pinned before parsing and held until the text is written, because the fixture has a local
    // deletion time whose meaning depends on the zone.
    ScopedTimeZone zone("Europe/Rome");
    auto libraryText = readFile(fixture("library.json"));
    // Ends the test when the fixture cannot be read, since the next line dereferences the result.
    ASSERT_TRUE(libraryText);
    auto library = read(json::parse(*libraryText));
    EXPECT_EQ(encodeBackupJson(LibraryManifestJson::toJson(library)), *libraryText);
    EXPECT_TRUE(library.knowsCollections());
    ASSERT_EQ(library.scores.size(), 2u);
    EXPECT_EQ(library.scores[0].listenCues.size(), 1u);
    EXPECT_FALSE(library.tombstones[0].deletedAt.isUtc()) << "a local deletion time stays local";
    // An empty venue with knowsVenue set means the key was there without a value. A document that
    // lacks the key also gives an empty venue, but with knowsVenue false, so the flag is what
    // tells the two apart.
    EXPECT_FALSE(library.setlists[0].venue);
    EXPECT_TRUE(library.setlists[0].knowsVenue);

    auto settingsText = readFile(fixture("app_settings.json"));
    ASSERT_TRUE(settingsText);
    auto settings = AppSettingsJson::fromJson(json::parse(*settingsText));
    EXPECT_EQ(encodeBackupJson(AppSettingsJson::toJson(settings)), *settingsText);
}

// The document streamed entry by entry, as a full backup writes it.
std::string streamed(const LibraryManifest& m) {
    std::string out;
    // The sink appends each piece to out by reference, so out is declared first and outlives the
    // stream.
    LibraryJsonStream stream([&](std::string_view bytes) { out.append(bytes); });
    // The loops follow the order the stream demands; moving songs below tags would make it throw
    // std::logic_error once both hold entries. An empty list makes no call at all, so the stream
    // itself has to account for the lists it passes over.
    for (const auto& e : m.songs) stream.song(e);
    for (const auto& e : m.scores) stream.score(e);
    for (const auto& e : m.setlists) stream.setlist(e);
    for (const auto& e : m.setlistItems) stream.setlistItem(e);
    for (const auto& e : m.scoreSettings) stream.scoreSettings(e);
    for (const auto& e : m.folders) stream.folder(e);
    for (const auto& e : m.tags) stream.tag(e);
    for (const auto& e : m.tombstones) stream.tombstone(e);
    for (const auto& e : m.playSessions) stream.playSession(e);
    for (const auto& e : m.playDevices) stream.playDevice(e);
    for (const auto& e : m.customChordShapes) stream.customChordShape(e);
    for (const auto& e : m.collections) stream.collection(e);
    // Completes the document, so out may be read only after it. For an empty manifest this is the
    // only call made, and the text must still equal the one toJson gives.
    stream.finish();
    return out;
}

TEST(LibraryManifestJsonTest, TheStreamedDocumentIsTheWrittenOneByteForByte) {
    ScopedTimeZone zone("Europe/Rome");
    auto libraryText = readFile(fixture("library.json"));
    ASSERT_TRUE(libraryText);
    const auto golden = read(json::parse(*libraryText));

    LibraryManifest empty;
    LibraryManifest onlyLater;  // lists before and between left empty
    // With songs to folders empty, the stream has to pass six lists before the first tag, and four
    // more between tags and collections. It must treat each as toJson does: an empty playSessions
    // is still written, an empty customChordShapes is left out.
    onlyLater.tags = golden.tags;
    onlyLater.collections = golden.collections;
    LibraryManifest awkward;  // texts a writer must escape, nested lines
    SongEntry song;
    song.uuid = "s";
    // Quote, backslash, line break, tab and the control character 1 all need escaping in JSON,
    // while \xc3\xa8 is a valid two-byte UTF-8 letter. The space after \x01 matters: without it
    // the compiler would read the letters of caff as further hex digits.
    song.title = "Quote \" back\\slash \n tab\t \x01 caff\xc3\xa8";
    song.tagIds = {"a", "b"};
    // Two entries in one list bring in the separator between elements, which a single entry would
    // not.
    awkward.songs = {song, song};
    ScoreEntry score;
    score.uuid = "v";
    score.title = "T";
    score.contentType = "text";
    score.textRawChordPro = "{title: T}\n[G]line\n\n";
    score.listenCues = {{"file:///a.ogg", {ListenCue(1, 250, "x"), ListenCue(2, 500, "y\nz")}}};
    awkward.scores = {score};

    const struct {
        const char* name;
        // A reference, so the manifests are not copied into the table; all four live until the end
        // of the test.
        const LibraryManifest& manifest;
    } cases[] = {{"golden", golden}, {"empty", empty}, {"only later lists", onlyLater}, {"awkward", awkward}};
    for (const auto& c : cases) {
        EXPECT_EQ(streamed(c.manifest), encodeBackupJson(LibraryManifestJson::toJson(c.manifest))) << c.name;
    }
    // The loop only shows that both writers agree with each other. This ties the streamed text to
    // the fixture itself.
    EXPECT_EQ(streamed(golden), *libraryText);

    LibraryManifest broken;  // a cut UTF-8 sequence fails both alike
    // The byte 0xc3 announces a two-byte character and nothing follows it. The manifests above
    // hold copies of song, so changing it here does not touch them.
    song.title = "caff\xc3";
    broken.songs = {song};
    EXPECT_THROW(encodeBackupJson(LibraryManifestJson::toJson(broken)), nlohmann::json::type_error);
    EXPECT_THROW(streamed(broken), nlohmann::json::type_error);
}

// Giving the stream a tag closes every list before it, so a song that comes later is refused
// instead of landing in the wrong place.
TEST(LibraryManifestJsonTest, TheStreamRefusesAListOutOfOrder) {
    std::string out;
    LibraryJsonStream stream([&](std::string_view bytes) { out.append(bytes); });
    stream.tag(TagEntry{.uuid = "t", .name = "Tag"});
    SongEntry song;
    song.uuid = "s";
    EXPECT_THROW(stream.song(song), std::logic_error);
    // The refused song has not spoilt the stream: it can still be finished. After that even a tag,
    // which was in order before, is refused.
    stream.finish();
    EXPECT_THROW(stream.tag(TagEntry{.uuid = "u", .name = "Other"}), std::logic_error);
}

TEST(LibraryManifestJsonTest, ListsThatMustBeThereAndListsThatMayNot) {
    const json base = minimalWith("scores", score());
    for (const char* required : {"scores", "setlists", "setlistItems", "scoreSettings"}) {
        // Each round erases from a fresh copy, so exactly one required key is missing at a time.
        json o = base;
        o.erase(required);
        EXPECT_THROW(read(o), backup_json::FormatError) << required;
    }
    auto m = read(base);
    // Optional lists that are absent read as empty, just as if the document had held an empty
    // list.
    EXPECT_TRUE(m.songs.empty());
    EXPECT_TRUE(m.tags.empty());
    EXPECT_TRUE(m.folders.empty());
    EXPECT_FALSE(m.knowsCollections()) << "no collections key";

    // Both documents yield no collections, so the list alone cannot tell them apart;
    // knowsCollections can. The difference carries over to writing, where a default manifest
    // leaves the key out.
    json withEmpty = base;
    withEmpty["collections"] = json::array();
    EXPECT_TRUE(read(withEmpty).knowsCollections()) << "an empty collections list still speaks about them";
}

// Optional fields are read leniently: a value of the wrong type, out of range or unknown becomes
// none, and the version around it survives. For durationSec the upper bound is inclusive, so
// 86400, a full day, is kept and 86401 is not.
TEST(LibraryManifestJsonTest, VersionFieldsAreReadByTheirRules) {
    const struct {
        const char* name;
        // Merged over the valid fields of score(), so the field named here is the only thing that
        // differs from a plain version.
        json extra;
        std::function<void(const ScoreEntry&)> check;
    } cases[] = {
        {"duration 0 is none", {{"durationSec", 0}}, [](auto& e) { EXPECT_FALSE(e.durationSec); }},
        {"duration 86401 is none", {{"durationSec", 86401}}, [](auto& e) { EXPECT_FALSE(e.durationSec); }},
        {"duration as text is none", {{"durationSec", "12"}}, [](auto& e) { EXPECT_FALSE(e.durationSec); }},
        {"duration 86400 is kept", {{"durationSec", 86400}}, [](auto& e) { EXPECT_EQ(e.durationSec, 86400); }},
        {"guitar is no instrument", {{"instrument", "guitar"}}, [](auto& e) { EXPECT_FALSE(e.instrument); }},
        {"bass from an Ultimate Guitar address",
         {{"sourceUrl", "https://tabs.ultimate-guitar.com/tab/x/song-bass-12345"}},
         [](auto& e) { EXPECT_EQ(e.instrument, "bass"); }},
        {"three links without positions",
         {{"mediaLinks", json::array({{{"kind", "spotify"}, {"url", "https://open.spotify.com/track/1"}},
                                      {{"kind", "localAudio"}, {"url", "  /a.m4a "}},
                                      {{"kind", "other"}, {"url", "https://example.com/x"}}})}},
         [](auto& e) {
             // ASSERT_EQ returns from this lambda only, which is enough to keep the indexing below
             // within range.
             ASSERT_EQ(e.mediaLinks.size(), 3u);
             // The links carry no position, so each takes its index in the list: 0, 1 and 2.
             EXPECT_EQ(e.mediaLinks[0].position, 0);
             EXPECT_EQ(e.mediaLinks[1].position, 1);
             // Blanks around the address are trimmed. A localAudio link may be a plain path,
             // whereas a youtube link has to be a web address.
             EXPECT_EQ(e.mediaLinks[1].url, "/a.m4a");
             EXPECT_EQ(e.mediaLinks[2].position, 2);
         }},
        {"a youtube link that is no web address is dropped",
         {{"mediaLinks", json::array({{{"kind", "youtube"}, {"url", "javascript:alert(1)"}}})}},
         [](auto& e) { EXPECT_TRUE(e.mediaLinks.empty()); }},
        {"a bad time signature is none", {{"timeSignature", "5/3"}},
         [](auto& e) { EXPECT_FALSE(e.timeSignature); }},
        {"empty song uuid is none", {{"songUuid", ""}}, [](auto& e) { EXPECT_FALSE(e.songUuid); }},
    };
    for (const auto& c : cases) {
        auto m = read(minimalWith("scores", score(c.extra)));
        // Holds for the whole table: no bad optional field may cost the version itself.
        ASSERT_EQ(m.scores.size(), 1u) << c.name;
        c.check(m.scores[0]);
    }
}

// What is wrong, and in which list, decides the outcome. A song without createdAt is dropped
// alone, but a createdAt of 5 has the wrong type and fails the whole document. A version without a
// uuid fails it too, while a collection with an empty uuid is merely skipped.
TEST(LibraryManifestJsonTest, StrictFailuresMakeTheDocumentUnreadableAndSkipsDropOneEntry) {
    const json song = {{"uuid", "s"},
                       {"title", "T"},
                       {"createdAt", "2024-01-01T00:00:00Z"},
                       {"updatedAt", "2024-01-01T00:00:00Z"}};
    // Takes the object by value and returns the changed copy, so the shared song and item stay
    // valid for the other cases. The with helper below works the same way.
    auto without = [](json o, const char* key) {
        o.erase(key);
        return o;
    };
    auto with = [](json o, const char* key, json value) {
        o[key] = std::move(value);
        return o;
    };
    const json item = {{"setlistUuid", "set"}, {"scoreUuid", "v"}, {"sortOrder", 0}, {"transposition", 0}};
    const struct {
        const char* name;
        json document;
        // False means that reading must throw FormatError. Entries and list are then not looked
        // at, which is why the setlist item cases can leave the list name empty.
        bool readable;
        std::size_t entries;  // of the list checked
        const char* list;
    } cases[] = {
        {"song without createdAt is skipped", minimalWith("songs", without(song, "createdAt")), true, 0, "songs"},
        {"song with createdAt 5 is unreadable", minimalWith("songs", with(song, "createdAt", 5)), false, 0, "songs"},
        {"song element that is no object", minimalWith("songs", 5), false, 0, "songs"},
        {"version without uuid", minimalWith("scores", without(score(), "uuid")), false, 0, "scores"},
        {"version with a bad instant", minimalWith("scores", score({{"updatedAt", "soon"}})), false, 0, "scores"},
        {"tag without uuid", minimalWith("tags", json{{"name", "x"}}), false, 0, "tags"},
        {"item without transposition", minimalWith("setlistItems", without(item, "transposition")), false, 0, ""},
        {"item without sortOrder", minimalWith("setlistItems", without(item, "sortOrder")), false, 0, ""},
        {"session with 12.5 seconds is skipped",
         minimalWith("playSessions", json{{"uuid", "p"},
                                          {"startedAt", "2024-01-01T10:00:00Z"},
                                          {"localDay", "2024-01-01"},
                                          {"durationSec", 12.5}}),
         true, 0, "playSessions"},
        {"shape that is no object is skipped", minimalWith("customChordShapes", "x"), true, 0, "customChordShapes"},
        {"collection with empty uuid is skipped",
         minimalWith("collections", json{{"uuid", ""},
                                         {"createdAt", "2024-01-01T00:00:00Z"},
                                         {"updatedAt", "2024-01-01T00:00:00Z"}}),
         true, 0, "collections"},
    };
    for (const auto& c : cases) {
        if (!c.readable) {
            EXPECT_THROW(read(c.document), backup_json::FormatError) << c.name;
            continue;
        }
        auto m = read(c.document);
        // Made a std::string so that == compares the text; comparing two const char pointers would
        // compare addresses.
        std::string list = c.list;
        // A name not listed here counts as collections, so a readable case for another list needs
        // its own branch.
        std::size_t got = list == "songs"               ? m.songs.size()
                          : list == "playSessions"      ? m.playSessions.size()
                          : list == "customChordShapes" ? m.customChordShapes.size()
                                                        : m.collections.size();
        EXPECT_EQ(got, c.entries) << c.name;
    }
}

TEST(LibraryManifestJsonTest, SetlistSettingsSessionAndCollectionDefaults) {
    ScopedTimeZone zone("Europe/Rome");
    json o = minimalWith("scores", score());
    o["setlists"] = json::array({{{"uuid", "a"},
                                  {"name", "No venue key"},
                                  {"createdAt", "2024-01-01T00:00:00Z"},
                                  {"updatedAt", "2024-01-01T00:00:00Z"}}});
    // Names no kind and no score, which gives the kind "song" with an empty scoreUuid. sortOrder
    // and transposition have to stay, because an item without either makes the document
    // unreadable.
    o["setlistItems"] = json::array({{{"setlistUuid", "a"}, {"sortOrder", 1}, {"transposition", 0}}});
    o["scoreSettings"] = json::array({{{"scoreUuid", "v"}, {"fontSize", 14}}});
    o["folders"] = json::array({{{"name", "Gigs"}}});
    o["playSessions"] = json::array({{{"uuid", "p"},
                                      {"startedAt", "2024-01-01T10:00:00Z"},
                                      {"localDay", "2024-01-01"},
                                      {"localHour", 24},
                                      {"durationSec", 60}}});
    o["collections"] = json::array({{{"uuid", "c1"},
                                     {"name", std::string(61, 'x')},
                                     {"createdAt", "2024-01-01T00:00:00Z"},
                                     {"updatedAt", "2024-01-01T00:00:00Z"}},
                                    {{"uuid", "c2"},
                                     {"name", "   "},
                                     {"numbered", "yes"},
                                     {"createdAt", "2024-01-01T00:00:00Z"},
                                     {"updatedAt", "2024-01-01T00:00:00Z"}}});
    auto m = read(o);
    EXPECT_FALSE(m.setlists[0].knowsVenue);
    EXPECT_EQ(m.setlistItems[0].kind, "song");
    EXPECT_FALSE(m.setlistItems[0].scoreUuid);
    // Only scoreUuid and fontSize were given, so the entry records that the document said nothing
    // about the later fields. The whole number 14 is accepted where a double is kept.
    EXPECT_FALSE(m.scoreSettings[0].knowsExtendedFields);
    EXPECT_EQ(m.scoreSettings[0].fontSize, 14.0);
    EXPECT_EQ(m.folders[0].iconName, "folder");
    // An hour runs from 0 to 23, so 24 is replaced. In January Rome is one hour ahead of UTC, so a
    // start at 10:00 UTC gives 11; without the zone pinned above, the result would follow the
    // machine.
    EXPECT_EQ(m.playSessions[0].localHour, 11) << "hour 24 gives the local hour of the start";
    EXPECT_EQ(m.playSessions[0].source, "viewer");
    // A name of 61 characters is cut to 60 rather than refused, and one made only of blanks counts
    // as no name. "yes" is no boolean, so numbered falls back to false.
    EXPECT_EQ(m.collections[0].name, std::string(60, 'x'));
    EXPECT_FALSE(m.collections[1].name);
    EXPECT_FALSE(m.collections[1].numbered);
}

TEST(LibraryManifestJsonTest, WritersLeaveOutWhatIsNotSetAndWriteWhatMustAlwaysBeThere) {
    LibraryManifest m;
    SetlistEntry s;
    s.uuid = "a";
    s.name = "Gig";
    m.setlists.push_back(s);
    SetlistItemEntry pause;
    pause.setlistUuid = "a";
    pause.kind = "pause";
    m.setlistItems.push_back(pause);
    ScoreSettingsEntry settings;
    settings.scoreUuid = "v";
    m.scoreSettings.push_back(settings);
    auto o = LibraryManifestJson::toJson(m);
    // contains is asked first because operator[] on a non-const object adds a missing key as null,
    // after which the key would seem to have been written.
    EXPECT_TRUE(o["setlists"][0].contains("venue"));
    EXPECT_TRUE(o["setlists"][0]["venue"].is_null());
    EXPECT_FALSE(o["setlists"][0].contains("isArchived"));
    // An item without a score is written with an empty text, not with null and not without the
    // key.
    EXPECT_EQ(o["setlistItems"][0]["scoreUuid"], "");
    EXPECT_EQ(o["setlistItems"][0]["kind"], "pause");
    EXPECT_EQ(o["setlistItems"][0]["transposition"], 0);
    EXPECT_TRUE(o["scoreSettings"][0]["bpm"].is_null());
    // Collections and chord shapes are left out when there is nothing to say about them, while
    // playSessions is written even when empty.
    EXPECT_FALSE(o.contains("collections"));
    EXPECT_FALSE(o.contains("customChordShapes"));
    EXPECT_TRUE(o["playSessions"].is_array());
}

TEST(LibraryManifestJsonTest, RecordsBecomeEntriesAsTheArchiveWritesThem) {
    ScoreSettings latin;
    latin.scoreId = "v";
    latin.chordNotation = ChordNotation::latin;
    // The entry stores latin as "letters". Since entryToScoreSettings turns "letters" into
    // angloSaxon, this field alone does not bring latin back.
    EXPECT_EQ(LibraryManifestJson::settingsToEntry(latin).chordNotation, "letters");

    PlaySession session;
    session.duration = std::chrono::milliseconds(59'900);
    // 59,900 ms are cut to 59 whole seconds, not rounded up to 60.
    EXPECT_EQ(LibraryManifestJson::playSessionToEntry(session).durationSec, 59);

    SetlistItem item;
    item.kind = SetlistItemKind::note;
    item.scoreUuid = "";
    auto entry = LibraryManifestJson::itemToEntry(item, "set");
    // An empty uuid in the record becomes none in the entry. The transposition is set to 0 even
    // for a note, as readers refuse an item that lacks it.
    EXPECT_FALSE(entry.scoreUuid);
    EXPECT_EQ(entry.transposition, 0);
}

TEST(LibraryManifestJsonTest, TolerantReadersOfMemberNames) {
    using J = LibraryManifestJson;
    EXPECT_EQ(J::parseThemeMode("dark"), AppThemeMode::dark);
    // An unknown name falls back to a default instead of failing, so a name this reader does not
    // know cannot block a restore.
    EXPECT_EQ(J::parseThemeMode("neon"), AppThemeMode::system);
    EXPECT_EQ(J::parseFontFamily(std::nullopt), AppFontFamily::atkinsonHyperlegible);
    // For the notation, absent and unknown differ: no value stays none, an unknown one becomes
    // angloSaxon.
    EXPECT_EQ(J::parseChordNotation(std::nullopt), std::nullopt);
    EXPECT_EQ(J::parseChordNotation("klingon"), ChordNotation::angloSaxon);
    EXPECT_EQ(J::parseInstrumentMode("banjo"), InstrumentMode::keyboard);
    EXPECT_EQ(J::parseAccidentals("flat"), PreferredAccidentals::flat);

    ScoreSettingsEntry e;
    e.scoreUuid = "v";
    // Through entryToScoreSettings an unknown notation gives none, unlike parseChordNotation
    // above, which would answer angloSaxon. A bad name in a stored entry thus leaves the score
    // without a choice of its own.
    const struct {
        const char* stored;
        std::optional<ChordNotation> expected;
    } notations[] = {{"letters", ChordNotation::angloSaxon}, {"german", std::nullopt}, {"roman", ChordNotation::roman}};
    for (const auto& n : notations) {
        e.chordNotation = n.stored;
        EXPECT_EQ(J::entryToScoreSettings(e, {}).chordNotation, n.expected) << n.stored;
    }
}

TEST(LibraryManifestJsonTest, AppSettingsFromAnArchive) {
    AppSettings current = AppSettings::defaults().copyWith(
        {.themeMode = AppThemeMode::dark, .fontFamily = AppFontFamily::openDyslexic, .localeCode = std::string("es")});
    AppSettingsEntry bare;  // no theme, font or locale
    bare.showCovers = false;
    // A missing theme or font keeps the current one, here dark and openDyslexic. A missing locale
    // is itself an answer and clears the current "es". What the archive does state, such as
    // showCovers, replaces the current value.
    auto restored = LibraryManifestJson::entryToAppSettings(bare, current, DateTime::nowUtc());
    EXPECT_EQ(restored.themeMode, AppThemeMode::dark);
    EXPECT_EQ(restored.fontFamily, AppFontFamily::openDyslexic);
    EXPECT_FALSE(restored.localeCode) << "no locale in the archive: follow the system language";
    EXPECT_FALSE(restored.showCovers);

    AppSettingsEntry degrees;
    // Not every notation will do for degrees: "latin" gives none, "roman" is taken.
    degrees.defaultDegrees = "latin";
    EXPECT_FALSE(LibraryManifestJson::entryToAppSettings(degrees, current, {}).defaultDegrees);
    degrees.defaultDegrees = "roman";
    EXPECT_EQ(LibraryManifestJson::entryToAppSettings(degrees, current, {}).defaultDegrees, ChordNotation::roman);

    // A wrong type is strict here: a font size given as text fails the whole settings document.
    EXPECT_THROW(AppSettingsJson::fromJson(json{{"defaultFontSize", "large"}}), backup_json::FormatError);
}

TEST(LibraryManifestJsonTest, ManifestKeysAndKinds) {
    BackupManifest m;
    // No zone is pinned in this test, so instant 0 must come out as midnight UTC whatever the
    // machine's zone is.
    m.exportedAt = DateTime::fromMillisecondsSinceEpoch(0, false);
    auto o = BackupManifestJson::toJson(m);
    EXPECT_FALSE(o.contains("sha256"));
    EXPECT_EQ(o["exportedAt"], "1970-01-01T00:00:00.000Z") << "written in UTC";
    std::vector<std::string> keys;
    // Walks the keys in the order they are written. "version" first and "kind" last is not
    // alphabetical, so the object must keep insertion order, which plain nlohmann::json does not.
    for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "exportedAt", "appVersion", "totalScores", "totalSetlists",
                                              "totalScoreSettings", "hasAppSettings", "kind"}));

    // Dumping and parsing turns the ordered object into the plain json that the test then alters.
    // The variable hides the read helper for the rest of this test.
    json read = json::parse(o.dump());
    read.erase("kind");
    // A manifest without a kind counts as a full backup. The comparison is case-sensitive, so
    // "Setlist" is no setlist transfer while "setlist" is.
    EXPECT_EQ(BackupManifestJson::fromJson(read).kind, "full");
    read["kind"] = "Setlist";
    EXPECT_FALSE(BackupManifestJson::fromJson(read).isSetlistTransfer());
    read["kind"] = "setlist";
    EXPECT_TRUE(BackupManifestJson::fromJson(read).isSetlistTransfer());
    // The kind is valid by now, so the count given as text is the only cause of the failure.
    read["totalScores"] = "12";
    EXPECT_THROW(BackupManifestJson::fromJson(read), backup_json::FormatError);
}

}  // namespace
}  // namespace bramet::test

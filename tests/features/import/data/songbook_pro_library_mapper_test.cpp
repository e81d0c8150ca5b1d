/*
 * Checks how the parsed JSON of a SongBook Pro backup becomes a bundle of scores, settings, tags
 * and setlists, without a zip or a file. Most tests hand a literal JSON tree to the local map
 * function, which fixes the version and the clock, and compare the manifest that comes back. The
 * listening links are also tested directly on their own function, since their text rules have more
 * cases than a whole song shows well. The remaining tests cover songs left out with a reason, the
 * import's limits, and uuids that stay the same between reads.
 */
#include <gtest/gtest.h>

#include "features/import/data/songbook_pro_library_mapper.hpp"
#include "features/import/data/songbook_pro_listen_links.hpp"
#include "features/import/domain/services/songbook_pro_importer.hpp"

namespace bramet {
namespace {

using nlohmann::json;
using Reason = SongbookProSkipReason;

// Fixed so that two runs over the same data can be compared as a whole.
const DateTime kMapperNow = DateTime::utc(DateTime::Microseconds(std::chrono::sys_days{std::chrono::year{2026} / 5 / 1}));

// Without PDFs given, a song of type 2 finds no file, which is how the missing PDF case below
// comes about.
SongbookProImportBundle map(const json& data, const SongbookProLibraryMapper::PdfFiles& pdfs = {}) {
    return SongbookProLibraryMapper::map(data, "1.0", pdfs, [] { return kMapperNow; });
}

json textSong(int id, const std::string& name, const std::string& content, json extra = json::object()) {
    json s{{"Id", id}, {"name", name}, {"type", 1}, {"content", content}};
    // An extra written as {} in a table is a JSON null, and update throws on anything but an
    // object. Keys in extra replace the defaults, so {"type", 3} turns this into a song of another
    // type.
    if (extra.is_object()) s.update(extra);
    return s;
}

// The pointer leads into the bundle and is good only while the bundle lives. A null result is an
// expected outcome: not every score has settings.
const ScoreSettingsEntry* settingsOf(const SongbookProImportBundle& b, const std::string& uuid) {
    for (const auto& s : b.manifest.scoreSettings) {
        if (s.scoreUuid == uuid) return &s;
    }
    return nullptr;
}

TEST(SongbookProLibraryMapperTest, MapsTheFieldsOfOneTextSong) {
    struct Case {
        const char* name;
        json extra;
        std::string content;
        std::optional<std::string> key;
        // The transposition also says whether a settings entry is expected at all: a value, even
        // 0, means there is one, and empty means there is none.
        std::optional<int> bpm, duration, transposition, capo;
        std::string text;
    };
    const std::string body = "{key: G}\n[G]Hello";
    // The values follow from a few rules. A shift of 14 is clamped to 11, and -2.7 loses its
    // fraction and becomes -2. Key 3 gives C and beats the G in the text, while key 0 leaves the
    // text's key in force. A capo note of 2 found after a link moves the text up two semitones, G
    // to A, but a Capo of 3 in the JSON wins over the note and the chords stay in G. Tempo 120
    // creates a settings entry with offset 0, which a duration does not.
    const Case cases[] = {
        {"key 0: the text's key", {{"key", 0}}, body, "G", {}, {}, {}, {}, body},
        {"key 0, no key in the text", {{"key", 0}}, "[G]Hello", {}, {}, {}, {}, {}, "[G]Hello"},
        {"key 12: none from the field", {{"key", 12}}, "[G]Hello", {}, {}, {}, {}, {}, "[G]Hello"},
        {"key 3: C", {{"key", 3}}, body, "C", {}, {}, {}, {}, body},
        {"KeyShift 14 clamps to 11", {{"KeyShift", 14}}, "[G]Hello", {}, {}, {}, 11, {}, "[G]Hello"},
        {"KeyShift as a float truncates", {{"KeyShift", -2.7}}, "[G]Hello", {}, {}, {}, -2, {}, "[G]Hello"},
        {"Duration 90000: none", {{"Duration", 90000}}, "[G]Hello", {}, {}, {}, {}, {}, "[G]Hello"},
        {"Duration 90", {{"Duration", 90}}, "[G]Hello", {}, {}, 90, {}, {}, "[G]Hello"},
        {"TempoInt 0: no tempo", {{"TempoInt", 0}}, "[G]Hello", {}, {}, {}, {}, {}, "[G]Hello"},
        {"TempoInt 120", {{"TempoInt", 120}}, "[G]Hello", {}, 120, {}, 0, {}, "[G]Hello"},
        {"a capo note after a link raises the text",
         {},
         "{key: G}\n[G]Hello\nListen: https://youtu.be/abc capo 2",
         "A",
         {},
         {},
         0,
         2,
         "{key: A}\n[A]Hello"},
        {"the JSON capo wins and leaves the chords",
         {{"Capo", 3}},
         "{key: G}\n[G]Hello\nListen: https://youtu.be/abc capo 2",
         "G",
         {},
         {},
         0,
         3,
         "{key: G}\n[G]Hello"},
    };
    for (const auto& c : cases) {
        const auto b = map(json{{"songs", json::array({textSong(7, "Song", c.content, c.extra)})}});
        ASSERT_EQ(b.manifest.scores.size(), 1u) << c.name;
        const auto& s = b.manifest.scores[0];
        EXPECT_EQ(s.musicalKey, c.key) << c.name;
        EXPECT_EQ(s.bpm, c.bpm) << c.name;
        EXPECT_EQ(s.durationSec, c.duration) << c.name;
        EXPECT_EQ(s.textRawChordPro, c.text) << c.name;
        const auto* settings = settingsOf(b, s.uuid);
        // Compares presence in both directions, so an entry that should not exist fails just as a
        // missing one does.
        EXPECT_EQ(settings != nullptr, c.transposition.has_value()) << c.name;
        if (settings && c.transposition) {
            EXPECT_EQ(settings->transposeOffset, c.transposition) << c.name;
            EXPECT_EQ(settings->capo, c.capo) << c.name;
            EXPECT_FALSE(settings->knowsExtendedFields) << c.name;
        }
    }
}

TEST(SongbookProLibraryMapperTest, TakesListeningLinksOutOfTheText) {
    struct Case {
        const char* name;
        std::optional<std::string> text, url;
        // Each link holds its site, its address, its label if it has one, and its position counted
        // from 0.
        std::vector<MediaLinkEntry> links;
        std::optional<std::string> sourceUrl, cleaned;
        std::optional<int> capo;
    };
    // A link to a listening site leaves the text together with its label and any capo note.
    // "track/1capo 4" is cut into the address ending in track/1 and capo 4. With two links on a
    // line the label could belong to either, so "A:" stays in the text and neither link gets it.
    // An address that is no listening link is kept as the source when it comes from the Url field,
    // and stays where it is when it comes from the text.
    const Case cases[] = {
        {"labelled link and capo note",
         "[C]La\nListen: https://youtu.be/abc capo 2",
         {},
         {{"youtube", "https://youtu.be/abc", "Listen", 0}},
         {},
         "[C]La",
         2},
        {"the same link in Url and text is one",
         "[C]La\nhttps://youtu.be/abc",
         "https://youtu.be/abc",
         {{"youtube", "https://youtu.be/abc", std::nullopt, 0}},
         {},
         "[C]La",
         {}},
        {"a link to another site stays in the text; the Url is the source",
         "[C]La\nsee https://example.com/tab",
         "https://example.com/song",
         {},
         "https://example.com/song",
         "[C]La\nsee https://example.com/tab",
         {}},
        {"a capo glued to the link", "x\nhttps://open.spotify.com/track/1capo 4", {},
         {{"spotify", "https://open.spotify.com/track/1", std::nullopt, 0}}, {}, "x", 4},
        {"two links on one line get no label", "A: https://youtu.be/a https://youtu.be/b", {},
         {{"youtube", "https://youtu.be/a", std::nullopt, 0}, {"youtube", "https://youtu.be/b", std::nullopt, 1}}, {},
         "A:", {}},
    };
    for (const auto& c : cases) {
        const auto r = songbookProListenLinks(c.text, c.url);
        EXPECT_EQ(r.links, c.links) << c.name;
        EXPECT_EQ(r.sourceUrl, c.sourceUrl) << c.name;
        EXPECT_EQ(r.text, c.cleaned) << c.name;
        EXPECT_EQ(r.capo, c.capo) << c.name;
    }
}

TEST(SongbookProLibraryMapperTest, ListsTheSongsThatCannotComeIn) {
    // Of the eight songs, two come in, four are listed with a reason, and the two marked as
    // deleted appear in neither list. Deleted counts both as true and as 1. An empty text is
    // accepted, but content that is a number is not.
    const auto b = map(json{{"songs", json::array({
                                          textSong(1, "Kept", "[C]la"),
                                          textSong(2, "Odd type", "x", {{"type", 3}, {"author", "Band"}}),
                                          json{{"Id", 3}, {"name", " "}, {"type", 1}, {"content", "x"}},
                                          json{{"Id", 4}, {"name", "No text"}, {"type", 1}, {"content", 5}},
                                          json{{"Id", 5}, {"name", "Lost pdf"}, {"type", 2}, {"content", "a.pdf"}},
                                          textSong(6, "Gone", "x", {{"Deleted", true}}),
                                          textSong(8, "Gone too", "x", {{"Deleted", 1}}),
                                          textSong(9, "Empty text is fine", ""),
                                      })}});
    std::vector<std::string> titles;
    for (const auto& s : b.manifest.scores) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Kept", "Empty text is fine"}));
    // The list keeps the order of the songs in the backup. The blank title comes out as an empty
    // string, and the author is carried along so that the user can recognise the song.
    const std::vector<SongbookProSkippedSong> skipped{{"Odd type", "Band", Reason::unsupportedType},
                                                      {"", std::nullopt, Reason::missingTitleOrContent},
                                                      {"No text", std::nullopt, Reason::missingTitleOrContent},
                                                      {"Lost pdf", std::nullopt, Reason::missingPdf}};
    EXPECT_EQ(b.skippedSongs, skipped);
}

// The ChordPro import's caps hold here too: a 30 MB text or a 5 MB title
// was stored as it came. Such songs are left out with their reason (their
// title cut for the list), and songs past the number one import takes are
// counted, not mapped.
TEST(SongbookProLibraryMapperTest, SongsPastTheImportsCapsAreLeftOutAndSaid) {
    constexpr std::size_t kText = SongbookProLibraryMapper::kMaxTextBytes;
    constexpr std::size_t kField = SongbookProLibraryMapper::kMaxFieldBytes;
    struct Case {
        const char* what;
        json song;
        bool imported;
    };
    // The text and title caps are tried at their exact length and one byte above it, which catches
    // a comparison that is off by one.
    const Case cases[] = {
        {"a text as long as allowed", textSong(1, "A", std::string(kText, 'x')), true},
        {"a text one byte longer", textSong(2, "B", std::string(kText + 1, 'x')), false},
        {"a title as long as allowed", textSong(3, std::string(kField, 't'), "[C]la"), true},
        {"a title one byte longer", textSong(4, std::string(kField + 1, 't'), "[C]la"), false},
        {"an artist past the cap", textSong(5, "E", "[C]la", {{"author", std::string(5'000'000, 'a')}}), false},
        {"a link past the cap", textSong(6, "F", "[C]la", {{"Url", "https://x.example/" + std::string(kField, 'u')}}),
         false},
    };
    for (const auto& c : cases) {
        const auto bundle = map(json{{"songs", json::array({c.song})}});
        EXPECT_EQ(bundle.manifest.scores.size(), c.imported ? 1u : 0u) << c.what;
        if (c.imported) continue;
        ASSERT_EQ(bundle.skippedSongs.size(), 1u) << c.what;
        EXPECT_EQ(bundle.skippedSongs[0].reason, Reason::tooLong) << c.what;
        // A title that was itself too long must not reach the list in full; the cut may leave up
        // to three bytes beyond the cap.
        EXPECT_LE(bundle.skippedSongs[0].title.size(), kField + 3) << c.what;
        EXPECT_LE(bundle.skippedSongs[0].artist.value_or("").size(), kField + 3) << c.what;
    }

    json many = json::array();
    // 25 songs more than the import takes, so exactly 25 must be counted.
    for (int i = 1; i <= static_cast<int>(SongbookProLibraryMapper::kMaxSongs) + 25; ++i) {
        many.push_back(textSong(i, "Song " + std::to_string(i), "[C]la"));
    }
    const auto bundle = map(json{{"songs", many}});
    EXPECT_EQ(bundle.manifest.scores.size(), SongbookProLibraryMapper::kMaxSongs);
    EXPECT_EQ(bundle.songsPastLimit, 25u);
    // The songs taken are the first ones in order, so the last title carries the limit as its
    // number.
    EXPECT_EQ(bundle.manifest.scores.back().title, "Song " + std::to_string(SongbookProLibraryMapper::kMaxSongs));
    EXPECT_EQ(bundle.only({}, {}).songsPastLimit, 25u) << "a choice made later still says it";
}

TEST(SongbookProLibraryMapperTest, TagsFoldersAndSetlists) {
    // The tags of song One are a string that holds JSON, those of song Two a real array; both
    // forms must be understood. The folder marked as deleted, the repeated song Id, the song of
    // type 9 and the unusable sets are there to be dropped without disturbing their neighbours.
    const json data{
        {"folders", json::array({json{{"Id", 1}, {"Name", " Live "}}, json{{"Id", 2}, {"Name", "Old"}, {"Deleted", 1}}})},
        {"songs", json::array({
                      textSong(1, "One", "[C]a", {{"_tags", R"(["rock", "Rock", " ", "rock"])"}, {"_folders", {2, 1}}}),
                      textSong(2, "Two", "[C]b", {{"_tags", json::array({"Rock"})}}),
                      textSong(2, "Two again", "[C]c"),
                      textSong(3, "Skipped", "x", {{"type", 9}}),
                  })},
        {"sets", json::array({
                     json{{"details", {{"Id", 10}, {"name", " Sunday "}, {"date", "2026-04-05T20:00:00Z"}}},
                          {"contents", json::array({json{{"SongId", 2}, {"Order", 5}, {"keyOfset", -20}, {"Capo", 2}},
                                                    json{{"SongId", 3}}, json{{"SongId", 1}},
                                                    json{{"SongId", 1}, {"Deleted", true}}})}},
                     json{{"details", {{"Id", 11}, {"name", "Monday"}}},
                          {"contents", json::array({json{{"SongId", 1}}})}},
                     json{{"details", {{"Id", 10}, {"name", "Same id"}}}},
                     json{{"details", {{"Id", 12}, {"name", "  "}}}},
                     json{{"contents", json::array()}},
                 })},
    };
    const auto b = map(data);
    ASSERT_EQ(b.manifest.scores.size(), 2u);  // the second song of Id 2 is left out
    const auto& one = b.manifest.scores[0];
    const auto& two = b.manifest.scores[1];
    EXPECT_EQ(two.title, "Two");

    // "Rock" and "rock" are one tag, named as the first in sort order.
    ASSERT_EQ(b.manifest.tags.size(), 2u);
    EXPECT_EQ(b.manifest.tags[0].name, "Live");
    EXPECT_EQ(b.manifest.tags[1].name, "Rock");
    EXPECT_EQ(b.manifest.tags[1].colorIndex, 1);
    // Folders become tags as well. The song's own tags come first and its folders after them,
    // although the tag list itself is sorted with Live before Rock.
    EXPECT_EQ(one.tagIds, (std::vector<std::string>{b.manifest.tags[1].uuid, b.manifest.tags[0].uuid}));
    EXPECT_EQ(two.tagIds, (std::vector<std::string>{b.manifest.tags[1].uuid}));
    // Song One names folders 2 and 1, but folder 2 is deleted, so Live is the one that counts.
    // Song Two has no folder and no entry.
    EXPECT_EQ(b.songFolders, (std::map<std::string, std::string>{{one.uuid, "Live"}}));

    // Two of the five sets remain. A repeated Id, a blank name and missing details each rule a set
    // out.
    ASSERT_EQ(b.manifest.setlists.size(), 2u);
    EXPECT_EQ(b.manifest.setlists[0].name, "Sunday");
    EXPECT_TRUE(b.manifest.setlists[0].date.has_value());
    EXPECT_EQ(b.manifest.setlists[1].name, "Monday");
    const auto& items = b.manifest.setlistItems;
    // Sunday gives two items and Monday one. The entry for song 3 falls away because that song was
    // not imported, and the last entry of Sunday is marked as deleted.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].scoreUuid, two.uuid);
    EXPECT_EQ(items[0].sortOrder, 5);
    // The set's keyOfset of -20 is clamped to -11.
    EXPECT_EQ(items[0].transposition, -11);
    EXPECT_EQ(items[0].capo, 2);
    // Without "Order": the items added so far in the whole backup.
    EXPECT_EQ(items[1].scoreUuid, one.uuid);
    EXPECT_EQ(items[1].sortOrder, 1);
    EXPECT_EQ(items[2].setlistUuid, b.manifest.setlists[1].uuid);
    // Two items were added before this one, both in the other setlist, so the count does not start
    // again for each setlist.
    EXPECT_EQ(items[2].sortOrder, 2);
}

TEST(SongbookProLibraryMapperTest, UuidsAreTheSameOnEveryReadAndSyncIdsAreKept) {
    const json data{{"songs", json::array({textSong(1, "A", "x"),
                                           textSong(2, "B", "y", {{"SyncId", " 0A1B2C3D-1111-4222-8333-444455556666 "}}),
                                           textSong(3, "C", "z", {{"SyncId", "not-a-uuid"}})})},
                    {"sets", json::array({json{{"details", {{"Id", 1}, {"name", "S"}}}}})}};
    const auto first = map(data);
    const auto second = map(data);
    // Compares the whole bundles, so a random or time-based value in any compared field would show
    // up here.
    EXPECT_EQ(first, second);
    // A valid SyncId is trimmed and put in lower case. The one that is no uuid is passed over, and
    // that song gets a derived uuid like the song without a SyncId.
    EXPECT_EQ(first.manifest.scores[1].uuid, "0a1b2c3d-1111-4222-8333-444455556666");
    for (const auto& uuid : {first.manifest.scores[0].uuid, first.manifest.scores[2].uuid,
                             first.manifest.setlists[0].uuid}) {
        EXPECT_EQ(uuid.size(), 36u);
        // Index 14 is the first character of the third group, after 8 + 1 + 4 + 1 characters,
        // where a uuid carries its version.
        EXPECT_EQ(uuid[14], '5') << uuid;  // name-based, SHA-1
    }
    // The song and the set both have Id 1, so the kind of item must go into the uuid besides the
    // number.
    EXPECT_NE(first.manifest.scores[0].uuid, first.manifest.setlists[0].uuid);
}

}  // namespace
}  // namespace bramet

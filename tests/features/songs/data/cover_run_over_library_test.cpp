// A background cover and duration run over a small library file: the cover
// service talks to a loopback fake of MusicBrainz and the Cover Art Archive,
// the retry coordinator and the duration backfill write through the real
// score repository, and an open library stream sees the results as patches.

#include "core/data/preferences/json_preferences_store.hpp"
#include "core/data/services/fake_cover_tools.hpp"
#include "core/data/services/music_brainz_cover_art_service.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "features/songs/data/cover_art_retry_coordinator.hpp"
#include "features/songs/data/duration_backfill.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/data/score_repository_cover_access.hpp"
#include "support/log_capture.hpp"
#include "support/fake_http_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace bramet {
namespace {

using nlohmann::json;
using test::FakeHttpServer;
using test::FakeReply;

// Version uuids double as cover file names, so they are real uuids.
const std::string kHarvest = "6f1d1a52-3c1e-4d8e-9f55-0a7b2c3d4e01";
const std::string kBlackbird = "6f1d1a52-3c1e-4d8e-9f55-0a7b2c3d4e02";
const std::string kJolene = "6f1d1a52-3c1e-4d8e-9f55-0a7b2c3d4e03";
const std::string kJoleneLive = "6f1d1a52-3c1e-4d8e-9f55-0a7b2c3d4e04";
const std::string kNoArtist = "6f1d1a52-3c1e-4d8e-9f55-0a7b2c3d4e05";

// A song the fake MusicBrainz knows. The fixture's search route turns a matching query into an
// answer built from these fields.
struct RecordedSong {
    std::string title;
    std::string artist;
    // In milliseconds, while the library keeps whole seconds.
    long long lengthMs;
    std::string releaseId;
    std::string releaseGroupId;  // empty: the release belongs to no group
};

// Shaped like a real recording search answer, trimmed to one recording.
std::string recordingSearch(const RecordedSong& song) {
    json release = {{"id", song.releaseId},
                    {"status-id", "4e304316-386d-3409-af2e-78857eec5cfe"},
                    {"count", 1},
                    {"title", song.title},
                    {"status", "Official"},
                    {"date", "1992-11-02"},
                    {"country", "US"},
                    {"track-count", 10},
                    {"media", json::array({{{"position", 1}, {"format", "CD"}, {"track-count", 10}}})}};
    // For a song without a group the key is left out altogether, so the service has no group to
    // ask about and must go by the release id.
    if (!song.releaseGroupId.empty()) {
        release["release-group"] = {{"id", song.releaseGroupId},
                                    {"type-id", "f529b476-6e62-324f-b0aa-1f3e33d313fc"},
                                    {"primary-type", "Album"},
                                    {"title", song.title}};
    }
    json recording = {{"id", "b1a9c0e9-d987-4042-ae91-78d6a3267d69"},
                      {"score", 100},
                      {"title", song.title},
                      {"length", song.lengthMs},
                      {"video", nullptr},
                      {"artist-credit", json::array({{{"name", song.artist},
                                                      {"artist", {{"id", "75167b8b-44e4-407b-9d35-effe87b223cf"},
                                                                  {"name", song.artist},
                                                                  {"sort-name", song.artist}}}}})},
                      {"first-release-date", "1992-11-02"},
                      {"releases", json::array({release})}};
    // Lists go through json::array because nlohmann reads bare braces around pairs that begin with
    // a string as an object.
    return json{{"created", "2025-05-01T10:00:00.000Z"},
                {"count", 1},
                {"offset", 0},
                {"recordings", json::array({recording})}}
        .dump();
}

// A release-group image listing of the Cover Art Archive with one front image.
std::string coverListing(const std::string& imageBase) {
    // Of the image addresses listed here, the tests prepare a reply for the one ending in -250,
    // the size the service is expected to fetch.
    json front = {{"approved", true},
                  {"back", false},
                  {"comment", ""},
                  {"edit", 17034479},
                  {"front", true},
                  {"id", 829521842},
                  {"image", imageBase + ".jpg"},
                  {"thumbnails",
                   {{"250", imageBase + "-250.jpg"}, {"500", imageBase + "-500.jpg"}, {"small", imageBase + "-250.jpg"}}},
                  {"types", json::array({"Front"})}};
    return json{{"images", json::array({front})}, {"release", "https://musicbrainz.org/release/x"}}.dump();
}

// Joins the real cover service, retry queue, coordinator, backfill and score repository; the web
// server and the clock are fakes. The order of the members matters: the coordinator's initialiser
// calls service(), which uses appData, server, client and time and assigns _service, so all five
// must be declared above the coordinator. The backfill looks up _service when it is called, not
// when it is built.
class CoverRunOverLibraryTest : public ::testing::Test {
protected:
    CoverRunOverLibraryTest()
        : preferences(std::make_shared<JsonPreferencesStore>(appData.path() / "prefs")),
          retryStore(preferences),
          access(*library.repo),
          coordinator(access, retryStore, *service(), [this] { return DateTime::utc(sinceEpoch(time.current)); }),
          backfill([this](std::optional<std::string> artist,
                          std::string title) { return _service->fetchDurationSec(std::move(artist), std::move(title)); },
                   access, preferences) {
        // Picks the song by the quoted title inside the query and records each query, so a test
        // can count the searches for a song. A title that is not in songs gets a well-formed empty
        // result, not an error.
        server.route("/ws/2/recording/", [this](const test::RecordedRequest& request) {
            const std::string query = request.queryValue("query");
            searches.push_back(query);
            for (const auto& song : songs) {
                if (query.find("recording:\"" + song.title + "\"") != std::string::npos) {
                    return FakeReply::json(recordingSearch(song));
                }
            }
            return FakeReply::json(R"({"created":"2025-05-01T10:00:00.000Z","count":0,"offset":0,"recordings":[]})");
        });
        // The two covers take different routes. Harvest Moon goes through the image listing of its
        // release group and then fetches the listed image; Blackbird has no group, so the image is
        // requested directly by its release id. The listing is made here because its addresses
        // need the base URL of the running server.
        server.script("/release-group/rg-harvest", {FakeReply::json(coverListing(server.baseUrl() + "/img/harvest"))});
        server.script("/img/harvest-250.jpg", {FakeReply::jpeg()});
        server.script("/release/r-blackbird/front-250", {FakeReply::jpeg()});
    }

    // The system clock may tick finer than DateTime stores, so the time is cut to microseconds.
    static DateTime::Microseconds sinceEpoch(SystemTime time) {
        return std::chrono::time_point_cast<std::chrono::microseconds>(time);
    }

    // Meant to be called once, by the constructor. A second call would replace _service and
    // destroy the object that the coordinator was given.
    MusicBrainzCoverArtService* service() {
        CoverArtServiceSettings settings;
        settings.musicBrainzBaseUrl = server.baseUrl();
        settings.coverArtArchiveBaseUrl = server.baseUrl() + "/";
        settings.imageSchemes = {"http"};
        settings.imageHosts = {"127.0.0.1"};
        _service = std::make_unique<MusicBrainzCoverArtService>(appData.path(), &client, time.tools(), settings);
        return _service.get();
    }

    // These tasks depend on HTTP replies and database work, so the loop has to be pumped until
    // they end. A failed task makes result() throw, which is why the test that expects failures
    // does not use this helper.
    template <typename T>
    T finish(const Task<T>& task) {
        EXPECT_TRUE(test::pumpUntil(nullptr, [&] { return task.done(); })) << "the run did not finish";
        return task.result();
    }

    // The cover belongs to the song and not to the version, so the query goes from the version's
    // uuid through scores to songs. A missing row and a NULL path both give nullopt.
    std::optional<std::string> songCoverOf(const std::string& uuid) {
        auto rows = library.rows(
            "SELECT so.cover_art_path AS cover FROM songs so JOIN scores s ON s.song_id = so.id WHERE s.uuid = ?",
            {uuid});
        if (rows.empty() || std::holds_alternative<SqlNull>(rows[0].at("cover"))) return std::nullopt;
        return rows[0].readText("cover");
    }
    // The duration, unlike the cover, is kept on the version's own row. Again nullopt means either
    // no such row or NULL.
    std::optional<std::int64_t> durationOf(const std::string& uuid) {
        auto rows = library.rows("SELECT duration_sec FROM scores WHERE uuid = ?", {uuid});
        if (rows.empty() || std::holds_alternative<SqlNull>(rows[0].at("duration_sec"))) return std::nullopt;
        return rows[0].readInt("duration_sec");
    }
    // Made absolute because the tests compare its text with the path stored in the database.
    std::filesystem::path coverFile(const std::string& uuid) const {
        return std::filesystem::absolute(appData.path() / "covers" / (uuid + ".jpg"));
    }

    // The titles must match those the tests put into the library, since the search route finds a
    // song by its title.
    std::vector<RecordedSong> songs = {
        {"Harvest Moon", "Neil Young", 303'000, "r-harvest", "rg-harvest"},
        {"Blackbird", "The Beatles", 138'400, "r-blackbird", ""},
        {"Jolene", "Dolly Parton", 161'600, "r-jolene", "rg-jolene"},
    };
    test::TempDir appData;
    test::ScoreLibrary library;
    FakeHttpServer server;
    SoupHttpClient client;
    test::FakeTime time;
    std::unique_ptr<MusicBrainzCoverArtService> _service;
    std::shared_ptr<JsonPreferencesStore> preferences;
    KeyValueCoverArtRetryStore retryStore;
    ScoreRepositoryCoverAccess access;
    CoverArtRetryCoordinator coordinator;
    DurationBackfill backfill;
    std::vector<std::string> searches;
    // Keeps the run's log lines off the test output.
    test::LogCapture quietLog;
};

TEST_F(CoverRunOverLibraryTest, RetryRunAndBackfillWriteCoversAndDurationsThatReachAnOpenLibraryStream) {
    auto harvest = library.addSong({.uuid = "song-harvest", .title = "Harvest Moon", .artist = "Neil Young"});
    library.addVersion(harvest, {.uuid = kHarvest});
    auto blackbird = library.addSong({.uuid = "song-blackbird", .title = "Blackbird", .artist = "The Beatles"});
    library.addVersion(blackbird, {.uuid = kBlackbird});
    auto jolene = library.addSong({.uuid = "song-jolene", .title = "Jolene", .artist = "Dolly Parton"});
    library.addVersion(jolene, {.uuid = kJolene, .createdMs = 1'000});
    // The second Jolene version lets the test check that one lookup fills both. It is newer than
    // kJolene, and the stream is expected to show the older one for the song.
    library.addVersion(jolene, {.uuid = kJoleneLive, .label = "Live", .createdMs = 2'000});
    // With no artist the backfill cannot ask about this song, so its version must end without a
    // duration.
    auto nameless = library.addSong({.uuid = "song-nameless", .title = "Sketch"});
    library.addVersion(nameless, {.uuid = kNoArtist});

    // Two versions whose earlier lookups failed on the network are due again.
    const DateTime past = DateTime::utc(sinceEpoch(time.current) - std::chrono::minutes(5));
    // Only Harvest Moon and Blackbird are queued for a cover. Jolene is left to the backfill,
    // which asks for lengths and stores no image.
    retryStore.put({.scoreUuid = kHarvest, .attemptCount = 1, .nextAttemptAt = past});
    retryStore.put({.scoreUuid = kBlackbird, .attemptCount = 2, .nextAttemptAt = past});

    test::Emissions<std::vector<Score>> seen;
    auto subscription = library.repo->watchScores(seen.listener());
    // The first full list has to be in before the silent change below, or that list could already
    // carry the changed title.
    ASSERT_TRUE(seen.waitFor(1));
    // Five versions but four entries, as the stream shows one version per song.
    ASSERT_EQ(seen.last().size(), 4u);
    // A change no stream hears about: a re-read of the library would show it,
    // a patch of the held list does not.
    library.db->run([](DatabaseSession& s) {
               // The empty TableSet reports no changed table, and that is what keeps the streams
               // from hearing about this write.
               s.execute("UPDATE songs SET title = 'Harvest Moon (silent)' WHERE uuid = 'song-harvest'", {},
                         TableSet{});
           })
        .get();

    // The retry run has to come first: it stores the durations of Harvest Moon and Blackbird along
    // with their covers, so the backfill has only Jolene left to ask about.
    CoverArtRetryRunResult retried = finish(coordinator.retryDue());
    EXPECT_EQ(retried.successCount, 2);
    EXPECT_TRUE(retryStore.getAll().empty());
    int filled = finish(backfill.run([] { return true; }));
    EXPECT_EQ(filled, 2) << "both Jolene versions, from one lookup";
    EXPECT_EQ(std::count_if(searches.begin(), searches.end(),
                            [](const std::string& q) { return q.find("\"Jolene\"") != std::string::npos; }),
              1);

    // The files: one per looked-up version, named after the version, nothing else.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(appData.path() / "covers")) {
        files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, (std::set<std::string>{kHarvest + ".jpg", kBlackbird + ".jpg"}));
    for (const auto& uuid : {kHarvest, kBlackbird}) {
        // Compares the bytes, since a file with the right name could still be cut short or empty.
        std::ifstream in(coverFile(uuid), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, FakeHttpServer::tinyJpeg()) << uuid;
    }

    // The database.
    EXPECT_EQ(songCoverOf(kHarvest), coverFile(kHarvest).string());
    EXPECT_EQ(songCoverOf(kBlackbird), coverFile(kBlackbird).string());
    EXPECT_EQ(songCoverOf(kJolene), std::nullopt);
    struct Expected {
        std::string uuid;
        std::optional<std::int64_t> seconds;
    };
    // Lengths are rounded to the nearest second: 303000 ms gives 303, 138400 gives 138 and 161600
    // gives 162, where cutting off would give 161.
    for (const Expected& e : std::vector<Expected>{{kHarvest, 303},
                                                   {kBlackbird, 138},
                                                   {kJolene, 162},
                                                   {kJoleneLive, 162},
                                                   {kNoArtist, std::nullopt}}) {
        EXPECT_EQ(durationOf(e.uuid), e.seconds) << e.uuid;
    }

    // The open stream: the new covers and durations arrived as patches of the
    // held list (the silent title is not there, so nothing was read again).
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] {
        // Patches can arrive in several emissions after the runs have ended, so the newest list is
        // looked at again until each song except the nameless one has a duration.
        const auto& list = seen.last();
        return std::all_of(list.begin(), list.end(), [](const Score& s) {
            return s.songUuid() == "song-nameless" || s.durationSec().has_value();
        });
    })) << "the duration patches did not reach the stream";
    ASSERT_GT(seen.size(), 1u);
    // Looks through all emissions, not just the last, because a single full read along the way
    // would have brought in the silent title.
    for (const auto& emission : seen.items) {
        for (const Score& s : emission.value()) EXPECT_NE(s.title(), "Harvest Moon (silent)");
    }
    // The song uuid can serve as the key because the stream holds one version per song.
    std::map<std::string, Score> bySong;
    for (const Score& s : seen.last()) bySong.emplace(s.songUuid(), s);
    EXPECT_EQ(bySong.at("song-harvest").coverArtPath(), coverFile(kHarvest).string());
    EXPECT_EQ(bySong.at("song-harvest").durationSec(), 303);
    EXPECT_EQ(bySong.at("song-blackbird").coverArtPath(), coverFile(kBlackbird).string());
    EXPECT_EQ(bySong.at("song-blackbird").durationSec(), 138);
    EXPECT_EQ(bySong.at("song-jolene").uuid(), kJolene);
    EXPECT_EQ(bySong.at("song-jolene").durationSec(), 162);
    EXPECT_EQ(bySong.at("song-jolene").coverArtPath(), std::nullopt);
}

TEST_F(CoverRunOverLibraryTest, AVersionDeletedWhileItsCoverDownloadsLeavesNoFileAndNoCover) {
    auto harvest = library.addSong({.uuid = "song-harvest", .title = "Harvest Moon", .artist = "Neil Young"});
    library.addVersion(harvest, {.uuid = kHarvest});
    // The user deletes the song while its image is on the way.
    server.route("/img/harvest-250.jpg", [this](const test::RecordedRequest&) {
        // This runs inside the request handler, so the lookup is already under way and the song is
        // marked deleted before the image bytes go out. The handler must take the place of the
        // reply that the fixture scripted for the same path.
        library.execute("UPDATE songs SET deleted_at = '2025-05-01T10:00:00.000Z' WHERE uuid = 'song-harvest'");
        return FakeReply::jpeg();
    });
    const DateTime past = DateTime::utc(sinceEpoch(time.current) - std::chrono::minutes(5));
    retryStore.put({.scoreUuid = kHarvest, .attemptCount = 1, .nextAttemptAt = past});

    CoverArtRetryRunResult retried = finish(coordinator.retryDue());

    // The image did arrive, but there is no live version to give it to. The run must count no
    // success, drop the queue entry and leave neither a file nor a stored path.
    EXPECT_EQ(retried.successCount, 0);
    EXPECT_TRUE(retryStore.getAll().empty());
    EXPECT_FALSE(std::filesystem::exists(coverFile(kHarvest)));
    EXPECT_EQ(songCoverOf(kHarvest), std::nullopt);
}

TEST_F(CoverRunOverLibraryTest, ALibraryThatCannotBeReadFailsTheRunAndKeepsTheQueue) {
    auto harvest = library.addSong({.uuid = "song-harvest", .title = "Harvest Moon", .artist = "Neil Young"});
    library.addVersion(harvest, {.uuid = kHarvest});
    const DateTime past = DateTime::utc(sinceEpoch(time.current) - std::chrono::minutes(5));
    // Kept as a value so that the queue can be compared with it afterwards. A library that cannot
    // be read is not a failed lookup, so attemptCount must stay 2 and the due time must not move.
    const CoverArtRetryEntry due{.scoreUuid = kHarvest, .attemptCount = 2, .nextAttemptAt = past};
    retryStore.put(due);
    // From here on, queries that name the scores table fail, while the rest of the library can
    // still be read.
    library.execute("ALTER TABLE scores RENAME TO scores_elsewhere");

    Task<CoverArtRetryRunResult> run = coordinator.retryDue();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return run.done(); })) << "a failed read must still end the run";
    // The error has to reach the caller as a failed task; a normal result with no successes would
    // look like a run that had nothing to do.
    EXPECT_TRUE(run.failed());
    Task<int> backfilling = backfill.run([] { return true; });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return backfilling.done(); }));
    EXPECT_TRUE(backfilling.failed());

    EXPECT_EQ(retryStore.getAll(), std::vector<CoverArtRetryEntry>{due});
    // Both runs must meet the read error before they turn to the network, so the server has seen
    // no request at all.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace bramet

/*
 * Runs the cover art service against a local fake HTTP server and checks what it asks for, returns
 * and writes to disk. The JSON helpers build search replies and image listings; the fixture points
 * both service addresses at the one server and counts searches as they arrive. A test sets the
 * replies first, then awaits a task, which turns the loop until it is done, and finally looks at
 * the result, the request counts and the cover file. Searches without a reply of their own get
 * byDefault, so the same releases can come back for several queries in one call.
 */
#include "core/data/services/music_brainz_cover_art_service.hpp"

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "fake_cover_tools.hpp"
#include "support/fake_http_server.hpp"
#include "support/log_capture.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace bramet {
namespace {

using nlohmann::json;
using test::FakeHttpServer;
using test::FakeReply;

// Cover names must have the form of a UUID, and this one also becomes the file name through
// coverFile().
const std::string kCover = "0b7e4d7c-52b5-4a47-9d5f-3c1f7a1e2b10";
const std::string kSearchPath = "/ws/2/recording/";

// The defaults describe an album with front art, so {"r1", "g1"} is enough for a release that can
// be used.
struct ReleaseSpec {
    std::string id;
    std::string group;  // empty: no release group
    std::string type = "Album";
    bool front = true;
};

// json::array is needed for the media list, because nlohmann::json turns nested braces holding a
// string and a value into an object.
json releaseJson(const ReleaseSpec& spec) {
    json release = {{"id", spec.id},
                    {"title", "Song"},
                    {"status", "Official"},
                    {"date", "2001-05-01"},
                    {"media", json::array({{{"format", "CD"}}})},
                    {"cover-art-archive", {{"front", spec.front}}}};
    // The key is left out altogether for an empty group, which makes the service fall back to the
    // release's own front image.
    if (!spec.group.empty()) release["release-group"] = {{"id", spec.group}, {"primary-type", spec.type}};
    return release;
}

// The length is in milliseconds, while the service reports seconds. Zero leaves the key out, for
// tests that are not about duration.
json recordingJson(long long length, const std::vector<ReleaseSpec>& releases, const std::string& title = "Song") {
    json list = json::array();
    for (const auto& spec : releases) list.push_back(releaseJson(spec));
    json recording = {{"title", title},
                      {"artist-credit", json::array({{{"name", "The Band"}, {"artist", {{"name", "The Band"}}}}})},
                      {"releases", list}};
    if (length > 0) recording["length"] = length;
    return recording;
}

// An empty list still gives a well-formed reply, which means "nothing found" and not a broken
// answer.
std::string searchBody(const std::vector<json>& recordings) {
    return json{{"recordings", recordings}}.dump();
}

std::string listing(const std::vector<json>& images) {
    return json{{"images", images}}.dump();
}

// The plain address goes to the 250 thumbnail and the full image gets a suffix, so a reply
// scripted for the plain address is used only if the thumbnail is what gets fetched.
json image(const std::string& url, bool front = true, bool approved = true) {
    return {{"front", front}, {"approved", approved}, {"image", url + "-full"}, {"thumbnails", {{"250", url}}}};
}

class MusicBrainzCoverArtServiceTest : public ::testing::Test {
protected:
    MusicBrainzCoverArtServiceTest() {
        CoverArtServiceSettings settings;
        settings.musicBrainzBaseUrl = server.baseUrl();
        // One base address ends in a slash and the other does not; request paths must come out the
        // same either way.
        settings.coverArtArchiveBaseUrl = server.baseUrl() + "/";
        settings.userAgent = "Bramet/1.0 ( https://example.test )";
        // The fake server speaks plain http on the loopback address, so both must be allowed here
        // or its images would be refused.
        settings.imageSchemes = {"http"};
        settings.imageHosts = {"127.0.0.1"};
        service = std::make_unique<MusicBrainzCoverArtService>(dir.path(), &client, time.tools(), settings);
        // Queries not scripted find nothing.
        server.route(kSearchPath, [this](const test::RecordedRequest& request) {
            // The query is stored before the lookup, so the index is size minus one: the first
            // search uses searchReplies[0]. A retried search would count as a further entry.
            queries.push_back(request.queryValue("query"));
            auto it = searchReplies.find(queries.size() - 1);
            if (it != searchReplies.end()) return it->second;
            return FakeReply::json(byDefault);
        });
    }

    // The loop has to turn before result() is read, since the replies arrive through it. A failed
    // task rethrows its exception here.
    template <typename T>
    T await(Task<T> task) {
        runUntilDone(task);
        return task.result();
    }

    // Returns the expected exception so that its fields can be checked. Another exception type
    // passes through and fails the test.
    template <typename T>
    CoverArtException failureOf(Task<T> task) {
        runUntilDone(task);
        try {
            task.result();
        } catch (const CoverArtException& error) {
            return error;
        }
        // Reached only when the task succeeded. The value returned after it just satisfies the
        // return type, as the test has already failed.
        ADD_FAILURE() << "no CoverArtException";
        return CoverArtException(CoverArtErrorType::storageError, "none");
    }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }
    std::filesystem::path coverFile() const { return dir.path() / "covers" / (kCover + ".jpg"); }

    test::TempDir dir;
    FakeHttpServer server;
    SoupHttpClient client;
    test::FakeTime time;
    // Declared after the server, client and time it works with: members are destroyed in reverse
    // order, so the service goes first.
    std::unique_ptr<MusicBrainzCoverArtService> service;
    std::map<std::size_t, FakeReply> searchReplies;  // by index of the search request
    // Read at the moment of each request, so a test may replace it after the route has been set
    // up.
    std::string byDefault = searchBody({});
    std::vector<std::string> queries;
    test::LogCapture capture;
};

TEST_F(MusicBrainzCoverArtServiceTest, SavesTheFirstUsableImageOfTheBestGroup) {
    // The single comes first in the reply but the album's group is preferred, so the single's
    // group must not be asked at all.
    byDefault = searchBody({recordingJson(215500, {{"r-single", "g-single", "Single"}, {"r-album", "g-album"}})});
    server.script("/release-group/g-album",
                  {FakeReply::json(listing({image(url("/img/back"), false, false), image(url("/img/front"))}))});
    server.script("/img/front", {FakeReply::jpeg()});

    auto result = await(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->coverPath, std::filesystem::absolute(coverFile()).string());
    // 215500 ms is 215.5 s, rounded up to 216.
    EXPECT_EQ(result->durationSec, 216);
    std::ifstream in(coverFile(), std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, FakeHttpServer::tinyJpeg());

    EXPECT_EQ(server.countFor("/release-group/g-single"), 0);
    // The first image in the listing is neither a front nor approved, so it is passed over without
    // a download.
    EXPECT_EQ(server.countFor("/img/back"), 0);
    ASSERT_EQ(queries.size(), 1u);
    const auto& search = server.requests().front();
    EXPECT_EQ(search.header("User-Agent"), "Bramet/1.0 ( https://example.test )");
    EXPECT_EQ(search.queryValue("fmt"), "json");
    EXPECT_EQ(search.queryValue("limit"), "100");
    EXPECT_EQ(queries[0], R"q(artist:"The Band" AND recording:"Song" AND NOT comment:live AND status:official AND primarytype:(album OR single OR ep))q");
    // No leftovers of the temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "covers"), {}), 1);
}

TEST_F(MusicBrainzCoverArtServiceTest, DurationIsTheLowerMedianOfMatchingRecordings) {
    byDefault = searchBody({recordingJson(200000, {{"r1", "g1"}}), recordingJson(240000, {{"r2", "g2"}}),
                            recordingJson(210000, {{"r3", "g3"}}), recordingJson(215500, {{"r4", "g4"}})});
    auto result = await(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->coverPath, std::nullopt);
    // Sorted, the lengths are 200000, 210000, 215500 and 240000. With an even count the lower of
    // the two middle values is taken: 210000 ms, or 210 s. The duration is returned even though no
    // cover was found.
    EXPECT_EQ(result->durationSec, 210);
    EXPECT_EQ(await(service->fetchDurationSec(std::string("The Band"), "Song")), 210);
    EXPECT_FALSE(std::filesystem::exists(coverFile()));
}

TEST_F(MusicBrainzCoverArtServiceTest, FindsNothingWithoutRequestsForBlankInput) {
    // A missing or blank artist or title ends the call before any request is sent.
    EXPECT_EQ(await(service->fetchCoverArt(std::nullopt, "Song", kCover)), std::nullopt);
    EXPECT_EQ(await(service->fetchCoverArt(std::string(" "), "Song", kCover)), std::nullopt);
    EXPECT_EQ(await(service->fetchCoverArt(std::string("The Band"), "  ", kCover)), std::nullopt);
    EXPECT_EQ(await(service->fetchDurationSec(std::nullopt, "Song")), std::nullopt);
    EXPECT_TRUE(server.requests().empty());
    // Nothing found at all: nothing, after every query of the chain.
    EXPECT_EQ(await(service->fetchCoverArt(std::string("The Band"), "Song", kCover)), std::nullopt);
    // The blank calls added no queries, so all six come from this one call: the whole chain is
    // walked when each search is empty.
    EXPECT_EQ(queries.size(), 6u);
}

TEST_F(MusicBrainzCoverArtServiceTest, ListingNotFoundEndsTheGroupAndGrouplessReleasesTryThreeFronts) {
    // r-a and r-b share a group, so its 404 has to settle both of them. x1 to x4 have no group and
    // can be tried only by their own fronts.
    byDefault = searchBody({recordingJson(0, {{"r-a", "g-a"}, {"r-b", "g-a"}, {"x1", ""}}),
                            recordingJson(0, {{"x2", ""}, {"x3", ""}, {"x4", ""}})});
    server.script("/release-group/g-a", {FakeReply::withStatus(404)});
    auto result = await(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(server.countFor("/release-group/g-a"), 1);  // not again under later queries
    EXPECT_EQ(server.countFor("/release/r-a/front-250"), 0);
    for (const char* id : {"x1", "x2", "x3", "x4"}) {
        // Each query brings the same releases again, so a count of one shows that a front already
        // tried is remembered.
        EXPECT_EQ(server.countFor(std::string("/release/") + id + "/front-250"), 1) << id;
    }
}

TEST_F(MusicBrainzCoverArtServiceTest, BrokenImagesAreSkippedAndReportedWhenNothingElseWorks) {
    byDefault = searchBody({recordingJson(0, {{"r1", "g1"}})});
    server.script("/release-group/g1",
                  {FakeReply::json(listing({image(url("/img/broken")), image(url("/img/good"), true, false)}))});
    server.script("/img/broken", {FakeReply::withStatus(503)});
    server.script("/img/good", {FakeReply::jpeg()});
    auto found = await(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    ASSERT_TRUE(found && found->coverPath);
    // A 503 is treated as temporary: the image is requested three times before the next one is
    // used. That next image is a front without approval, which is good enough when nothing better
    // works.
    EXPECT_EQ(server.countFor("/img/broken"), 3);

    server.script("/img/good", {FakeReply::withStatus(503)});
    server.script("/release/r1/front-250", {FakeReply::withStatus(404)});
    std::filesystem::remove(coverFile());
    // Now each image fails, and a failure that may pass must not be reported as "no cover". The
    // error keeps the last status, 503, although the release front answered 404.
    auto error = failureOf(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    EXPECT_EQ(error.message(), "Temporary cover service failure");
    EXPECT_EQ(error.statusCode(), 503);
    // The broken group lets the release fronts be tried.
    EXPECT_GE(server.countFor("/release/r1/front-250"), 1);
}

TEST_F(MusicBrainzCoverArtServiceTest, StatusesThatAreNotRetriedMeanNothingFound) {
    // Applies to the first search only; the later ones get the recording set in byDefault.
    searchReplies[0] = FakeReply::withStatus(501);
    byDefault = searchBody({recordingJson(0, {{"r1", "g1"}})});
    server.script("/release-group/g1", {FakeReply::json(listing({image(url("/img/a"))}))});
    server.script("/img/a", {FakeReply::withStatus(501)});
    auto result = await(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    EXPECT_EQ(result, std::nullopt);
    // A retry of the 501 would have been counted as a seventh query.
    EXPECT_EQ(queries.size(), 6u);  // the 501 search gave no releases; the walk went on
    // The later queries all return this release, yet its image is requested once: a 501 is final
    // for the whole call.
    EXPECT_EQ(server.countFor("/img/a"), 1);
}

TEST_F(MusicBrainzCoverArtServiceTest, RefusesImagesThatAreUnusableOrFromOtherHosts) {
    byDefault = searchBody({recordingJson(0, {{"r1", "g1"}})});
    // Four ways to be unusable: a thumbnail that is a number with no other address, a relative
    // address, a host outside the allowed list, and a reply whose body is not an image. Only the
    // last can be found out by asking for it.
    json noAddress = {{"front", true}, {"thumbnails", {{"250", 7}}}};
    json relative = {{"front", true}, {"image", "/img/relative"}};
    json foreign = image("http://images.elsewhere.test/x");
    server.script("/release-group/g1", {FakeReply::json(listing({noAddress, relative, foreign, image(url("/img/html"))}))});
    server.script("/img/html", {FakeReply::json("<html>not an image</html>")});
    auto result = await(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(server.countFor("/img/relative"), 0);
    EXPECT_EQ(server.countFor("/img/html"), 1);
    EXPECT_FALSE(std::filesystem::exists(coverFile()));

    // Valid JSON of the wrong shape: "images" is text instead of a list. The call must still end
    // normally and leave a line in the log.
    server.script("/release-group/g1", {FakeReply::json(R"({"images": "nope"})")});
    // No cover exists at this point, so this also shows that deleting a missing one does not
    // throw.
    service->deleteCoverArt(kCover);
    await(service->fetchCoverArt(std::string("The Band"), "Song", "1b7e4d7c-52b5-4a47-9d5f-3c1f7a1e2b10"));
    const auto logs = capture.lines();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "[CoverArt] cover_metadata_invalid source=release_group"), logs.end());
}

TEST_F(MusicBrainzCoverArtServiceTest, CoverNamesMustBeUuids) {
    // The last name is one digit short of a UUID: its final group has 11 digits instead of 12.
    for (const char* name : {"../escape", "", "a/b", "0b7e4d7c-52b5-4a47-9d5f-3c1f7a1e2b1"}) {
        auto task = service->fetchCoverArt(std::string("The Band"), "Song", name);
        // The loop is not run here: the task must already have failed when it is returned, before
        // a request could go out.
        EXPECT_THROW(task.result(), std::invalid_argument) << name;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(MusicBrainzCoverArtServiceTest, TheOldCoverStaysUntilANewOneIsWritten) {
    // The service has not run yet, so the test makes the covers folder itself.
    std::filesystem::create_directories(coverFile().parent_path());
    std::ofstream(coverFile(), std::ios::binary) << "old";
    byDefault = searchBody({recordingJson(0, {{"r1", "g1"}})});
    server.script("/release-group/g1", {FakeReply::json(listing({image(url("/img/a"))}))});
    server.script("/img/a", {FakeReply::withStatus(503)});
    // The returned error does not matter here, but the call has to fail for the check on the old
    // file to mean anything.
    failureOf(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    std::ifstream in(coverFile());
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "old");
}

TEST_F(MusicBrainzCoverArtServiceTest, StorageFailuresAreStorageErrors) {
    byDefault = searchBody({recordingJson(0, {{"r1", "g1"}})});
    server.script("/release-group/g1", {FakeReply::json(listing({image(url("/img/a"))}))});
    server.script("/img/a", {FakeReply::jpeg()});
    // A folder where the cover file should go cannot be replaced by a file.
    std::filesystem::create_directories(coverFile());
    // The image downloads without trouble, so the failure can come only from putting the file in
    // place.
    auto error = failureOf(service->fetchCoverArt(std::string("The Band"), "Song", kCover));
    EXPECT_EQ(error.type(), CoverArtErrorType::storageError);
    EXPECT_EQ(error.message().rfind("Failed to save cover art: ", 0), 0u);
}

TEST_F(MusicBrainzCoverArtServiceTest, CandidateSearchWithoutArtistUsesTheTitleQueries) {
    auto candidates = await(service->searchCoverCandidates(std::nullopt, "Song"));
    EXPECT_TRUE(candidates.empty());
    // Without an artist fetchCoverArt gives up, but the candidate search goes on with the title:
    // first as plain words, then as a recording field.
    EXPECT_EQ(queries, (std::vector<std::string>{"Song", "recording:(Song)"}));
}

TEST_F(MusicBrainzCoverArtServiceTest, CandidateSearchStopsAtTenWithFrontArtAndKeepsOnlyThose) {
    std::vector<ReleaseSpec> releases;
    // Twelve releases less rel3, which has no front art, leave eleven that qualify, one more than
    // the limit of ten.
    for (int i = 0; i < 12; ++i) releases.push_back({"rel" + std::to_string(i), "grp" + std::to_string(i), "Album", i != 3});
    json recording = recordingJson(0, releases);
    // The first release gets its own credit, printed as "TB" for the artist "The Band". The
    // candidate must carry the artist's name, not the printed one.
    recording["releases"][0]["artist-credit"] = json::array({{{"name", "TB"}, {"artist", {{"name", "The Band"}}}}});
    byDefault = searchBody({recording});
    auto candidates = await(service->searchCoverCandidates(std::string("The Band"), "Song"));
    EXPECT_EQ(queries.size(), 1u);
    ASSERT_EQ(candidates.size(), 10u);
    for (const auto& c : candidates) EXPECT_TRUE(c.hasFrontArt) << c.id;
    EXPECT_EQ(candidates[0].id, "rel0");
    EXPECT_EQ(candidates[0].artist, "The Band");
    // Cut from the full date "2001-05-01".
    EXPECT_EQ(candidates[0].year, "2001");
    EXPECT_EQ(candidates[0].primaryType, "Album");
    EXPECT_EQ(candidates[0].status, "Official");
    // The archive's base address ends in a slash in the settings, so this also checks that the
    // joined address has no double slash.
    EXPECT_EQ(candidates[0].thumbnailUrl, server.baseUrl() + "/release/rel0/front-250");
}

TEST_F(MusicBrainzCoverArtServiceTest, DownloadsAChosenReleaseFront) {
    server.script("/release/none/front-250", {FakeReply::withStatus(404)});
    EXPECT_EQ(await(service->downloadCoverArt("none", kCover)), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(coverFile()));

    // The redirect is followed even though its target is a relative path, unlike a relative
    // address in an image listing, which is refused.
    server.script("/release/some/front-250", {FakeReply::withStatus(307, {{"Location", "/img/moved"}})});
    server.script("/img/moved", {FakeReply::jpeg()});
    auto result = await(service->downloadCoverArt("some", kCover));
    ASSERT_TRUE(result);
    // A direct download makes no search, so there is no recording length to report.
    EXPECT_EQ(result->durationSec, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(coverFile()));

    service->deleteCoverArt(kCover);
    EXPECT_FALSE(std::filesystem::exists(coverFile()));
}

}  // namespace
}  // namespace bramet

// The cover search's rules against a scripted cover service: searching,
// nothing found then found, failures and Retry, overwriting a cover, a stale
// search dropped, and a dismissed sheet.

#include "features/song/presentation/cover_search_controller.hpp"

#include <gtest/gtest.h>

#include "features/song/presentation/scripted_cover_service.hpp"

namespace bramet::test {
namespace {

// The id runs through the title and the thumbnail URL, so two candidates built here never look
// alike and a test can tell them apart by id alone.
CoverArtCandidate release(const std::string& id) {
    return CoverArtCandidate{.id = id, .title = "Album " + id, .hasFrontArt = true,
                             .thumbnailUrl = "http://127.0.0.1/" + id + "/front-250"};
}

// One controller wired to a scripted service and to callbacks that write into a single log, so the
// order of calls across different callbacks can be compared. The callbacks capture this, so a Rig
// has to stay where it was built: a moved one would leave them pointing at the old object.
struct Rig {
    std::shared_ptr<ScriptedCoverService> service = std::make_shared<ScriptedCoverService>();
    std::vector<std::string> log;
    bool storeFails = false;
    int saved = 0;
    // Held by pointer so that a test can destroy the controller while the service and the log live
    // on. Being the last member, it is also the first to go at the end of a test, before anything
    // its callbacks use.
    std::unique_ptr<CoverSearchController> controller;

    explicit Rig(std::string uuid = "6f1c1a52-3b1e-4e0c-9d7a-1b2c3d4e5f60") {
        // The service comes as a ready task, so search() and select() reach the scripted service
        // before they return. That is why the tests can read searches[0] or downloads[0] on the
        // next line without running a main loop.
        controller = std::make_unique<CoverSearchController>(
            CoverSearchController::Services{
                .service = [this] { return readyTask(std::shared_ptr<CoverArtService>(service)); },
                .evictImage = [this](const std::string& path) { log.push_back("evict " + path); },
                .storePath = [this](const std::string& uuid, const std::string& path) -> Task<void> {
                    // Thrown ahead of the log line, so a failed store leaves no "store" entry
                    // behind.
                    if (storeFails) throw std::runtime_error("disk full");
                    log.push_back("store " + uuid + " " + path);
                    co_return;
                },
                .invalidateCover = [this](const std::string& uuid) { log.push_back("invalidate " + uuid); }},
            std::move(uuid));
        controller->signalSaved().connect([this] { ++saved; });
    }
    // Reads through the controller, so it must not be called once a test has reset it; such a test
    // checks log and saved instead.
    const CoverSearchState& state() { return controller->state().get(); }
};

TEST(CoverSearchControllerTest, SearchesByTitleAloneWithoutAnArtist) {
    Rig rig;
    // The title is trimmed at both ends, and an artist of nothing but spaces turns into no artist
    // rather than an empty string.
    rig.controller->search("  Harbour Lights ", "  ");
    // ASSERT, since the lines below index the first search and would read past the end if there
    // were none.
    ASSERT_EQ(rig.service->searches.size(), 1u);
    EXPECT_EQ(rig.service->searches[0].title, "Harbour Lights");
    EXPECT_EQ(rig.service->searches[0].artist, std::nullopt);
    EXPECT_TRUE(rig.state().searching);
    // An empty title does nothing at all.
    rig.controller->search("   ", "Ann");
    // Still one search: a blank title stops it even though an artist was given.
    EXPECT_EQ(rig.service->searches.size(), 1u);
}

TEST(CoverSearchControllerTest, NothingFoundThenFound) {
    Rig rig;
    rig.controller->search("Song", "Ann");
    // The controller's continuation runs inside complete(), so the state can be checked straight
    // afterwards.
    rig.service->searches[0].answer.complete(std::vector<CoverArtCandidate>{});
    EXPECT_FALSE(rig.state().searching);
    // An empty result list alone is ambiguous, as it is also empty before any search; searched is
    // what tells "nothing found" from "not asked yet".
    EXPECT_TRUE(rig.state().searched);
    EXPECT_TRUE(rig.state().results.empty());
    rig.controller->search("Song", "Ann");
    EXPECT_TRUE(rig.state().searched);  // never cleared
    EXPECT_TRUE(rig.state().searching);
    rig.service->searches[1].answer.complete(std::vector<CoverArtCandidate>{release("a"), release("b")});
    EXPECT_EQ(rig.state().results.size(), 2u);
}

TEST(CoverSearchControllerTest, FailuresAndRetry) {
    struct Case {
        const char* name;
        // An exception_ptr keeps the type of what was thrown, which the controller needs to tell a
        // CoverArtException from any other error.
        std::exception_ptr error;
        CoverSearchFailure shown;
    };
    // A network error is the one kind shown as temporary. Other cover errors and foreign
    // exceptions both end as a plain search failure.
    const Case cases[] = {
        {"network trouble or the time budget", std::make_exception_ptr(CoverArtException(CoverArtErrorType::networkError, "503")),
         CoverSearchFailure::temporary},
        {"another cover error", std::make_exception_ptr(CoverArtException(CoverArtErrorType::storageError, "x")),
         CoverSearchFailure::search},
        {"any other error", std::make_exception_ptr(std::runtime_error("bad json")), CoverSearchFailure::search},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.controller->search("Song", "Ann");
        rig.service->searches[0].answer.fail(c.error);
        EXPECT_EQ(rig.state().failure, c.shown);
        EXPECT_FALSE(rig.state().searching);
        // Retry after a failed search searches again.
        rig.controller->retry("Song", "Ann");
        EXPECT_EQ(rig.service->searches.size(), 2u);
        // The second search has no answer yet, so the failure was cleared when the retry began and
        // not by a result.
        EXPECT_EQ(rig.state().failure, std::nullopt);
    }
}

TEST(CoverSearchControllerTest, DownloadStoresEvictsAndInvalidatesThenCloses) {
    Rig rig;
    rig.controller->search("Song", "Ann");
    rig.service->searches[0].answer.complete(std::vector<CoverArtCandidate>{release("a")});
    rig.controller->select(rig.state().results[0]);
    EXPECT_TRUE(rig.state().downloading);
    ASSERT_EQ(rig.service->downloads.size(), 1u);
    // The cover is named after the uuid the controller was built with, not after the chosen
    // release "a".
    EXPECT_EQ(rig.service->downloads[0].coverName, "6f1c1a52-3b1e-4e0c-9d7a-1b2c3d4e5f60");
    // An existing cover is overwritten under the same name: the cache must let go of it.
    const std::string path = "/data/covers/6f1c1a52-3b1e-4e0c-9d7a-1b2c3d4e5f60.jpg";
    rig.service->downloads[0].answer.complete(CoverArtResult{.coverPath = path});
    // Comparing the whole log checks the order and rules out extra calls. Eviction comes first: a
    // view that reloads on invalidation could otherwise get the old picture from the cache.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"evict " + path,
                                                 "store 6f1c1a52-3b1e-4e0c-9d7a-1b2c3d4e5f60 " + path,
                                                 "invalidate 6f1c1a52-3b1e-4e0c-9d7a-1b2c3d4e5f60"}));
    EXPECT_EQ(rig.saved, 1);
}

TEST(CoverSearchControllerTest, FailedDownloadsShowTheBannerAndRetryTheSameRelease) {
    struct Case {
        const char* name;
        std::function<void(ScriptedCoverService::DownloadCall&)> answer;
        bool storeFails;
        CoverSearchFailure shown;
    };
    // The first three rows fail in the download itself, the first without any exception, as an
    // empty answer counts as a failure too. In the last row the download succeeds and storing its
    // path throws.
    const Case cases[] = {
        {"no image", [](auto& call) { call.answer.complete(std::nullopt); }, false, CoverSearchFailure::download},
        {"network", [](auto& call) {
             call.answer.fail(std::make_exception_ptr(CoverArtException(CoverArtErrorType::networkError, "down")));
         }, false, CoverSearchFailure::temporary},
        {"file not written", [](auto& call) {
             call.answer.fail(std::make_exception_ptr(CoverArtException(CoverArtErrorType::storageError, "ro")));
         }, false, CoverSearchFailure::download},
        {"path not stored", [](auto& call) { call.answer.complete(CoverArtResult{.coverPath = "/c/x.jpg"}); }, true,
         CoverSearchFailure::download},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Setting this after construction is enough, because the callback reads the flag when it
        // is called.
        rig.storeFails = c.storeFails;
        rig.controller->search("Song", "Ann");
        rig.service->searches[0].answer.complete(std::vector<CoverArtCandidate>{release("a"), release("b")});
        // The second result is picked on purpose: a retry that simply took the first one would
        // download "a" and fail the check below.
        rig.controller->select(rig.state().results[1]);
        c.answer(rig.service->downloads[0]);
        EXPECT_EQ(rig.state().failure, c.shown);
        EXPECT_FALSE(rig.state().downloading);
        EXPECT_EQ(rig.state().results.size(), 2u);  // kept behind the banner
        EXPECT_EQ(rig.saved, 0);
        rig.controller->retry("Song", "Ann");
        // With a release chosen, retry() repeats the download and the search count stays at one.
        // In FailuresAndRetry nothing had been chosen, so the same call searched.
        ASSERT_EQ(rig.service->downloads.size(), 2u);
        EXPECT_EQ(rig.service->downloads[1].releaseId, "b");
        EXPECT_EQ(rig.service->searches.size(), 1u);
        // A new search forgets the chosen release: Retry then searches.
        rig.service->downloads[1].answer.complete(std::nullopt);
        rig.controller->search("Song", "Ann");
        EXPECT_EQ(rig.state().lastChosen, std::nullopt);
    }
}

TEST(CoverSearchControllerTest, OnlyTheNewestSearchChangesTheSheet) {
    Rig rig;
    rig.controller->search("Song", "Ann");
    rig.service->searches[0].answer.complete(std::vector<CoverArtCandidate>{release("old")});
    rig.controller->search("Song", "Ann");
    EXPECT_TRUE(rig.state().results.empty());  // cleared before the new ones come
    // Two searches are now waiting for an answer, the second and the third.
    rig.controller->search("Song 2", "Ann");   // the artist field's search key, beside the first
    // The answers arrive in reverse order. If the last to arrive won, "stale" would replace "new";
    // what counts is which search was started last.
    rig.service->searches[2].answer.complete(std::vector<CoverArtCandidate>{release("new")});
    rig.service->searches[1].answer.complete(std::vector<CoverArtCandidate>{release("stale")});
    ASSERT_EQ(rig.state().results.size(), 1u);
    EXPECT_EQ(rig.state().results[0].id, "new");
}

TEST(CoverSearchControllerTest, DismissedSheetChangesNothingButAStartedDownloadIsStored) {
    Rig rig;
    rig.controller->search("Song", "Ann");
    // dispose() leaves the object alive, so its state can still be read; the second half of the
    // test destroys the controller outright.
    rig.controller->dispose();
    rig.service->searches[0].answer.complete(std::vector<CoverArtCandidate>{release("a")});
    EXPECT_TRUE(rig.state().searching);  // as it was left
    EXPECT_TRUE(rig.log.empty());

    Rig downloading;
    // No search comes first: select() takes the candidate as given and doesn't need it among the
    // results.
    downloading.controller->select(release("a"));
    downloading.controller.reset();  // the sheet closed during the download
    downloading.service->downloads[0].answer.complete(CoverArtResult{.coverPath = "/c/a.jpg"});
    // Evict, store and invalidate all ran without the controller, so the download holds what it
    // needs for them. The saved signal stays silent, as there is no sheet left to close.
    EXPECT_EQ(downloading.log.size(), 3u);
    EXPECT_EQ(downloading.saved, 0);
}

}  // namespace
}  // namespace bramet::test

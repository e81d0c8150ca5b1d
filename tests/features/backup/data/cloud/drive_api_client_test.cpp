/*
 * Runs DriveApiClient over real HTTP, through SoupHttpClient, against a FakeGoogle that records
 * requests and can be told to fail the next one of a kind. DriveFixture owns the fake, the shared
 * HTTP client and the token counters, and builds clients whose token source reports back to it. A
 * typical test puts files or a fault into the fake, runs the client's task with awaitTask or
 * failureOf, then checks both the result and the recorded requests. Faults have to be queued
 * before the call they should hit. The last two tests need no server: they check JSON parsing and
 * the timeout formula.
 */
#include "features/backup/data/cloud/drive_api_client.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "fake_google.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;
using fake::FakeDriveFile;
using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;
using ErrorType = CloudBackupErrorType;

// result() is read after runUntilDone has returned, and it throws the task's own error if there is
// one. An unexpected failure therefore ends the test instead of yielding a default value.
template <typename V>
V awaitTask(Task<V> task) {
    runUntilDone(task);
    return task.result();
}
// There is no value to return here, but result() must still be called: a failed task would
// otherwise pass unnoticed.
inline void awaitTask(Task<void> task) {
    runUntilDone(task);
    task.result();
}

// The reverse of awaitTask: the task is expected to fail. Another exception type is not caught and
// fails the test by itself.
template <typename V>
CloudBackupError failureOf(Task<V> task) {
    runUntilDone(task);
    try {
        task.result();
    } catch (const CloudBackupError& error) {
        return error;
    }
    ADD_FAILURE() << "no CloudBackupError";
    // ADD_FAILURE does not leave the function, so something must be returned. The test is already
    // marked failed by then, whatever the caller compares this with.
    return CloudBackupError(ErrorType::unknown, "none");
}

// A client signed in to the fake; counts token requests and forced refreshes.
struct DriveFixture : ::testing::Test {
    // Declared before http, so it is destroyed after it.
    FakeGoogle google;
    std::shared_ptr<SoupHttpClient> http = std::make_shared<SoupHttpClient>();
    int tokenCalls = 0;
    int forcedCalls = 0;
    // Read at the moment client() is called. A test that needs a shorter limit must set it before
    // it builds its client.
    std::chrono::milliseconds timeout{30000};

    // The token callback captures this, so a client must not outlive the fixture. Each token
    // request raises tokenCalls, and one with force set raises forcedCalls too.
    DriveApiClient client() {
        return DriveApiClient(
            http,
            [this](bool force) {
                ++tokenCalls;
                forcedCalls += force ? 1 : 0;
                return readyTask(google.issueAccessToken());
            },
            google.baseUrl(), timeout);
    }

    // With no id given, use the returned one: it is the id the fake holds the folder under. The
    // folder goes straight into the fake, without a request that would disturb the counts.
    std::string folder(const std::string& id = {}) {
        FakeDriveFile f;
        f.id = id;
        f.name = "Bramet";
        f.mimeType = DriveApiClient::kFolderMimeType;
        return google.addFile(f).id;
    }
    // The parent is just an id and need not belong to a folder that exists; the listing test uses
    // such a parent for a file that must not be found.
    void archive(const std::string& parent, const std::string& name, std::string content = "zip") {
        FakeDriveFile f;
        f.name = name;
        f.parents = {parent};
        f.content = std::move(content);
        google.addFile(f);
    }
};

// A 403 is sorted by its reason: quota and rate limit have their own kinds, while another reason
// or none means permissionDenied. The code is the status, with the reason after a slash when there
// is one.
TEST_F(DriveFixture, HttpErrorsBecomeTheirKindAndCode) {
    struct Case {
        FakeFault fault;
        std::string reason;
        ErrorType type;
        std::string code;
        std::string message;
    };
    // In the last row no status is at fault: the list repeats a page token. Following it would
    // never end, so the client has to stop with an error.
    const std::vector<Case> cases = {
        {FakeFault::forbidden, "storageQuotaExceeded", ErrorType::quotaExceeded, "http:403/storageQuotaExceeded",
         "Spazio esaurito su Google Drive"},
        {FakeFault::forbidden, "userRateLimitExceeded", ErrorType::network, "http:403/userRateLimitExceeded",
         "Troppe richieste a Drive, riprova più tardi"},
        {FakeFault::forbidden, "", ErrorType::permissionDenied, "http:403", "Bramet non ha più il permesso di usare Drive"},
        {FakeFault::forbidden, "insufficientFilePermissions", ErrorType::permissionDenied,
         "http:403/insufficientFilePermissions", "Bramet non ha più il permesso di usare Drive"},
        {FakeFault::notFound, "", ErrorType::notFound, "http:404", "Questo archivio non è più su Drive"},
        {FakeFault::tooManyRequests, "", ErrorType::network, "http:429", "Drive non risponde (errore 429)"},
        {FakeFault::serverError, "", ErrorType::network, "http:500", "Drive non risponde (errore 500)"},
        {FakeFault::unavailableHtml, "", ErrorType::network, "http:503", "Drive non risponde (errore 503)"},
        {FakeFault::repeatPageToken, "", ErrorType::unknown, "drive:repeatedPage", "Drive ha ripetuto una pagina dell'elenco"},
    };
    auto drive = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The same client serves every case, so this also shows that one failed call does not
        // spoil the next.
        google.failNext(FakeRequestKind::list, c.fault, c.reason);
        auto error = failureOf(drive.findFolders());
        EXPECT_EQ(error.type(), c.type);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        // The server did answer, so there is no underlying exception to carry, unlike the
        // transport failures below.
        EXPECT_EQ(error.cause(), nullptr);
    }
}

// The first attempt takes a token without force, the 401 leads to a forced one, and the request is
// sent again: two token calls, one forced.
TEST_F(DriveFixture, A401IsRetriedOnceWithAForcedRefresh) {
    auto drive = client();
    google.failNext(FakeRequestKind::list, FakeFault::unauthorized);
    EXPECT_TRUE(awaitTask(drive.findFolders()).empty());
    EXPECT_EQ(tokenCalls, 2);
    EXPECT_EQ(forcedCalls, 1);

    tokenCalls = forcedCalls = 0;
    // Two faults, one for each attempt. The second 401 is final, so the token counts stay at 2 and
    // 1 and the error becomes notConnected.
    google.failNext(FakeRequestKind::list, FakeFault::unauthorized);
    google.failNext(FakeRequestKind::list, FakeFault::unauthorized);
    auto error = failureOf(drive.findFolders());
    EXPECT_EQ(error.type(), ErrorType::notConnected);
    EXPECT_EQ(error.code(), "http:401");
    EXPECT_EQ(tokenCalls, 2);
    EXPECT_EQ(forcedCalls, 1);
}

TEST_F(DriveFixture, TransportFailuresAreNetworkErrors) {
    std::string closed;
    {
        // The fake lives only in this block. Its address stays in closed, but nothing listens
        // there any more.
        FakeGoogle gone;
        closed = gone.baseUrl();
    }
    DriveApiClient offline(http, [](bool) { return readyTask(std::string("t")); }, closed);
    auto error = failureOf(offline.findFolders());
    EXPECT_EQ(error.type(), ErrorType::network);
    EXPECT_EQ(error.code(), "net:socket");
    EXPECT_NE(error.cause(), nullptr);

    // A token source failure passes unchanged, and nothing is sent.
    DriveApiClient signedOut(
        http, [](bool) -> Task<std::string> { throw CloudBackupError(ErrorType::notConnected, "x", std::string("desktop:none")); },
        google.baseUrl());
    // The token lambda throws directly when called. The error must still arrive through the task:
    // findFolders() is evaluated outside failureOf's try block, so a throw from the call itself
    // would escape.
    EXPECT_EQ(failureOf(signedOut.findFolders()).code(), "desktop:none");
    EXPECT_TRUE(google.requests().empty());
}

TEST_F(DriveFixture, ListingFollowsEveryPageAndSortsNewestFirst) {
    const std::string a = folder();
    const std::string b = folder();
    // Odd numbers go to a and even ones to b, 115 files each, so the sorted result has to mix the
    // two folders.
    for (int i = 0; i < 230; ++i) archive(i % 2 ? a : b, "n" + std::to_string(i));
    archive("elsewhere", "other");
    auto drive = client();

    auto files = awaitTask(drive.listBackupsIn({a, b}));
    ASSERT_EQ(files.size(), 230u);
    EXPECT_EQ(files.front().name, "n229");
    EXPECT_EQ(files.back().name, "n0");
    // 230 files at 100 a page make three requests (100, 100, 30). Both folders share one search;
    // one search per folder would take four.
    EXPECT_EQ(google.countOf("GET", "/drive/v3/files"), 3);
    const auto& first = google.requests().front();
    EXPECT_EQ(first.query.at("pageSize"), "100");
    EXPECT_EQ(first.query.at("spaces"), "drive");
    EXPECT_EQ(first.query.at("fields"), "nextPageToken,files(id,name,size,modifiedTime,createdTime,appProperties)");

    // Without folders there is nothing to search for, so the answer is empty and no request is
    // made.
    const auto before = google.requests().size();
    EXPECT_TRUE(awaitTask(drive.listBackupsIn({})).empty());
    EXPECT_EQ(google.requests().size(), before);
}

TEST_F(DriveFixture, FolderIdsAreEscapedInTheSearch) {
    // The id itself is it's\odd, with a single backslash.
    const std::string odd = folder("it's\\odd");
    archive(odd, "inside.bramet");
    // The temporary client lives until the end of this full expression, so it outlasts the task
    // run inside it.
    auto files = awaitTask(client().listBackupsIn({odd}));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "inside.bramet");
    // Both the quote and the backslash gain a backslash in front. Left as it is, the quote would
    // end the string in the query early.
    EXPECT_EQ(google.requests().back().query.at("q"),
              "('it\\'s\\\\odd' in parents) and trashed=false and mimeType!='application/vnd.google-apps.folder'");
}

TEST_F(DriveFixture, EnsureFoldersCreatesOneOnlyWhenNoneExists) {
    auto drive = client();
    auto created = awaitTask(drive.ensureFolders());
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(google.countOf("POST", "/drive/v3/files"), 1);
    // Request 0 is the search that found nothing, request 1 the creation.
    const auto& post = google.requests()[1];
    EXPECT_EQ(post.body, R"({"name":"Bramet","mimeType":"application/vnd.google-apps.folder"})");

    const std::string older = created[0].id;
    // A second folder of the same name. Both are returned, the older one first, and the POST count
    // stays at 1.
    folder();
    auto both = awaitTask(drive.ensureFolders());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].id, older);
    EXPECT_EQ(google.countOf("POST", "/drive/v3/files"), 1);
}

TEST_F(DriveFixture, UploadStreamsTheFileWithItsProperties) {
    test::TempDir dir;
    const fs::path path = dir.path() / "Bramet_backup_1.bramet";
    const std::string content(150000, 'z');
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the upload reads it.
    std::ofstream(path, std::ios::binary) << content;
    const std::string parent = folder();

    auto file = awaitTask(client().upload(path.string(), parent, "Bramet_backup_1.bramet",
                                      {{"deviceId", "d1"}, {"scores", "3"}}));
    EXPECT_EQ(file.name, "Bramet_backup_1.bramet");
    EXPECT_EQ(file.size, 150000);
    EXPECT_EQ(file.appProperties.at("deviceId"), "d1");
    auto stored = google.filesIn(parent);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].content == content);
    // Request 0 opens the session and announces the length; request 1 carries the content.
    const auto& start = google.requests()[0];
    EXPECT_EQ(start.headers.at("x-upload-content-length"), "150000");
    EXPECT_EQ(start.query.at("uploadType"), "resumable");
    EXPECT_EQ(google.requests()[1].headers.at("content-type"), "application/octet-stream");
}

TEST_F(DriveFixture, UploadRefusals) {
    test::TempDir dir;
    const fs::path path = dir.path() / "a.bramet";
    std::ofstream(path, std::ios::binary) << "abc";
    const std::string parent = folder();
    auto drive = client();

    // A missing local file is noticed before a session is opened, so the fake sees no request at
    // all.
    auto missing = failureOf(drive.upload((dir.path() / "gone.bramet").string(), parent, "gone", {}));
    EXPECT_EQ(missing.type(), ErrorType::notFound);
    EXPECT_EQ(missing.code(), "local:missingArchive");
    EXPECT_TRUE(google.requests().empty());

    // No Location, or one on another origin: the token is not sent anywhere.
    for (FakeFault fault : {FakeFault::noLocation, FakeFault::foreignLocation}) {
        google.failNext(FakeRequestKind::uploadStart, fault);
        auto refused = failureOf(drive.upload(path.string(), parent, "a.bramet", {}));
        EXPECT_EQ(refused.type(), ErrorType::unknown);
        EXPECT_EQ(refused.code(), "drive:noUploadLocation");
    }
    EXPECT_EQ(google.countOf("PUT", "/"), 0);

    // A 401 on the content sends it again to the same session.
    google.failNext(FakeRequestKind::uploadContent, FakeFault::unauthorized);
    // The refused uploads above asked for tokens too, so the counts start again here.
    tokenCalls = forcedCalls = 0;
    awaitTask(drive.upload(path.string(), parent, "a.bramet", {}));
    EXPECT_EQ(google.countOf("PUT", "/upload"), 2);
    // Two refused starts and one good one. The resent content opened no further session, or this
    // would be 4.
    EXPECT_EQ(google.countOf("POST", "/upload"), 3);
    EXPECT_EQ(forcedCalls, 1);
    EXPECT_EQ(google.filesIn(parent).size(), 1u);

    google.failNext(FakeRequestKind::uploadContent, FakeFault::forbidden, "storageQuotaExceeded");
    EXPECT_EQ(failureOf(drive.upload(path.string(), parent, "a.bramet", {})).type(), ErrorType::quotaExceeded);
}

TEST_F(DriveFixture, DownloadWritesTheTargetOrLeavesItAlone) {
    test::TempDir dir;
    const std::string parent = folder();
    archive(parent, "a.bramet", std::string(20000, 'q'));
    const std::string id = google.filesIn(parent)[0].id;
    // Set before client() so that the stalled download below ends after 300 ms instead of 30 s.
    timeout = std::chrono::milliseconds(300);
    auto drive = client();

    // The test does not create the restore folder; the download has to.
    const fs::path target = dir.path() / "restore" / "a.bramet";
    EXPECT_EQ(awaitTask(drive.download(id, target.string())), target.string());
    EXPECT_EQ(test::readFile(target), std::string(20000, 'q'));

    struct Case {
        FakeFault fault;
        ErrorType type;
        const char* code;
    };
    for (const Case& c : {Case{FakeFault::stall, ErrorType::network, "net:timeout"},
                          Case{FakeFault::cutBody, ErrorType::network, "net:interrupted"},
                          Case{FakeFault::notFound, ErrorType::notFound, "http:404"}}) {
        SCOPED_TRACE(c.code);
        // Written anew in each round, so a target that was emptied, replaced or partly written
        // shows up in the comparison below.
        std::ofstream(target, std::ios::binary) << "old";
        google.failNext(FakeRequestKind::media, c.fault);
        auto error = failureOf(drive.download(id, target.string()));
        EXPECT_EQ(error.type(), c.type);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(test::readFile(target), "old");
        // Lets a held answer go before the next round starts.
        google.releaseStalls();
    }
}

TEST_F(DriveFixture, DeleteQuotaAccountAndAppData) {
    const std::string parent = folder();
    archive(parent, "a.bramet");
    auto drive = client();
    const std::string id = google.filesIn(parent)[0].id;
    awaitTask(drive.deleteFile(id));
    // A missing file counts as success here, although a 404 is a notFound error for a listing or a
    // download.
    awaitTask(drive.deleteFile(id));  // already gone: done
    EXPECT_TRUE(google.filesIn(parent).empty());

    auto quota = awaitTask(drive.quota());
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->usage, 1234);
    auto account = awaitTask(drive.accountInfo());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->label(), "Ada Lovelace");
    // Without an email there is no account, even though the fake's other account data is
    // unchanged.
    google.email = "";
    EXPECT_FALSE(awaitTask(drive.accountInfo()));

    auto empty = awaitTask(drive.createInAppData({{"brametSync", "it's"}}, "", "state.json"));
    EXPECT_EQ(empty.size, 0);
    // Even empty content takes two requests, so the session start is the last but one.
    EXPECT_EQ(google.requests()[google.requests().size() - 2].headers.at("x-upload-content-length"), "0");
    awaitTask(drive.createInAppData({{"brametSync", "other"}}, "{}", "b.json"));
    // The quote in the value needs the same escaping as a folder id. The file tagged "other" must
    // stay out of the result.
    auto listed = awaitTask(drive.listAppDataByProperty("it's"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "state.json");
    EXPECT_EQ(google.requests().back().query.at("pageSize"), "1000");
    EXPECT_EQ(awaitTask(drive.downloadBytes(listed[0].id, 0)), "");
    awaitTask(drive.checkAppDataAccess());
}

TEST(DriveFileJsonTest, MissingFieldsTakeTheirDefaults) {
    auto only = driveFileFromJson(R"({"id":"x"})");
    EXPECT_EQ(only.name, "");
    EXPECT_EQ(only.size, 0);
    EXPECT_EQ(only.modifiedTime.millisecondsSinceEpoch(), 0);
    EXPECT_EQ(only.createdTime.millisecondsSinceEpoch(), 0);
    EXPECT_TRUE(only.appProperties.empty());

    // The size arrives as a string and becomes a number, while the numeric property 7 becomes the
    // string "7". A missing creation time takes the modification time.
    auto full = driveFileFromJson(
        R"({"id":"y","size":"42","modifiedTime":"2026-02-01T10:00:00.000Z","appProperties":{"scores":7,"n":"a"}})");
    EXPECT_EQ(full.size, 42);
    EXPECT_EQ(full.createdTime, full.modifiedTime);
    EXPECT_EQ(full.appProperties.at("scores"), "7");
    // The id is the one field here without a default.
    EXPECT_THROW(driveFileFromJson(R"({"name":"no id"})"), CloudBackupError);
}

// 30 s plus 1 s for each 32768 bytes: 1 MiB is 32 such blocks, so 30 + 32 = 62 s.
TEST(DriveTimeoutTest, GrowsBySecondPer32KiB) {
    EXPECT_EQ(DriveApiClient::timeoutFor(0).count(), 30000);
    EXPECT_EQ(DriveApiClient::timeoutFor(32768).count(), 31000);
    EXPECT_EQ(DriveApiClient::timeoutFor(1024 * 1024).count(), 62000);
}

}  // namespace
}  // namespace bramet

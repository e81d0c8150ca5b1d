#include "features/backup/data/cloud/drive_sync_storage.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "fake_google.hpp"
#include "features/backup/data/cloud/drive_api_client.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "support/fake_google_process.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using fake::FakeDriveFile;
using fake::FakeFault;
using fake::FakeFaultScript;
using fake::FakeGoogle;
using fake::FakeRequestKind;

// Runs the main loop until the task ends, then returns its value. A failure stored in the task is
// thrown again by result(), so a test that expects success fails on it without a further check.
template <typename V>
V awaitSync(Task<V> task) {
    runUntilDone(task);
    return task.result();
}
inline void awaitSync(Task<void> task) {
    runUntilDone(task);
    task.result();
}

// The counterpart of awaitSync for operations that must fail. Only SyncStorageException is caught;
// another exception type leaves the helper and fails the test. The result is dropped, so this one
// template also serves Task<void>.
template <typename V>
SyncStorageException storageFailureOf(Task<V> task) {
    runUntilDone(task);
    try {
        task.result();
    } catch (const SyncStorageException& error) {
        // Report lines and the log copy the message: never a header or a
        // token (the fake's tokens all begin "access-").
        EXPECT_EQ(error.message().find("Bearer"), std::string::npos) << error.message();
        // The prefix check works without knowing which token was in use, so tests with their own
        // client are covered too.
        EXPECT_EQ(error.message().find("access-"), std::string::npos) << error.message();
        EXPECT_EQ(error.message().find("Authorization"), std::string::npos) << error.message();
        return error;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value has to be
    // returned; the caller's message check then fails as well.
    ADD_FAILURE() << "no SyncStorageException";
    return SyncStorageException("none");
}

// Passes every request on and keeps each one's time limit and size cap.
struct RecordingHttpClient : HttpClient {
    // The real client does the work, so limits recorded here are also the ones applied to the
    // request.
    std::shared_ptr<HttpClient> inner = std::make_shared<SoupHttpClient>();
    std::vector<HttpRequest> seen;
    Task<HttpResponse> get(HttpRequest request) override {
        // The copy is taken before the move: after std::move the request may be empty, and the
        // test would read a timeout or size cap that was never sent.
        seen.push_back(request);
        return inner->get(std::move(request));
    }
    Task<HttpResponse> post(HttpRequest request, std::string body, std::string type) override {
        seen.push_back(request);
        return inner->post(std::move(request), std::move(body), std::move(type));
    }
    Task<HttpResponse> put(HttpRequest request, std::string body, std::string type) override {
        seen.push_back(request);
        return inner->put(std::move(request), std::move(body), std::move(type));
    }
    Task<HttpResponse> remove(HttpRequest request) override {
        seen.push_back(request);
        return inner->remove(std::move(request));
    }
};

// The storage's token callback captures this and reads google, so a storage must not outlive its
// fixture. google is declared first and therefore destroyed last, after the HTTP client.
struct DriveSyncFixture : ::testing::Test {
    FakeGoogle google;
    std::shared_ptr<RecordingHttpClient> http = std::make_shared<RecordingHttpClient>();
    std::vector<std::string> tokensHandedOut;

    // Builds a new storage on each call, all sharing the recording client and the fake. The
    // default of 30 seconds is the base that the download limits are measured from; the timeout
    // test passes 300 ms instead.
    DriveSyncStorage storage(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        auto client = std::make_shared<DriveApiClient>(
            http,
            [this](bool) {
                // Each call issues a fresh token, whatever the flag says, and notes it before
                // handing it on. The failure test searches its messages for all tokens noted here.
                tokensHandedOut.push_back(google.issueAccessToken());
                return readyTask(std::string(tokensHandedOut.back()));
            },
            google.baseUrl(), timeout);
        return DriveSyncStorage(client);
    }

    // Puts a file straight on the fake, without an upload request. It needs both the app-data mark
    // and the brametSync property naming its folder, because the storage finds files by that
    // property within the app-data area.
    void addSyncFile(const std::string& folder, const std::string& name, std::string content = "x") {
        FakeDriveFile file;
        file.name = name;
        file.parents = {"appDataFolder"};
        file.appData = true;
        file.appProperties = {{"brametSync", folder}};
        file.content = std::move(content);
        google.addFile(std::move(file));
    }

    // Reads the fake's own state instead of calling list(), so the check sends no request, uses up
    // no queued fault and does not depend on the code under test.
    std::vector<std::string> namesOnFake(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& f : google.files()) {
            auto it = f.appProperties.find("brametSync");
            if (f.appData && it != f.appProperties.end() && it->second == folder) names.push_back(f.name);
        }
        return names;
    }
};

// A name is no key here: creating the same name twice gives two files, told apart by their ids.
// The folder is a property value, so "state" and "blobs" do not see each other's files.
TEST_F(DriveSyncFixture, CreatedFilesAreListedInTheirFolderOnlyAndReadBack) {
    auto drive = storage();
    awaitSync(drive.create("state", "dev1~0000000000001-00000-dev1.json.gz", "one"));
    awaitSync(drive.create("state", "dev1~0000000000001-00000-dev1.json.gz", "again"));
    awaitSync(drive.create("blobs", "ab", "blob"));
    // A file of the app-data area without the property is not the storage's.
    FakeDriveFile stray;
    stray.name = "stray";
    stray.parents = {"appDataFolder"};
    stray.appData = true;
    google.addFile(stray);

    auto state = awaitSync(drive.list("state"));
    ASSERT_EQ(state.size(), 2u);
    for (const auto& f : state) {
        EXPECT_EQ(f.folder, "state");
        EXPECT_EQ(f.name, "dev1~0000000000001-00000-dev1.json.gz");
    }
    EXPECT_NE(state[0].id, state[1].id);
    // Size 3 is the length of "one", which fixes the order too: the file created first is listed
    // first, and the downloads below rely on it.
    EXPECT_EQ(state[0].size, 3);
    EXPECT_EQ(awaitSync(drive.download(state[0])), "one");
    EXPECT_EQ(awaitSync(drive.download(state[1])), "again");
    auto blobs = awaitSync(drive.list("blobs"));
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].name, "ab");
    awaitSync(drive.checkAccess());
}

// The folder name goes into a quoted string of the Drive query, where a quote would end the string
// and a backslash would start an escape. Each case checks the exact query sent and that the fake,
// reading that query, finds the file.
TEST_F(DriveSyncFixture, TheFolderIsEscapedInTheListingQuery) {
    struct Case {
        std::string folder;
        std::string escaped;
    };
    // The last case shows why backslashes come first. For both\' doubling the backslash and then
    // escaping the quote gives both\\\' as expected; the other order would double the quote's new
    // backslash as well and give both\\\\' instead.
    const std::vector<Case> cases = {
        {"state", "state"},
        {"o'brien", "o\\'brien"},
        {"back\\slash", "back\\\\slash"},
        {"both\\'", "both\\\\\\'"},
    };
    auto drive = storage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        addSyncFile(c.folder, "in-" + c.folder);
        auto listed = awaitSync(drive.list(c.folder));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].name, "in-" + c.folder);
        // The request log grows over the cases, so the last entry is the listing just made.
        EXPECT_EQ(google.requests().back().query.at("q"),
                  "appProperties has { key='brametSync' and value='" + c.escaped + "' } and trashed=false");
        EXPECT_EQ(google.requests().back().query.at("spaces"), "appDataFolder");
    }
}

// A listing has to follow the page tokens to the end. 1001 is the smallest count that needs a
// second page of 1000, and 2500 ends on a page that is half full.
TEST_F(DriveSyncFixture, ListingsOfSeveralPagesComeWhole) {
    for (int count : {1001, 2500}) {
        SCOPED_TRACE(count);
        // A fake of its own for each count, so neither the files nor the request count of the
        // previous round are mixed in.
        FakeGoogle fresh;
        auto client = std::make_shared<DriveApiClient>(
            http, [&fresh](bool) { return readyTask(fresh.issueAccessToken()); }, fresh.baseUrl());
        DriveSyncStorage drive(client);
        for (int i = 0; i < count; ++i) {
            FakeDriveFile file;
            file.name = "blob" + std::to_string(i);
            file.parents = {"appDataFolder"};
            file.appData = true;
            file.appProperties = {{"brametSync", "blobs"}};
            fresh.addFile(std::move(file));
        }
        auto listed = awaitSync(drive.list("blobs"));
        ASSERT_EQ(listed.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(listed.front().name, "blob0");
        EXPECT_EQ(listed.back().name, "blob" + std::to_string(count - 1));
        // Division rounded up, one request for each started page: (1001 + 999) / 1000 is 2 and
        // (2500 + 999) / 1000 is 3. A request too many would show here even if the list itself
        // were right.
        EXPECT_EQ(fresh.countOf("GET", "/drive/v3/files"), (count + 999) / 1000);
    }
}

// Deleting is idempotent: the wanted state is that the file is gone, so finding it gone already is
// success. A storage that reported the missing file would throw out of the second awaitSync.
TEST_F(DriveSyncFixture, AFileDeletedTwiceCountsAsDeleted) {
    auto drive = storage();
    awaitSync(drive.create("versions", "v.json.gz", "v"));
    auto listed = awaitSync(drive.list("versions"));
    ASSERT_EQ(listed.size(), 1u);
    awaitSync(drive.remove(listed[0]));
    awaitSync(drive.remove(listed[0]));  // another device got there first
    EXPECT_TRUE(awaitSync(drive.list("versions")).empty());
}

// Fixes the whole message: the operation's label, the Italian text for the user, then the code in
// brackets with Drive's reason after a slash where there is one. The reason matters for 403, where
// it decides between missing permission, full storage and a rate limit.
TEST_F(DriveSyncFixture, FailuresCarryTheLabelTheDriveTextTheCodeAndTheRetryFlag) {
    struct Case {
        std::string what;
        std::vector<FakeFaultScript> faults;
        std::string message;
        bool retryable;
    };
    // All faults here are of the list kind, because list("state") is the operation under test. A
    // fault of another kind would stay queued and the listing would succeed.
    auto script = [](FakeFault fault, std::string reason = {}) {
        FakeFaultScript s;
        s.kind = FakeRequestKind::list;
        s.fault = fault;
        s.reason = std::move(reason);
        return s;
    };
    const std::string permission = "permesso su Drive mancante o revocato";
    const std::vector<Case> cases = {
        {"401 after a refresh", {script(FakeFault::unauthorized), script(FakeFault::unauthorized)},
         "list state: " + permission + " [http:401]", false},
        {"403 without reason", {script(FakeFault::forbidden)}, "list state: " + permission + " [http:403]", false},
        {"403 file permissions", {script(FakeFault::forbidden, "insufficientFilePermissions")},
         "list state: " + permission + " [http:403/insufficientFilePermissions]", false},
        {"403 quota", {script(FakeFault::forbidden, "storageQuotaExceeded")},
         "list state: Spazio esaurito su Google Drive [http:403/storageQuotaExceeded]", false},
        {"403 rate limit", {script(FakeFault::forbidden, "rateLimitExceeded")},
         "list state: Troppe richieste a Drive, riprova più tardi [http:403/rateLimitExceeded]", true},
        {"403 user rate limit", {script(FakeFault::forbidden, "userRateLimitExceeded")},
         "list state: Troppe richieste a Drive, riprova più tardi [http:403/userRateLimitExceeded]", true},
        {"404", {script(FakeFault::notFound)}, "list state: Questo archivio non è più su Drive [http:404]", false},
        {"429", {script(FakeFault::tooManyRequests)}, "list state: Drive non risponde (errore 429) [http:429]", true},
        {"429 with Retry-After", {script(FakeFault::tooManyRequestsRetryAfter)},
         "list state: Drive non risponde (errore 429) [http:429]", true},
        {"500", {script(FakeFault::serverError)}, "list state: Drive non risponde (errore 500) [http:500]", true},
        {"503 with an HTML page", {script(FakeFault::unavailableHtml)},
         "list state: Drive non risponde (errore 503) [http:503]", true},
        {"a page that loops", {script(FakeFault::repeatPageToken)},
         "list state: Drive ha ripetuto una pagina dell'elenco [drive:repeatedPage]", false},
    };
    auto drive = storage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The faults of a case must all be used up by its one listing, since the fake is shared
        // and a leftover would strike the next case.
        for (const auto& f : c.faults) google.failNext(f);
        auto failure = storageFailureOf(drive.list("state"));
        EXPECT_EQ(failure.message(), c.message);
        EXPECT_EQ(failure.retryable(), c.retryable);
        EXPECT_EQ(failure.toString(), "SyncStorageException: " + c.message);
        // Report lines and the log copy the message: no header, no token.
        EXPECT_EQ(failure.message().find("Bearer"), std::string::npos);
        // Compares with the tokens that were really issued, so a token would be found even in a
        // message that lacks the usual prefixes.
        for (const auto& token : tokensHandedOut) EXPECT_EQ(failure.message().find(token), std::string::npos);
    }
}

// The label tells the operations apart in a report. create names folder and name, since there is
// no file yet; download and delete name just the file.
TEST_F(DriveSyncFixture, EachOperationNamesItselfInItsFailure) {
    auto drive = storage();
    awaitSync(drive.create("stats", "dev~0123456789abcdef.json.gz", "s"));
    // at(0) throws on an empty list, so a failed setup ends the test here instead of reading past
    // the end.
    const RemoteFile file = awaitSync(drive.list("stats")).at(0);
    google.failNext(FakeRequestKind::uploadStart, FakeFault::serverError);
    EXPECT_EQ(storageFailureOf(drive.create("blobs", "k1", "b")).message(),
              "create blobs/k1: Drive non risponde (errore 500) [http:500]");
    google.failNext(FakeRequestKind::media, FakeFault::serverError);
    EXPECT_EQ(storageFailureOf(drive.download(file)).message(),
              "download dev~0123456789abcdef.json.gz: Drive non risponde (errore 500) [http:500]");
    // The refused delete leaves the file in place and is reported, unlike a delete of a file that
    // is already gone.
    google.failNext(FakeRequestKind::remove, FakeFault::forbidden);
    EXPECT_EQ(storageFailureOf(drive.remove(file)).message(),
              "delete dev~0123456789abcdef.json.gz: permesso su Drive mancante o revocato [http:403]");
    // A POST is never sent again by the HTTP layer: the drop reaches us.
    google.failNext(FakeRequestKind::uploadStart, FakeFault::dropConnection);
    auto dropped = storageFailureOf(drive.create("blobs", "k1", "b"));
    EXPECT_EQ(dropped.message(), "create blobs/k1: Richiesta interrotta [net:interrupted]");
    // After a dropped connection it is unknown whether the server acted on the request, so a plain
    // interruption is not marked as retryable, unlike a timeout.
    EXPECT_FALSE(dropped.retryable());
    // checkAccess is tested through list faults, so it asks Drive for a listing to learn whether
    // access works. Two are queued for the same reason as above: the first 401 is answered with a
    // new token.
    google.failNext(FakeRequestKind::list, FakeFault::unauthorized);
    google.failNext(FakeRequestKind::list, FakeFault::unauthorized);
    EXPECT_EQ(storageFailureOf(drive.checkAccess()).message(),
              "controllo del permesso: permesso su Drive mancante o revocato [http:401]");
}

// No connection at all gets the code net:socket, distinct from net:timeout and net:interrupted,
// and is not marked as retryable.
TEST_F(DriveSyncFixture, ASocketErrorIsNotRetryable) {
    // A port nobody listens on: the fake's own, once it is gone.
    std::string deadBase;
    {
        FakeGoogle gone;
        // The address is copied out before the block ends; the fake's destructor then frees the
        // port.
        deadBase = gone.baseUrl();
    }
    // A fixed token will do, since no server is left to check it.
    auto client = std::make_shared<DriveApiClient>(http, [](bool) { return readyTask(std::string("t")); }, deadBase);
    DriveSyncStorage drive(client);
    auto failure = storageFailureOf(drive.list("blobs"));
    EXPECT_EQ(failure.message(), "list blobs: Rete non raggiungibile [net:socket]");
    EXPECT_FALSE(failure.retryable());
}

// The limit is 300 ms and the answer comes after 1500 ms, so the gap is wide enough for a busy
// machine. The second part keeps the same storage and limit with a delay of 50 ms, which shows
// that the earlier timeout left nothing behind.
TEST_F(DriveSyncFixture, ASlowAnswerPastTheTimeLimitIsARetryableTimeout) {
    auto drive = storage(std::chrono::milliseconds(300));
    FakeFaultScript slow;
    slow.kind = FakeRequestKind::list;
    slow.fault = FakeFault::slow;
    slow.delay = std::chrono::milliseconds(1500);
    google.failNext(slow);
    auto failure = storageFailureOf(drive.list("state"));
    EXPECT_EQ(failure.message(), "list state: Nessuna risposta da Drive [net:timeout]");
    EXPECT_TRUE(failure.retryable());
    // A slow answer within the limit is just an answer.
    slow.delay = std::chrono::milliseconds(50);
    google.failNext(slow);
    EXPECT_TRUE(awaitSync(drive.list("state")).empty());
}

// The limit is 30 seconds plus one second for each 32768 bytes of the listed size, so large files
// on slow lines are not cut off. 32 MiB is 33554432 / 32768 = 1024 steps, hence 30000 + 1024 *
// 1000 ms.
TEST_F(DriveSyncFixture, ADownloadIsAllowedTimeInProportionToItsListedSize) {
    auto drive = storage();
    addSyncFile("blobs", "small", "s");
    const RemoteFile listed = awaitSync(drive.list("blobs")).at(0);
    struct Case {
        std::int64_t size;
        std::chrono::milliseconds limit;
    };
    const std::vector<Case> cases = {
        {0, std::chrono::milliseconds(30000)},
        {32768, std::chrono::milliseconds(31000)},
        {std::int64_t(32) * 1024 * 1024, std::chrono::milliseconds(30000 + 1024 * 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Only the size in the copy changes; the file on the fake stays one byte long. This shows
        // that the limits come from the listing, and that 32 MiB need not be sent to test them.
        // With size 0 the one byte still fits, thanks to the margin.
        RemoteFile file = listed;
        file.size = c.size;
        // Drops the requests of the listing and of earlier cases, so back() must be the download
        // of this case.
        http->seen.clear();
        awaitSync(drive.download(file));
        ASSERT_FALSE(http->seen.empty());
        EXPECT_EQ(http->seen.back().timeout, c.limit);
        EXPECT_EQ(http->seen.back().maxBodyBytes, static_cast<std::size_t>(c.size + DriveSyncStorage::kDownloadMargin));
    }
}

// The listed size is 5 bytes, so the cap is 5 plus the margin, and 200 KiB is beyond it. The cap
// bounds what one download can hold in memory, whatever the server sends.
TEST_F(DriveSyncFixture, AFileLargerThanItsListingPlusTheMarginIsRefused) {
    auto drive = storage();
    addSyncFile("state", "big.json.gz", "small");
    RemoteFile listed = awaitSync(drive.list("state")).at(0);
    // The file grew after the listing (or the peer lies about it).
    for (const auto& f : google.files()) {
        if (f.id == listed.id) const_cast<FakeDriveFile&>(f).content = std::string(200 * 1024, 'z');
    }
    auto failure = storageFailureOf(drive.download(listed));
    EXPECT_EQ(failure.message(), "download big.json.gz: File su Drive più grande del previsto [drive:tooLarge]");
    EXPECT_FALSE(failure.retryable());
}

// 100 of 10000 bytes arrive. A short body must end as a failure, never as a short result, or the
// caller would store a damaged blob.
TEST_F(DriveSyncFixture, ACutDownloadFailsAndHandsBackNoBytes) {
    auto drive = storage();
    addSyncFile("blobs", "k", std::string(10000, 'b'));
    const RemoteFile listed = awaitSync(drive.list("blobs")).at(0);
    FakeFaultScript cut;
    cut.kind = FakeRequestKind::media;
    cut.fault = FakeFault::cutAfterBytes;
    cut.bytes = 100;
    google.failNext(cut);
    auto failure = storageFailureOf(drive.download(listed));
    EXPECT_EQ(failure.message().rfind("download k: ", 0), 0u) << failure.message();
    // Only the net: group is checked, not the exact code, so the test does not depend on how the
    // break is classed.
    EXPECT_NE(failure.message().find("[net:"), std::string::npos) << failure.message();
    // The fault applied once; the same listing entry still works for a second download.
    EXPECT_EQ(awaitSync(drive.download(listed)), std::string(10000, 'b'));
}

// The upload has a start request and a content request, and the cut hits the second, after the
// first was accepted. A file must not appear until its content is complete, or other devices would
// list a partial one.
TEST_F(DriveSyncFixture, ACutUploadLeavesNoFile) {
    auto drive = storage();
    FakeFaultScript cut;
    cut.kind = FakeRequestKind::uploadContent;
    cut.fault = FakeFault::cutUpload;
    google.failNext(cut);
    auto failure = storageFailureOf(drive.create("blobs", "k2", std::string(5000, 'c')));
    EXPECT_EQ(failure.message().rfind("create blobs/k2: ", 0), 0u) << failure.message();
    EXPECT_TRUE(namesOnFake("blobs").empty());
    // The second attempt under the same name gives exactly one file, so the broken upload left
    // nothing that turns up later.
    awaitSync(drive.create("blobs", "k2", std::string(5000, 'c')));
    EXPECT_EQ(namesOnFake("blobs"), std::vector<std::string>{"k2"});
}

// Shows that two uploads are independent: one that hangs does not hold up the other. The hold is
// tied to the request that mentions "second", so it does not matter which arrives first.
TEST_F(DriveSyncFixture, AHeldRequestWaitsUntilReleased) {
    auto drive = storage();
    FakeFaultScript hold;
    hold.kind = FakeRequestKind::uploadStart;
    hold.fault = FakeFault::hold;
    hold.match = "second";
    google.failNext(hold);
    // Both are started before either is waited for, so they are under way together.
    auto first = drive.create("blobs", "first", "1");
    auto second = drive.create("blobs", "second", "2");
    runUntilDone(first);
    first.result();
    while (google.heldCount() == 0) g_main_context_iteration(nullptr, TRUE);
    // The wait above is needed first: that the first upload has ended does not prove that the
    // second request has reached the fake.
    EXPECT_FALSE(second.done());
    EXPECT_EQ(namesOnFake("blobs"), std::vector<std::string>{"first"});
    google.releaseHolds();
    runUntilDone(second);
    second.result();
    EXPECT_EQ(namesOnFake("blobs"), (std::vector<std::string>{"first", "second"}));
}

// guard turns what an operation throws into a SyncStorageException under the given label. Known
// kinds get a fixed text, others are named by their type, and a SyncStorageException passes
// through with its message and flag, so the label is not put in front twice.
TEST(DriveSyncGuard, FailuresOtherThanDrivesBecomeFixedTexts) {
    struct Case {
        std::string what;
        std::function<void()> raise;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a reply that is not JSON", [] { (void)nlohmann::json::parse("{oops"); },
         "list state: risposta illeggibile ("},
        {"a format error of ours", [] { throw SyncFormatError("gzip non valido: vuoto"); },
         "list state: risposta illeggibile (gzip non valido: vuoto)"},
        {"a reply of the wrong shape", [] { (void)nlohmann::json::parse("[1]").at("files"); },
         "list state: risposta di Drive inattesa"},
        {"anything else", [] { throw std::length_error("long"); }, "list state: std::length_error"},
        {"a storage failure", [] { throw SyncStorageException("download x: already told", true); },
         "download x: already told"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A coroutine, so the exception is stored in the task and meets guard when it is awaited.
        // A plain function would throw before guard was even called. raise is taken by value, so
        // the coroutine holds its own copy.
        auto failing = [](std::function<void()> raise) -> Task<void> {
            raise();
            co_return;
        };
        auto failure = storageFailureOf(DriveSyncStorage::guard("list state", failing(c.raise)));
        EXPECT_EQ(failure.message().rfind(c.message, 0), 0u) << failure.message();
        // Only the last case was thrown with the flag set, so only there may it be true;
        // translated errors are never worth a retry by themselves.
        EXPECT_EQ(failure.retryable(), c.what == "a storage failure");
    }
    // A programming error that is no exception passes unchanged.
    auto thrower = []() -> Task<void> {
        throw 42;
        // Never reached, but its presence makes the lambda a coroutine; without it the 42 would be
        // thrown at the call below.
        co_return;
    };
    auto task = DriveSyncStorage::guard("list state", thrower());
    runUntilDone(task);
    EXPECT_THROW(task.result(), int);
}

// Tests the rule on bare codes. For 403 the part after the slash decides: with a rate limit reason
// it is retryable, alone it is not. An error without a code counts as permanent.
TEST(DriveSyncGuard, OnlyRateLimitsServerErrorsAndTimeoutsAreRetryable) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"http:429", true},       {"http:500", true},         {"http:503", true},
        {"http:403/rateLimitExceeded", true}, {"http:403/userRateLimitExceeded", true},
        {"net:timeout", true},    {"net:socket", false},      {"net:interrupted", false},
        {"http:401", false},      {"http:403", false},        {"http:404", false},
        {"http:400", false},      {"drive:badResponse", false}, {std::nullopt, false},
    };
    for (const auto& [code, retryable] : cases) {
        SCOPED_TRACE(code.value_or("none"));
        EXPECT_EQ(DriveSyncStorage::isRetryable(code), retryable);
    }
}

// Runs the fake as a separate process with its data in a directory, stops it and starts another on
// the same directory. File id, content and property must survive, since tests that restart the
// server rely on it.
TEST(FakeGoogleOwnProcess, KeepsAppDataAcrossARestartAndTakesFaultsFromOutside) {
    test::TempDir dir;
    auto http = std::make_shared<SoupHttpClient>();
    std::string fileId;
    // Built anew for each process, because the address and the token belong to the running one.
    // The token is captured by value, as the local variable is gone when the client asks for it.
    auto storageOn = [&](const test::FakeGoogleProcess& google) {
        const std::string token = google.token(*http);
        auto client = std::make_shared<DriveApiClient>(
            http, [token](bool) { return readyTask(std::string(token)); }, google.baseUrl);
        return DriveSyncStorage(client);
    };
    {
        test::FakeGoogleProcess google(dir.path());
        ASSERT_FALSE(google.baseUrl.empty());
        auto drive = storageOn(google);
        awaitSync(drive.create("state", "dev~1.json.gz", "kept"));
        fileId = awaitSync(drive.list("state")).at(0).id;
        google.stop();  // as a crash would
    }
    test::FakeGoogleProcess google(dir.path());
    ASSERT_FALSE(google.baseUrl.empty());
    auto drive = storageOn(google);
    auto listed = awaitSync(drive.list("state"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, fileId);
    EXPECT_EQ(awaitSync(drive.download(listed[0])), "kept");

    // An empty JSON object is the answer for an accepted fault; the unknown name further down must
    // get another answer, so a typing error in a script is noticed.
    EXPECT_EQ(google.post(*http, "/_fake/fault", R"({"kind":"list","fault":"serverError"})"), "{}");
    auto failure = storageFailureOf(drive.list("state"));
    EXPECT_EQ(failure.message(), "list state: Drive non risponde (errore 500) [http:500]");
    // The fault was used up by the one failed listing, and the file is still there.
    EXPECT_EQ(awaitSync(drive.list("state")).size(), 1u);
    EXPECT_NE(google.post(*http, "/_fake/fault", R"({"kind":"list","fault":"noSuchFault"})"), "{}");

    auto listing = nlohmann::json::parse(google.get(*http, "/_fake/files"));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0]["name"], "dev~1.json.gz");
    EXPECT_EQ(listing[0]["appProperties"]["brametSync"], "state");
}

}  // namespace
}  // namespace bramet

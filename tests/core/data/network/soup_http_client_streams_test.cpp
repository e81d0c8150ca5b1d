// Streamed transfers: PUT from a file, GET into a file, DELETE.

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "support/fake_http_server.hpp"
#include "support/main_loop_pump.hpp"
#include "support/test_paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace bramet {
namespace {

namespace fs = std::filesystem;
using test::FakeHttpServer;
using test::FakeReply;
using test::TempDir;

// Runs the main loop until the task has ended and then hands the same task back, so a test can ask
// failed() and result() at once. The client's work goes on in that loop; a task read without it
// would not be done yet.
template <typename T>
Task<T> finished(Task<T> task) {
    runUntilDone(task);
    return task;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The letters repeat every 26 bytes, so a lost or doubled block shifts what follows and shows up
// in a comparison. Dropping 65536 bytes, for example, moves the pattern by 65536 % 26 = 16
// letters; a body of one repeated byte would show a wrong length at most.
std::string bigBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// Sorted because directory_iterator gives no fixed order. Every entry is listed, so a leftover
// part file makes the comparison fail whatever its name is.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SoupHttpClientStreamsTest, PutFileStreamsTheDeclaredBytesAndReturnsHeaders) {
    TempDir dir;
    const std::string content = bigBody(300000);
    writeFile(dir.path() / "archive.bramet", content);
    FakeHttpServer server;
    server.script("/upload", {FakeReply::json(R"({"id":"f1"})")});
    SoupHttpClient client;

    // The size is given apart from the path and becomes the Content-Length checked below; the
    // caller must pass the file's real size.
    auto task = finished(client.putFile({.url = server.baseUrl() + "/upload", .headers = {{"Authorization", "Bearer t"}}},
                                        (dir.path() / "archive.bramet").string(), content.size(),
                                        "application/octet-stream"));
    ASSERT_FALSE(task.failed());
    EXPECT_EQ(task.result().status, 200);
    EXPECT_EQ(task.result().body, R"({"id":"f1"})");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.header("Content-Length"), std::to_string(content.size()));
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request.header("Authorization"), "Bearer t");
    // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 300000 bytes.
    EXPECT_TRUE(request.body == content);
}

// The declared 10 bytes belong to no file. The source must be opened before anything is sent,
// otherwise the server would already have recorded a PUT that has no body to follow.
TEST(SoupHttpClientStreamsTest, PutFileOfAMissingFileFailsBeforeAnyRequest) {
    TempDir dir;
    FakeHttpServer server;
    SoupHttpClient client;
    auto task = finished(client.putFile({.url = server.baseUrl() + "/upload"}, (dir.path() / "gone").string(), 10,
                                        "application/octet-stream"));
    ASSERT_TRUE(task.failed());
    EXPECT_THROW(task.result(), HttpFileError);
    EXPECT_TRUE(server.requests().empty());
}

TEST(SoupHttpClientStreamsTest, RemoveSendsDelete) {
    FakeHttpServer server;
    server.script("/files/f1", {FakeReply::withStatus(204)});
    SoupHttpClient client;
    auto task = finished(client.remove({.url = server.baseUrl() + "/files/f1"}));
    ASSERT_FALSE(task.failed());
    EXPECT_EQ(task.result().status, 204);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "DELETE");
}

// maxBodyBytes limits a body kept in memory, not one written to a file: 700000 bytes arrive whole
// under a cap of 1000, and the response's own body stays empty.
TEST(SoupHttpClientStreamsTest, DownloadWritesTheWholeBodyPastTheMemoryCap) {
    TempDir dir;
    const std::string content = bigBody(700000);
    FakeHttpServer server;
    FakeReply reply = FakeReply::json(content);
    reply.headers = {{"X-Thing", "1"}};
    server.script("/media", {reply});
    // An existing target makes the download replace a file rather than just create one.
    writeFile(dir.path() / "out.bramet", "old");
    SoupHttpClient client;

    auto task = finished(client.download({.url = server.baseUrl() + "/media", .maxBodyBytes = 1000},
                                         (dir.path() / "out.bramet").string()));
    ASSERT_FALSE(task.failed());
    EXPECT_EQ(task.result().status, 200);
    EXPECT_TRUE(task.result().body.empty());
    EXPECT_EQ(task.result().header("x-thing"), "1");
    EXPECT_TRUE(test::readFile(dir.path() / "out.bramet") == content);
    // By the time the task has ended, the target is the folder's one entry, with no part file
    // beside it.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bramet"});
}

// An HTTP error status does not fail the task. The error's body goes into the response, where the
// caller can read it, and not into the file, which would replace good content with an error text.
TEST(SoupHttpClientStreamsTest, DownloadOfAnErrorStatusReadsItsBodyAndLeavesTheTarget) {
    TempDir dir;
    FakeHttpServer server;
    FakeReply reply = FakeReply::json(R"({"error":{}})");
    reply.status = 404;
    server.script("/media", {reply});
    writeFile(dir.path() / "out.bramet", "old");
    SoupHttpClient client;

    auto task = finished(client.download({.url = server.baseUrl() + "/media"}, (dir.path() / "out.bramet").string()));
    ASSERT_FALSE(task.failed());
    EXPECT_EQ(task.result().status, 404);
    EXPECT_EQ(task.result().body, R"({"error":{}})");
    EXPECT_EQ(test::readFile(dir.path() / "out.bramet"), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bramet"});
}

// A body that stops half-way, silent or cut, leaves nothing behind and the
// old target intact.
TEST(SoupHttpClientStreamsTest, DownloadThatStopsHalfWayLeavesNothing) {
    struct Case {
        const char* name;
        FakeReply::BodyFault fault;
        HttpErrorKind kind;
    };
    // A silent server is ended by the idle limit and counts as a timeout; a connection closed
    // before the declared end counts as a client error.
    const Case cases[] = {
        {"stalled body", FakeReply::BodyFault::stall, HttpErrorKind::timeout},
        {"cut body", FakeReply::BodyFault::cut, HttpErrorKind::client},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FakeHttpServer server;
        FakeReply reply = FakeReply::json(bigBody(200000));
        reply.fault = c.fault;
        // The fault comes after 100000 of 200000 bytes, so the part file already holds data when
        // the transfer breaks.
        reply.faultAfter = 100000;
        server.script("/media", {reply});
        writeFile(dir.path() / "out.bramet", "old");
        SoupHttpClient client;

        // The idle limit of 150 ms keeps the stalled case short; the cut case ends by itself when
        // the connection closes.
        auto task = finished(client.download(
            {.url = server.baseUrl() + "/media", .bodyIdleTimeout = std::chrono::milliseconds(150)},
            (dir.path() / "out.bramet").string()));
        ASSERT_TRUE(task.failed());
        // result() throws the stored failure again. An exception that is not an HttpError leaves
        // this block and fails the test.
        try {
            task.result();
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
        // The part file's removal is asynchronous: wait for it.
        EXPECT_TRUE(test::pumpMainContextUntil(
            nullptr, [&] { return namesIn(dir.path()) == std::vector<std::string>{"out.bramet"}; }, 10));
        EXPECT_EQ(test::readFile(dir.path() / "out.bramet"), "old");
    }
}

// The folder "no" is not created on the caller's behalf. The failure has the same type as a
// missing upload source, so callers can tell trouble with a local file from an HTTP error kind.
TEST(SoupHttpClientStreamsTest, DownloadIntoAMissingFolderFailsAsAFileError) {
    TempDir dir;
    FakeHttpServer server;
    server.script("/media", {FakeReply::json("abc")});
    SoupHttpClient client;
    auto task = finished(client.download({.url = server.baseUrl() + "/media"}, (dir.path() / "no" / "x").string()));
    ASSERT_TRUE(task.failed());
    EXPECT_THROW(task.result(), HttpFileError);
}

}  // namespace
}  // namespace bramet

#pragma once

// A loopback HTTP server for tests of online features: scripted answers per
// path (recorded JSON, tiny images, error statuses, Retry-After headers, replies
// that never come), and a record of every request. Runs on the default GLib
// main context, so the test must iterate it (runUntilDone) while waiting.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace bramet::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    FakeHeaders headers;
    // Never answered (until the server goes): a reply slower than any time-out.
    bool hang = false;
    // The head and the first `faultAfter` bytes of the body go out, then the
    // connection stalls (stays open, silent) or is cut.
    enum class BodyFault { none, stall, cut };
    BodyFault fault = BodyFault::none;
    std::size_t faultAfter = 0;

    static FakeReply json(std::string body);
    static FakeReply jpeg();
    static FakeReply withStatus(int code, FakeHeaders headers = {});
    static FakeReply never();
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;  // decoded parameters
    FakeHeaders headers;
    std::string body;
    std::optional<std::string> header(std::string_view name) const;
    std::string queryValue(const std::string& key) const;
};

enum class FakeTransport {
    plain,
    // https with a self-signed certificate made for the run: a server no
    // client should trust.
    untrustedTls,
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    explicit FakeHttpServer(FakeTransport transport = FakeTransport::plain);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // "http://127.0.0.1:<port>" ("https://" with TLS), no trailing slash.
    std::string baseUrl() const;

    // Answers requests to `path` with `replies` in order; the last one repeats.
    void script(const std::string& path, std::vector<FakeReply> replies);
    // Answers requests to `path` with whatever `handler` returns.
    void route(const std::string& path, Handler handler);

    const std::vector<RecordedRequest>& requests() const { return _requests; }
    int countFor(const std::string& path) const;

    // The bytes of a 1x1 JPEG.
    static std::string tinyJpeg();

private:
    static void onRequest(SoupServer* server, SoupServerMessage* message, const char* path, void* query, void* self);
    void answer(SoupServerMessage* message, const std::string& path);

    SoupServer* _server = nullptr;
    int _port = 0;
    bool _tls = false;
    std::map<std::string, Handler> _routes;
    std::vector<RecordedRequest> _requests;
    std::vector<SoupServerMessage*> _hung;
    std::vector<void*> _stalled;  // GIOStream*: connections left silent
};

}  // namespace bramet::test

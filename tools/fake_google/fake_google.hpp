#pragma once

// A stand-in for Google's sign-in and Drive on 127.0.0.1, for tests and for
// trying the app without the internet (tools/bramet-fake-google). One
// SoupServer on the default GLib main context serves everything:
//   OAuth: /o/oauth2/v2/auth (302 back to the redirect with code and state,
//   or error=access_denied), /token (code exchange checked against the S256
//   challenge, refresh, invalid_grant), /revoke.
//   Drive: /drive/v3/files (listing with paging for the exact search texts
//   the app sends, folder create), /upload/drive/v3/files (resumable start,
//   then PUT to the session address), /drive/v3/files/<id> (alt=media,
//   DELETE), /drive/v3/about (storageQuota, user), and the account photo.
// Drive calls need a bearer token the fake issued (401 otherwise). Faults
// are scripted per request kind and used once each.
//   Control (no token, for tests that run the fake as its own process):
//   POST /_fake/fault (a JSON FakeFaultScript), POST /_fake/release (answers
//   every held request), GET /_fake/held (how many wait), POST /_fake/token
//   (a fresh access token), GET
//   /_fake/files (every file's id, name, size, app data flag and
//   properties). With a state folder, files and tokens survive a restart.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace bramet::fake {

struct FakeDriveFile {
    std::string id;
    std::string name;
    std::string mimeType = "application/octet-stream";
    std::vector<std::string> parents;
    std::string content;
    std::string createdTime;   // ISO-8601 with Z
    std::string modifiedTime;  // ISO-8601 with Z
    std::map<std::string, std::string> appProperties;
    bool trashed = false;
    bool appData = false;  // in the hidden app-data area
};

// Which requests a scripted fault answers.
enum class FakeRequestKind { any, token, list, createFolder, uploadStart, uploadContent, media, remove, about };

enum class FakeFault {
    unauthorized,           // 401
    forbidden,              // 403 with `reason` (none: an empty body)
    notFound,               // 404
    tooManyRequests,        // 429
    serverError,            // 500
    unavailableHtml,        // 503 with an HTML page
    noLocation,             // resumable start without a Location header
    foreignLocation,        // resumable start whose Location is another host
    stall,                  // the head and half the body, then silence
    cutBody,                // the head and half the body, then the connection closes
    repeatPageToken,        // a listing page that hands its own token again
    invalidGrant,           // token endpoint: 400 {"error":"invalid_grant"}
    slow,                   // the normal answer, after `delay`
    tooManyRequestsRetryAfter,  // 429 with "Retry-After: <retryAfterSeconds>"
    dropConnection,         // the connection closes before any answer
    cutAfterBytes,          // download: the head and `bytes` bytes of the body, then the connection closes
    cutUpload,              // upload content: the body never arrives whole; no file, no answer
    hold,                   // the normal answer once releaseHolds() (or /_fake/release) is called
};

// One scripted fault with its details; `match`, when set, limits it to a
// request whose path, query values or body contain that text.
struct FakeFaultScript {
    FakeRequestKind kind = FakeRequestKind::any;
    FakeFault fault = FakeFault::serverError;
    std::string reason;
    std::chrono::milliseconds delay{0};
    std::size_t bytes = 0;
    int retryAfterSeconds = 1;
    std::string match;
};

// Names of kinds and faults as the control address takes them ("list",
// "uploadContent", "serverError", "cutAfterBytes", ...); none for others.
std::optional<FakeRequestKind> fakeRequestKindNamed(const std::string& name);
std::optional<FakeFault> fakeFaultNamed(const std::string& name);

struct FakeRecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class FakeGoogle {
public:
    // Port 0: the system chooses. A `stateDir` keeps files and tokens there
    // (created when missing) and reads them back at the start.
    explicit FakeGoogle(int port = 0, std::string stateDir = {});
    ~FakeGoogle();
    FakeGoogle(const FakeGoogle&) = delete;
    FakeGoogle& operator=(const FakeGoogle&) = delete;

    // "http://127.0.0.1:<port>": the base of every endpoint.
    std::string baseUrl() const;

    // The account the fake signs in.
    std::string email = "ada.lovelace@example.com";
    std::optional<std::string> displayName = std::string("Ada Lovelace");
    bool withPhoto = true;
    std::int64_t quotaUsage = 1234;
    std::optional<std::int64_t> quotaLimit = std::int64_t(15) * 1024 * 1024 * 1024;
    // The consent page's answer: grant, or refuse with this error.
    std::optional<std::string> authorizeError;
    // Issue no refresh token at the code exchange.
    bool withholdRefreshToken = false;
    int accessTokenLifetime = 3600;

    // One fault for the next request of that kind.
    void failNext(FakeRequestKind kind, FakeFault fault, std::string reason = {});
    void failNext(FakeFaultScript script);
    // Drops every fault still waiting for its request; returns how many.
    std::size_t dropFaults();
    // Requests held by a `hold` fault, waiting.
    std::size_t heldCount() const { return _held.size(); }
    // Serves the held requests as if they had just come.
    void releaseHolds();

    // Files of Drive, app data included; trashed ones too.
    const std::vector<FakeDriveFile>& files() const { return _files; }
    FakeDriveFile& addFile(FakeDriveFile file);
    std::vector<FakeDriveFile> filesIn(const std::string& folderId) const;
    std::optional<FakeDriveFile> folderNamed(const std::string& name) const;

    const std::vector<FakeRecordedRequest>& requests() const { return _requests; }
    int countOf(const std::string& method, const std::string& pathPrefix) const;
    // Tokens the app asked to revoke.
    const std::vector<std::string>& revoked() const { return _revoked; }
    // Valid refresh tokens (issued and not revoked).
    const std::set<std::string>& refreshTokens() const { return _refreshTokens; }
    // A valid access token and a refresh token, as after a sign-in (tests
    // that start signed in).
    std::string issueAccessToken();
    std::string issueRefreshToken();
    // Makes every access token the fake gave out invalid (as after an hour).
    void expireAccessTokens() { _accessTokens.clear(); }

    // Answers the request that waits in a stall: the connection closes.
    void releaseStalls();

private:
    using Fault = FakeFaultScript;
    struct Held {
        SoupServerMessage* message;
        FakeRecordedRequest request;
    };
    struct Grant {
        std::string challenge;
        std::string redirectUri;
        std::string scope;
    };
    struct UploadSession {
        std::string name;
        std::vector<std::string> parents;
        std::map<std::string, std::string> appProperties;
        std::uint64_t declaredLength = 0;
    };

    static void onRequest(SoupServer*, SoupServerMessage*, const char*, void*, void*);
    void handle(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serve(SoupServerMessage* message, const FakeRecordedRequest& request, FakeRequestKind kind,
               std::optional<Fault> fault);
    // Faults of timing and of the connection, for any kind; true when handled.
    bool applyTransportFault(SoupServerMessage* message, const FakeRecordedRequest& request, FakeRequestKind kind,
                             const Fault& fault);
    bool serveControl(SoupServerMessage* message, const FakeRecordedRequest& request);
    void load();
    void save() const;
    std::optional<Fault> takeFault(FakeRequestKind kind, const FakeRecordedRequest& request);
    bool applyFault(SoupServerMessage* message, const Fault& fault, const std::string& body);
    void reply(SoupServerMessage* message, int status, const std::string& body,
               const std::string& type = "application/json");
    void replyPartial(SoupServerMessage* message, const std::string& body, bool stall,
                      std::optional<std::size_t> sent = std::nullopt);
    bool authorized(SoupServerMessage* message, const FakeRecordedRequest& request);

    void serveAuthorize(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serveToken(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serveList(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serveCreateFolder(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serveUploadStart(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serveUploadContent(SoupServerMessage* message, const FakeRecordedRequest& request);
    void serveFile(SoupServerMessage* message, const FakeRecordedRequest& request, const std::string& id);
    void serveAbout(SoupServerMessage* message, const FakeRecordedRequest& request);

    std::string nextTime();
    std::string fileJson(const FakeDriveFile& file) const;
    nlohmann::ordered_json fileObject(const FakeDriveFile& file) const;

    SoupServer* _server = nullptr;
    int _port = 0;
    std::vector<FakeDriveFile> _files;
    std::vector<FakeRecordedRequest> _requests;
    std::deque<Fault> _faults;
    std::map<std::string, Grant> _codes;
    std::map<std::string, UploadSession> _uploads;
    std::set<std::string> _accessTokens;
    std::set<std::string> _refreshTokens;
    std::vector<std::string> _revoked;
    std::vector<void*> _stalled;  // GIOStream*
    std::vector<Held> _held;
    std::vector<unsigned> _timers;  // GLib sources of slow answers
    std::string _stateDir;
    bool _replaying = false;  // serving a held or slowed request: no second fault
    int _counter = 0;
    // Times advance one second per change, from a fixed start: listings
    // order the same in every run.
    std::int64_t _clock = 1767225600;  // 2026-01-01T00:00:00Z
};

}  // namespace bramet::fake

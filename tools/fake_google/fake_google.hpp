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

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
};

struct FakeRecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class FakeGoogle {
public:
    // Port 0: the system chooses.
    explicit FakeGoogle(int port = 0);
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
    struct Fault {
        FakeRequestKind kind;
        FakeFault fault;
        std::string reason;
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
    std::optional<Fault> takeFault(FakeRequestKind kind);
    bool applyFault(SoupServerMessage* message, const Fault& fault, const std::string& body);
    void reply(SoupServerMessage* message, int status, const std::string& body,
               const std::string& type = "application/json");
    void replyPartial(SoupServerMessage* message, const std::string& body, bool stall);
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
    int _counter = 0;
    // Times advance one second per change, from a fixed start: listings
    // order the same in every run.
    std::int64_t _clock = 1767225600;  // 2026-01-01T00:00:00Z
};

}  // namespace bramet::fake

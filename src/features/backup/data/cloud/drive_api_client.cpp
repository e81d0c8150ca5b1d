/*
 * Talks to the Drive v3 REST API about folders, backup archives, app-data blobs, quota and
 * account. A typical call builds an address and a request maker; send() supplies the token,
 * repeats the request once after a 401 and raises on a non-2xx answer. Uploads add a session
 * through resumableUpload, while download() makes its own single request. Transport failures, bad
 * statuses and unreadable JSON come out as CloudBackupError with a short code. Requests share one
 * Context by pointer, so one in flight keeps the HTTP client and the settings alive.
 */
#include "features/backup/data/cloud/drive_api_client.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/network/http_client.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/uri.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"

namespace bramet {

namespace {

using Json = nlohmann::json;
using Query = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kFileFields = "id,name,size,modifiedTime,createdTime,appProperties";
// Drive sends nextPageToken only when it is asked for; without it here, listFiles would stop after
// the first page. The file fields have to cover what fileFromJson reads.
constexpr const char* kListFields = "nextPageToken,files(id,name,size,modifiedTime,createdTime,appProperties)";

std::string encodeQuery(const Query& query) {
    std::string text;
    for (const auto& [key, value] : query) {
        if (!text.empty()) text += '&';
        text += Uri::encodeQueryComponent(key) + "=" + Uri::encodeQueryComponent(value);
    }
    return text;
}

CloudBackupError badResponse(const std::string& what) {
    return CloudBackupError(CloudBackupErrorType::unknown, "Risposta di Drive non leggibile: " + what,
                            std::string("drive:badResponse"));
}

// The false turns exceptions off, so broken text gives a discarded value. That and valid JSON of
// another shape, such as an array, end in the same badResponse.
Json parseDriveObject(const std::string& body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw badResponse("not a JSON object");
    return json;
}

// The text form of a scalar: numbers and texts are both accepted.
std::optional<std::string> scalarText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_float() || value.is_boolean()) return value.dump();
    return std::nullopt;
}

// The whole text has to be a number that fits 64 bits: "42" gives 42, while "", "42x" and "4.2"
// give nothing instead of part of a number.
std::optional<std::int64_t> parseInteger(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || ptr != text->data() + text->size()) return std::nullopt;
    return value;
}

// Only the id is required; the other fields fall back to defaults. Keys are tested with contains
// first, because reading an absent key of a const json through [] is undefined behaviour.
DriveFile fileFromJson(const Json& json) {
    if (!json.is_object() || !json.contains("id") || !json["id"].is_string()) throw badResponse("file without id");
    DriveFile file;
    file.id = json["id"].get<std::string>();
    if (json.contains("name") && json["name"].is_string()) file.name = json["name"].get<std::string>();
    // Drive writes sizes as text, as in "1048576", and leaves them out for folders, which then
    // count as 0 bytes.
    if (json.contains("size")) file.size = parseInteger(scalarText(json["size"])).value_or(0);
    auto timeOf = [&](const char* key) -> std::optional<DateTime> {
        if (!json.contains(key) || !json[key].is_string()) return std::nullopt;
        return tryDateTimeFromSql(json[key].get<std::string>());
    };
    // A missing or unreadable time becomes 1970, so the file sorts as the oldest. createdTime
    // falls back to whatever modifiedTime ended up as.
    file.modifiedTime = timeOf("modifiedTime").value_or(DateTime::fromMillisecondsSinceEpoch(0, true));
    file.createdTime = timeOf("createdTime").value_or(file.modifiedTime);
    if (json.contains("appProperties") && json["appProperties"].is_object()) {
        for (const auto& [key, value] : json["appProperties"].items()) {
            if (auto text = scalarText(value)) file.appProperties[key] = *text;
        }
    }
    return file;
}

// Digs out error.errors[0].reason, the word that tells the 403 cases of errorFor apart. An answer
// of another shape gives nothing instead of raising, so the HTTP status still decides.
std::optional<std::string> reasonOf(const std::string& body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto error = json.find("error");
    if (error == json.end() || !error->is_object()) return std::nullopt;
    auto errors = error->find("errors");
    if (errors == error->end() || !errors->is_array() || errors->empty() || !(*errors)[0].is_object()) {
        return std::nullopt;
    }
    auto reason = (*errors)[0].find("reason");
    if (reason == (*errors)[0].end() || !reason->is_string()) return std::nullopt;
    return reason->get<std::string>();
}

// Maps a status, and for 403 also the reason, to a kind of error. A 403 with storageQuotaExceeded
// gives quotaExceeded with code http:403/storageQuotaExceeded; without a known reason it is
// permissionDenied. Rate limits, 429 and 5xx count as network trouble, because a later try can
// succeed.
CloudBackupError errorFor(int status, const std::string& body) {
    const auto reason = reasonOf(body);
    const std::string code = "http:" + std::to_string(status);
    const std::string withReason = code + (reason ? "/" + *reason : "");
    using T = CloudBackupErrorType;
    if (status == 401) return CloudBackupError(T::notConnected, "Accesso scaduto: serve ricollegare l'account", code);
    if (status == 403) {
        if (reason == "storageQuotaExceeded") {
            return CloudBackupError(T::quotaExceeded, "Spazio esaurito su Google Drive", withReason);
        }
        if (reason == "rateLimitExceeded" || reason == "userRateLimitExceeded") {
            return CloudBackupError(T::network, "Troppe richieste a Drive, riprova più tardi", withReason);
        }
        return CloudBackupError(T::permissionDenied, "Bramet non ha più il permesso di usare Drive", withReason);
    }
    if (status == 404) return CloudBackupError(T::notFound, "Questo archivio non è più su Drive", code);
    if (status == 429 || status >= 500) {
        return CloudBackupError(T::network, "Drive non risponde (errore " + std::to_string(status) + ")", code);
    }
    return CloudBackupError(T::unknown,
                            "Drive ha risposto " + std::to_string(status) + (reason ? " (" + *reason + ")" : ""),
                            withReason);
}

// Transport failures become the Drive error of their kind; anything else
// (the token source, a local file) passes unchanged.
template <typename T>
Task<T> guardNetwork(Task<T> running) {
    try {
        T value = co_await running;
        co_return value;
    } catch (const HttpError& error) {
        auto cause = std::current_exception();
        switch (error.kind()) {
            case HttpErrorKind::socket:
                throw CloudBackupError(CloudBackupErrorType::network, "Rete non raggiungibile", std::string("net:socket"),
                                       cause);
            case HttpErrorKind::client:
                throw CloudBackupError(CloudBackupErrorType::network, "Richiesta interrotta",
                                       std::string("net:interrupted"), cause);
            case HttpErrorKind::timeout:
                throw CloudBackupError(CloudBackupErrorType::network, "Nessuna risposta da Drive",
                                       std::string("net:timeout"), cause);
        }
        throw;
    }
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// scheme://host:port of an address, for comparing origins.
std::optional<std::string> originOf(const std::string& url) {
    auto uri = Uri::parse(url);
    if (!uri || uri->host().empty() || (uri->scheme() != "http" && uri->scheme() != "https")) return std::nullopt;
    // The default port is written out, so an https address without a port and one with :443 give
    // the same origin.
    int port = uri->port().value_or(uri->scheme() == "https" ? 443 : 80);
    return uri->scheme() + "://" + uri->host() + ":" + std::to_string(port);
}

}  // namespace

struct DriveApiClient::Context {
    std::shared_ptr<HttpClient> http;
    // The argument true asks for a fresh token instead of the cached one.
    AccessToken accessToken;
    std::string baseUrl;
    std::chrono::milliseconds timeout;

    std::string filesUrl() const { return baseUrl + "/drive/v3/files"; }
    std::string uploadUrl() const { return baseUrl + "/upload/drive/v3/files"; }
    std::string aboutUrl() const { return baseUrl + "/drive/v3/about"; }

    // Common frame of the requests here. limit is the call's own time limit, which grows with the
    // size for blobs, while the idle limit stays the client's timeout. Redirects are refused
    // because the bearer token sits in the headers.
    HttpRequest request(std::string url, const std::string& token, std::chrono::milliseconds limit) const {
        HttpRequest request;
        request.url = std::move(url);
        request.headers = {{"Authorization", "Bearer " + token}};
        request.timeout = limit;
        request.bodyIdleTimeout = timeout;
        // Listings and answers are small; app-data blobs may be larger.
        request.maxBodyBytes = 256 * 1024 * 1024;
        request.allowRedirect = [](std::string_view) { return false; };
        return request;
    }
};

using Context = DriveApiClient::Context;
using Builder = std::function<Task<HttpResponse>(const std::string& token)>;

namespace {

// One request with the retry after a 401; a non-2xx answer raises.
Task<HttpResponse> send(std::shared_ptr<const Context> context, Builder build) {
    // Temporaries stay out of co_await expressions: g++ 12 may destroy them twice.
    auto first = context->accessToken(false);
    std::string token = co_await first;
    auto sending = guardNetwork(build(token));
    HttpResponse response = co_await sending;
    // The cached token may have died early, so a forced refresh gets one more try. build then runs
    // a second time and must leave its captures intact. A second 401 falls to errorFor and becomes
    // notConnected.
    if (response.status == 401) {
        auto forced = context->accessToken(true);
        token = co_await forced;
        auto again = guardNetwork(build(token));
        response = co_await again;
    }
    if (!isSuccess(response.status)) throw errorFor(response.status, response.body);
    co_return response;
}

Task<std::vector<DriveFile>> listFiles(std::shared_ptr<const Context> context, std::string q, std::string spaces,
                                       int pageSize) {
    std::vector<DriveFile> files;
    std::optional<std::string> pageToken;
    // Holds the tokens followed so far, not just the last one, so a cycle of pages such as A, B, A
    // is caught as well.
    std::set<std::string> seenTokens;
    for (;;) {
        Query query{{"q", q}, {"spaces", spaces}, {"fields", kListFields}, {"pageSize", std::to_string(pageSize)}};
        if (pageToken) query.emplace_back("pageToken", *pageToken);
        const std::string url = context->filesUrl() + "?" + encodeQuery(query);
        Builder build = [context, url](const std::string& token) {
            return context->http->get(context->request(url, token, context->timeout));
        };
        auto sending = send(context, std::move(build));
        HttpResponse response = co_await sending;
        // A page of a thousand files is some 12 ms of parsing: on a worker,
        // so a large listing never holds the main loop for a frame. The page
        // joins the files there too (growing them moves every file so far:
        // some milliseconds at twenty thousand), while this coroutine, which
        // owns them, waits.
        auto parsing = runOnWorkerThread([body = std::move(response.body), into = &files] {
            DriveListingPage page = driveListingPageFromJson(body);
            into->insert(into->end(), std::make_move_iterator(page.files.begin()),
                         std::make_move_iterator(page.files.end()));
            return std::move(page.nextPageToken);
        });
        std::optional<std::string> next = co_await std::move(parsing);
        // The last page carries no token. A page may be empty and still have one, so the token
        // decides and not the number of files.
        if (!next) break;
        pageToken = std::move(next);
        // A server that hands the same page again would keep us here forever.
        if (!seenTokens.insert(*pageToken).second) {
            throw CloudBackupError(CloudBackupErrorType::unknown, "Drive ha ripetuto una pagina dell'elenco",
                                   std::string("drive:repeatedPage"));
        }
    }
    co_return files;
}

// Gives, for instance, {"name":"a","parents":["p"],"appProperties":{"k":"v"}}. ordered_json keeps
// the keys in the order written, and appProperties is left out when there are none.
std::string uploadMetadata(const std::string& name, const std::string& parent,
                           const std::map<std::string, std::string>& appProperties) {
    nlohmann::ordered_json body;
    body["name"] = name;
    body["parents"] = nlohmann::ordered_json::array({parent});
    if (!appProperties.empty()) {
        nlohmann::ordered_json properties = nlohmann::ordered_json::object();
        for (const auto& [key, value] : appProperties) properties[key] = value;
        body["appProperties"] = properties;
    }
    return body.dump();
}

// Steps shared by both uploads: start the session, then send the content
// (`sendContent` with the token and the session address), again once after
// a 401 with a fresh token.
Task<DriveFile> resumableUpload(std::shared_ptr<const Context> context, std::string metadata, std::uint64_t length,
                                std::function<Task<HttpResponse>(const std::string& token, const std::string& url)>
                                    sendContent) {
    // The first request carries the metadata only, and Drive answers it with the session address
    // in the Location header. No later request adds fields, so the ones that fileFromJson needs
    // are asked for here.
    const std::string startUrl = context->uploadUrl() + "?uploadType=resumable&fields=" + kFileFields;
    Builder build = [context, startUrl, metadata, length](const std::string& token) {
        HttpRequest request = context->request(startUrl, token, context->timeout);
        request.headers.emplace_back("X-Upload-Content-Length", std::to_string(length));
        return context->http->post(std::move(request), metadata, "application/json; charset=UTF-8");
    };
    auto starting = send(context, std::move(build));
    HttpResponse started = co_await starting;
    const auto location = started.header("Location");
    // The token goes only back to the upload endpoint's own origin: a
    // Location elsewhere would hand it to a stranger.
    if (!location || location->empty() || originOf(*location) != originOf(context->uploadUrl())) {
        throw CloudBackupError(CloudBackupErrorType::unknown, "Drive non ha indicato dove caricare il file",
                               std::string("drive:noUploadLocation"));
    }
    const std::string address = *location;
    // Asked for again, because starting the session may have refreshed the token.
    auto first = context->accessToken(false);
    std::string token = co_await first;
    auto sending = guardNetwork(sendContent(token, address));
    HttpResponse response = co_await sending;
    // The same single retry as in send(), against the same session address. The content goes out
    // again from its start, so sendContent must be able to run twice.
    if (response.status == 401) {
        auto forced = context->accessToken(true);
        token = co_await forced;
        auto again = guardNetwork(sendContent(token, address));
        response = co_await again;
    }
    if (!isSuccess(response.status)) throw errorFor(response.status, response.body);
    co_return fileFromJson(parseDriveObject(response.body));
}

// Strict comparison, false for equal times, as the sort requires. stable_sort then leaves such
// files in Drive's order.
bool newerFirst(const DriveFile& a, const DriveFile& b) { return a.modifiedTime.instant() > b.modifiedTime.instant(); }

}  // namespace

DriveApiClient::DriveApiClient(std::shared_ptr<HttpClient> httpClient, AccessToken accessToken, std::string baseUrl,
                               std::chrono::milliseconds timeout)
    : _context(std::make_shared<Context>(Context{std::move(httpClient), std::move(accessToken), std::move(baseUrl),
                                                 timeout})) {}

// Thirty seconds plus the time the content takes at 32 KiB per second. For 1 MiB that is 30000 +
// 1048576 * 1000 / 32768 = 62000 ms. A negative size counts as 0, so the limit doesn't drop below
// 30 seconds.
std::chrono::milliseconds DriveApiClient::timeoutFor(std::int64_t bytes) {
    return std::chrono::milliseconds(30000 + std::max<std::int64_t>(bytes, 0) * 1000 / 32768);
}

// Makes a value fit between the single quotes of a Drive query: it's becomes it\'s. The backslash
// is escaped too, otherwise one at the end of a value would swallow the closing quote.
std::string DriveApiClient::escapeQueryValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\'') {
            escaped += "\\'";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

Task<std::vector<DriveFile>> DriveApiClient::listBackupsIn(std::vector<std::string> folderIds) const {
    // With no folders the parentheses below would stay empty and the query would be malformed, so
    // the answer is given without a request.
    if (folderIds.empty()) co_return std::vector<DriveFile>{};
    std::string terms;
    for (const auto& id : folderIds) {
        if (!terms.empty()) terms += " or ";
        terms += "'" + escapeQueryValue(id) + "' in parents";
    }
    // For folders a and b this starts with ('a' in parents or 'b' in parents). The parentheses
    // keep the alternatives together, so the conditions on trash and type apply to the files of
    // each folder. Subfolders are left out by their type.
    const std::string q =
        "(" + terms + ") and trashed=false and mimeType!='" + std::string(kFolderMimeType) + "'";
    auto listing = listFiles(_context, q, "drive", 100);
    auto files = co_await listing;
    std::stable_sort(files.begin(), files.end(), newerFirst);
    co_return files;
}

Task<std::vector<DriveFile>> DriveApiClient::findFolders() const {
    const std::string q = "mimeType='" + std::string(kFolderMimeType) + "' and name='" +
                          escapeQueryValue(kFolderName) + "' and trashed=false";
    auto listing = listFiles(_context, q, "drive", 100);
    auto folders = co_await listing;
    // Several folders can bear the same name in Drive. Oldest first, with the id deciding ties,
    // gives the same order on each call, however Drive lists them.
    std::sort(folders.begin(), folders.end(), [](const DriveFile& a, const DriveFile& b) {
        if (a.createdTime.instant() != b.createdTime.instant()) return a.createdTime.instant() < b.createdTime.instant();
        return a.id < b.id;
    });
    co_return folders;
}

// Searches, creates only when nothing is found, then searches again, so a folder that another
// device made meanwhile is included. The result holds at least one folder. The client itself is
// used after waits, so it has to outlive the task.
Task<std::vector<DriveFile>> DriveApiClient::ensureFolders() const {
    auto finding = findFolders();
    auto found = co_await finding;
    if (!found.empty()) co_return found;
    auto creating = createFolder();
    DriveFile created = co_await creating;
    auto refinding = findFolders();
    auto again = co_await refinding;
    // Drive's search may not list a folder made a moment ago.
    bool listed = std::any_of(again.begin(), again.end(), [&](const DriveFile& f) { return f.id == created.id; });
    if (listed) co_return again;
    again.insert(again.begin(), created);
    co_return again;
}

// Creates without looking for a folder of that name, and Drive would allow a second one, so the
// search belongs to the caller. With no parents given, the folder lands in the root of the user's
// Drive.
Task<DriveFile> DriveApiClient::createFolder() const {
    auto context = _context;
    const std::string url = context->filesUrl() + "?fields=" + kFileFields;
    nlohmann::ordered_json body;
    body["name"] = kFolderName;
    body["mimeType"] = kFolderMimeType;
    const std::string text = body.dump();
    Builder build = [context, url, text](const std::string& token) {
        return context->http->post(context->request(url, token, context->timeout), text,
                                   "application/json; charset=UTF-8");
    };
    auto sending = send(context, std::move(build));
    HttpResponse response = co_await sending;
    co_return fileFromJson(parseDriveObject(response.body));
}

Task<DriveFile> DriveApiClient::upload(std::string path, std::string folderId, std::string name,
                                       std::map<std::string, std::string> appProperties) const {
    auto context = _context;
    std::error_code error;
    // The error_code form doesn't throw, so a missing archive becomes a notFound error before a
    // request is made. This length is announced to the session and also sent with the file, so the
    // archive must not change during the upload.
    const auto length = std::filesystem::file_size(path, error);
    if (error) {
        throw CloudBackupError(CloudBackupErrorType::notFound, "Nessun file da caricare in " + path,
                               std::string("local:missingArchive"));
    }
    std::function<Task<HttpResponse>(const std::string&, const std::string&)> sendContent =
        [context, path, length](const std::string& token, const std::string& url) {
            return context->http->putFile(context->request(url, token, context->timeout), path, length,
                                          "application/octet-stream");
        };
    auto uploading = resumableUpload(context, uploadMetadata(name, folderId, appProperties), length,
                                     std::move(sendContent));
    co_return co_await uploading;
}

Task<DriveFile> DriveApiClient::createInAppData(std::map<std::string, std::string> appProperties, std::string bytes,
                                                std::string name) const {
    auto context = _context;
    const auto limit = timeoutFor(static_cast<std::int64_t>(bytes.size()));
    // bytes is copied into the lambda, not moved: its size is still needed below for the session,
    // and a retry sends the content again.
    std::function<Task<HttpResponse>(const std::string&, const std::string&)> sendContent =
        [context, bytes, limit](const std::string& token, const std::string& url) {
            return context->http->put(context->request(url, token, limit), bytes, "application/octet-stream");
        };
    // appDataFolder is Drive's alias for the app's hidden folder, so no folder has to be found or
    // created first.
    auto uploading = resumableUpload(context, uploadMetadata(name, "appDataFolder", appProperties), bytes.size(),
                                     std::move(sendContent));
    co_return co_await uploading;
}

Task<std::string> DriveApiClient::download(std::string fileId, std::string target) const {
    auto context = _context;
    // alt=media asks for the content; without it Drive would answer with the file's metadata.
    const std::string url = context->filesUrl() + "/" + Uri::encodeQueryComponent(fileId) + "?alt=media";
    auto asking = context->accessToken(false);
    std::string token = co_await asking;
    std::error_code ignored;
    // A bare file name has an empty parent path, which is an error for create_directories but no
    // obstacle to the download, so the error isn't checked.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
    // One attempt, without the retry of send(): a 401 is raised as notConnected. The content goes
    // to target, and the response body is read only to explain a failed status.
    auto downloading = guardNetwork(context->http->download(context->request(url, token, context->timeout), target));
    HttpResponse response = co_await downloading;
    if (!isSuccess(response.status)) throw errorFor(response.status, response.body);
    co_return target;
}

Task<std::string> DriveApiClient::downloadBytes(std::string fileId, std::int64_t expectedSize,
                                                std::optional<std::size_t> maxBytes) const {
    auto context = _context;
    const std::string url = context->filesUrl() + "/" + Uri::encodeQueryComponent(fileId) + "?alt=media";
    const auto limit = timeoutFor(expectedSize);
    Builder build = [context, url, limit, maxBytes](const std::string& token) {
        HttpRequest request = context->request(url, token, limit);
        // min lets maxBytes lower the general 256 MiB cap but not raise it: 1 MiB takes effect,
        // while 512 MiB leaves the cap at 256.
        if (maxBytes) request.maxBodyBytes = std::min(request.maxBodyBytes, *maxBytes);
        return context->http->get(std::move(request));
    };
    auto sending = send(context, std::move(build));
    HttpResponse response = co_await sending;
    // An empty body here would pass for an empty file.
    if (response.bodyTooLarge) {
        throw CloudBackupError(CloudBackupErrorType::unknown, "File su Drive più grande del previsto",
                               std::string("drive:tooLarge"));
    }
    co_return response.body;
}

Task<void> DriveApiClient::deleteFile(std::string fileId) const {
    auto context = _context;
    const std::string url = context->filesUrl() + "/" + Uri::encodeQueryComponent(fileId);
    try {
        Builder build = [context, url](const std::string& token) {
            return context->http->remove(context->request(url, token, context->timeout));
        };
        auto sending = send(context, std::move(build));
        co_await sending;
    } catch (const CloudBackupError& error) {
        // A file already gone counts as deleted, so deleting twice, or from two devices at once,
        // succeeds. Other errors go on to the caller.
        if (error.type() != CloudBackupErrorType::notFound) throw;
    }
}

Task<std::optional<CloudQuota>> DriveApiClient::quota() const {
    auto context = _context;
    const std::string url = context->aboutUrl() + "?fields=storageQuota";
    Builder build = [context, url](const std::string& token) {
        return context->http->get(context->request(url, token, context->timeout));
    };
    auto sending = send(context, std::move(build));
    HttpResponse response = co_await sending;
    Json json = parseDriveObject(response.body);
    if (!json.contains("storageQuota") || !json["storageQuota"].is_object()) co_return std::nullopt;
    const Json& storage = json["storageQuota"];
    // usage is required and limit is not: accounts without a storage limit have none, and the
    // quota then carries an empty limit. Drive writes these numbers as text, which scalarText and
    // parseInteger turn into integers.
    auto usage = storage.contains("usage") ? parseInteger(scalarText(storage["usage"])) : std::nullopt;
    if (!usage) co_return std::nullopt;
    CloudQuota quota{*usage, storage.contains("limit") ? parseInteger(scalarText(storage["limit"])) : std::nullopt};
    co_return quota;
}

Task<std::optional<CloudAccount>> DriveApiClient::accountInfo() const {
    auto context = _context;
    const std::string url = context->aboutUrl() + "?fields=user";
    Builder build = [context, url](const std::string& token) {
        return context->http->get(context->request(url, token, context->timeout));
    };
    auto sending = send(context, std::move(build));
    HttpResponse response = co_await sending;
    Json json = parseDriveObject(response.body);
    if (!json.contains("user") || !json["user"].is_object()) co_return std::nullopt;
    const Json& user = json["user"];
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!user.contains(key) || !user[key].is_string()) return std::nullopt;
        return user[key].get<std::string>();
    };
    auto email = text("emailAddress");
    // An account without an address is treated as no account, while the display name and the photo
    // may be absent.
    if (!email || email->empty()) co_return std::nullopt;
    co_return CloudAccount{*email, text("displayName"), text("photoLink")};
}

// Finds the app-data files whose kSyncProperty has this value. The list keeps Drive's order,
// unlike the sorted lists of folders and backups.
Task<std::vector<DriveFile>> DriveApiClient::listAppDataByProperty(std::string value) const {
    const std::string q = "appProperties has { key='" + escapeQueryValue(kSyncProperty) + "' and value='" +
                          escapeQueryValue(value) + "' } and trashed=false";
    auto listing = listFiles(_context, q, "appDataFolder", 1000);
    co_return co_await std::move(listing);
}

// Asks for a single id and ignores the answer: returning at all proves the access, and a refusal
// arrives as the exception from send().
Task<void> DriveApiClient::checkAppDataAccess() const {
    auto context = _context;
    const std::string url =
        context->filesUrl() + "?" + encodeQuery({{"spaces", "appDataFolder"}, {"fields", "files(id)"}, {"pageSize", "1"}});
    Builder build = [context, url](const std::string& token) {
        return context->http->get(context->request(url, token, context->timeout));
    };
    auto sending = send(context, std::move(build));
    co_await sending;
}

// Reads one page of a listing. A missing files array is an empty page, while a single entry
// without an id fails the whole page instead of dropping a file unnoticed. It has to stay free of
// shared state, because listFiles runs it on a worker thread.
DriveListingPage driveListingPageFromJson(const std::string& body) {
    Json page = parseDriveObject(body);
    DriveListingPage result;
    if (page.contains("files") && page["files"].is_array()) {
        result.files.reserve(page["files"].size());
        for (const auto& item : page["files"]) result.files.push_back(fileFromJson(item));
    }
    if (page.contains("nextPageToken") && page["nextPageToken"].is_string()) {
        result.nextPageToken = page["nextPageToken"].get<std::string>();
    }
    return result;
}

DriveFile driveFileFromJson(const std::string& json) {
    Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded()) throw badResponse("not JSON");
    return fileFromJson(parsed);
}

}  // namespace bramet

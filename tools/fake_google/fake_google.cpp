/*
 * Answers sign-in, token and Drive requests on a local port the way a client expects from Google,
 * with files held in memory and, given a state directory, on disk as well. onRequest() records
 * each request and hands it to handle(), which answers sign-in, revocation and control paths
 * itself and passes the Drive and token kinds to serve(). Scripted faults wait in _faults until
 * takeFault() removes the first one that fits; it may then replace, cut, delay or hold the answer.
 * Delayed and held requests re-enter serve() later with _replaying set. Tokens, codes, uploads and
 * files are numbered from one shared counter.
 */
#include "fake_google.hpp"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bramet::fake {

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kFolderType = "application/vnd.google-apps.folder";

// The lambda takes unsigned char because tolower() is undefined for negative values, which a plain
// char above 127 could be.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Base64 with "-" and "_" and no "=" padding, the form a PKCE challenge uses. Three bytes make
// four characters; one byte left over makes two, two make three. A 32-byte digest is ten full
// groups and two bytes, 40 + 3 = 43 characters, the length serveAuthorize() asks for.
std::string base64Url(const unsigned char* data, std::size_t size) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for an unsigned size below 2.
    for (; i + 2 < size; i += 3) {
        unsigned n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (size - i == 1) {
        unsigned n = data[i] << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
    } else if (size - i == 2) {
        unsigned n = (data[i] << 16) | (data[i + 1] << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
    }
    return out;
}

// Turns a PKCE verifier into its challenge. serveToken() compares the result with the challenge
// kept at sign-in, so the encoding must match the client's to the character.
std::string s256(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return base64Url(digest, length);
}

// A quoted value of a search text starting at `pos` (at the quote); moves
// `pos` past the closing quote. Backslash escapes the next character.
std::optional<std::string> quoted(const std::string& text, std::size_t& pos) {
    // No quote here gives nullopt with `pos` unmoved. A text that ends before its closing quote
    // also gives nullopt, but by then `pos` is at the end. For 'it\'s' the value is it's.
    if (pos >= text.size() || text[pos] != '\'') return std::nullopt;
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '\\' && pos + 1 < text.size()) {
            value += text[++pos];
        } else if (text[pos] == '\'') {
            ++pos;
            return value;
        } else {
            value += text[pos];
        }
    }
    return std::nullopt;
}

// Consumes `literal` if it stands at `pos`. On a mismatch `pos` stays where it was, and
// serveList() relies on that to try one query form after another from the same place. `pos` must
// not be beyond the end of the text, or compare() throws.
bool expect(const std::string& text, std::size_t& pos, const std::string& literal) {
    if (text.compare(pos, literal.size(), literal) != 0) return false;
    pos += literal.size();
    return true;
}

// The table owns its strings, so they are copied out before it is released. A key without a value
// becomes an empty string.
std::map<std::string, std::string> formDecode(const std::string& body) {
    std::map<std::string, std::string> values;
    GHashTable* table = soup_form_decode(body.c_str());
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
        values[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
    }
    g_hash_table_unref(table);
    return values;
}

// Writes one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers type and data, which is why the two are joined first. Numbers go out with the highest
// byte first, so the 13 bytes of IHDR are announced as 00 00 00 0D.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    auto be32 = [&](std::uint32_t v) {
        png += static_cast<char>(v >> 24);
        png += static_cast<char>(v >> 16);
        png += static_cast<char>(v >> 8);
        png += static_cast<char>(v);
    };
    be32(static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A 56x56 photo: a warm disc on a teal ground.
std::string photoPng() {
    const int size = 56;
    std::string raw;
    for (int y = 0; y < size; ++y) {
        // PNG puts a filter byte before each row, 0 for unfiltered. A row is thus 1 + 56 * 3 = 169
        // bytes, and the whole picture 9464 before compression.
        raw += '\0';
        for (int x = 0; x < size; ++x) {
            int dx = x - size / 2;
            int dy = y - size / 2;
            // Compares squared distances, with radius 56 / 3 = 18. In the middle row x = 45 is 17
            // away and inside (289 < 324); x = 46 is 18 away and outside.
            bool disc = dx * dx + dy * dy < (size / 3) * (size / 3);
            raw += static_cast<char>(disc ? 0xF2 : 0x1E);
            raw += static_cast<char>(disc ? 0xA0 : 0x80);
            raw += static_cast<char>(disc ? 0x3C : 0x84);
        }
    }
    // compressBound() gives the largest size the result can have. compress() then puts the real
    // size into `length`, and the resize cuts off the unused rest, which must not get into the
    // chunk.
    uLongf length = compressBound(raw.size());
    std::string packed(length, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(length);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    for (int v : {size, size}) {
        header += static_cast<char>(v >> 24);
        header += static_cast<char>(v >> 16);
        header += static_cast<char>(v >> 8);
        header += static_cast<char>(v);
    }
    // The count of 5 is needed because the literal contains zero bytes; without it the string
    // would end at the first one and IHDR would be too short.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

// Sorts a request by path, and by method where one path serves two purposes. Any method but the
// one tested falls to the other kind, so a metadata request for a file counts as `media` too;
// serveFile() tells them apart by `alt`. The kind `any` means that no path fitted, and handle()
// answers it with 404.
FakeRequestKind kindOf(const FakeRecordedRequest& request) {
    const auto& p = request.path;
    if (p == "/token") return FakeRequestKind::token;
    if (p == "/drive/v3/files") return request.method == "POST" ? FakeRequestKind::createFolder : FakeRequestKind::list;
    if (p == "/upload/drive/v3/files") {
        return request.method == "PUT" ? FakeRequestKind::uploadContent : FakeRequestKind::uploadStart;
    }
    if (startsWith(p, "/drive/v3/files/")) {
        return request.method == "DELETE" ? FakeRequestKind::remove : FakeRequestKind::media;
    }
    if (p == "/drive/v3/about") return FakeRequestKind::about;
    return FakeRequestKind::any;
}

// The words a control request may use for a kind. A new kind needs an entry here to be reachable
// through /_fake/fault.
const std::vector<std::pair<std::string, FakeRequestKind>>& kindNames() {
    static const std::vector<std::pair<std::string, FakeRequestKind>> names = {
        {"any", FakeRequestKind::any},           {"token", FakeRequestKind::token},
        {"list", FakeRequestKind::list},         {"createFolder", FakeRequestKind::createFolder},
        {"uploadStart", FakeRequestKind::uploadStart}, {"uploadContent", FakeRequestKind::uploadContent},
        {"media", FakeRequestKind::media},       {"remove", FakeRequestKind::remove},
        {"about", FakeRequestKind::about},
    };
    return names;
}

// The same for faults: a value without an entry can be scripted from C++ but not over HTTP.
const std::vector<std::pair<std::string, FakeFault>>& faultNames() {
    static const std::vector<std::pair<std::string, FakeFault>> names = {
        {"unauthorized", FakeFault::unauthorized},
        {"forbidden", FakeFault::forbidden},
        {"notFound", FakeFault::notFound},
        {"tooManyRequests", FakeFault::tooManyRequests},
        {"serverError", FakeFault::serverError},
        {"unavailableHtml", FakeFault::unavailableHtml},
        {"noLocation", FakeFault::noLocation},
        {"foreignLocation", FakeFault::foreignLocation},
        {"stall", FakeFault::stall},
        {"cutBody", FakeFault::cutBody},
        {"repeatPageToken", FakeFault::repeatPageToken},
        {"invalidGrant", FakeFault::invalidGrant},
        {"slow", FakeFault::slow},
        {"tooManyRequestsRetryAfter", FakeFault::tooManyRequestsRetryAfter},
        {"dropConnection", FakeFault::dropConnection},
        {"cutAfterBytes", FakeFault::cutAfterBytes},
        {"cutUpload", FakeFault::cutUpload},
        {"hold", FakeFault::hold},
    };
    return names;
}

// The JSON error shape of the Drive API, where clients look for the reason in the `errors` list.
// An empty reason leaves that list out altogether.
std::string errorBodyOf(int code, const std::string& reason) {
    Json json;
    json["error"]["code"] = code;
    json["error"]["message"] = "scripted";
    if (!reason.empty()) json["error"]["errors"] = Json::array({Json{{"reason", reason}, {"domain", "usageLimits"}}});
    return json.dump();
}

// Ends the connection without a byte of answer. Stealing takes the stream away from libsoup and
// makes this function its owner, hence the unref after the close.
void closeStolen(SoupServerMessage* message) {
    GIOStream* connection = soup_server_message_steal_connection(message);
    g_io_stream_close(connection, nullptr, nullptr);
    g_object_unref(connection);
}

}  // namespace

// An exact, case-sensitive lookup. An unknown name gives nullopt, which serveControl() turns into
// a 400 instead of falling back to `any`.
std::optional<FakeRequestKind> fakeRequestKindNamed(const std::string& name) {
    for (const auto& [text, kind] : kindNames()) {
        if (text == name) return kind;
    }
    return std::nullopt;
}

std::optional<FakeFault> fakeFaultNamed(const std::string& name) {
    for (const auto& [text, fault] : faultNames()) {
        if (text == name) return fault;
    }
    return std::nullopt;
}

// Stored state is loaded before the port opens, so the first request already sees the old files
// and tokens. Port 0 lets the system pick a free one. The handler keeps a bare `this`, so the
// object has to stay at its address while the server lives.
FakeGoogle::FakeGoogle(int port, std::string stateDir)
    : _server(soup_server_new("server-header", "FakeGoogle", nullptr)), _stateDir(std::move(stateDir)) {
    if (!_stateDir.empty()) load();
    GError* error = nullptr;
    if (!soup_server_listen_local(_server, static_cast<guint>(port), SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string message = error ? error->message : "listen failed";
        if (error) g_error_free(error);
        // A constructor that throws gets no destructor call, so the server has to be released
        // here.
        g_object_unref(_server);
        throw std::runtime_error("fake google: " + message);
    }
    GSList* uris = soup_server_get_uris(_server);
    // Asks the server for the port it really got, which differs from the argument when that was 0.
    // baseUrl() is built from this.
    _port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path registers the handler for all paths; sorting them out is left to handle() and
    // kindOf().
    soup_server_add_handler(
        _server, nullptr,
        [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query, gpointer self) {
            onRequest(server, message, path, query, self);
        },
        this, nullptr);
}

// Lets go of unfinished answers before the server itself. Removing a timer runs its destroy
// callback, which drops the message reference and frees the waiting request, so no delayed answer
// can fire into a destroyed object.
FakeGoogle::~FakeGoogle() {
    releaseStalls();
    for (unsigned source : _timers) g_source_remove(source);
    for (auto& held : _held) g_object_unref(held.message);
    _held.clear();
    soup_server_disconnect(_server);
    g_object_unref(_server);
}

// Closes the connections replyPartial() left open for `stall`. A client still waiting for the rest
// of a body then sees the stream end.
void FakeGoogle::releaseStalls() {
    for (void* stream : _stalled) {
        g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
        g_object_unref(stream);
    }
    _stalled.clear();
}

std::string FakeGoogle::baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

// Adds a fault to the end of the queue. Each entry works once: two failing requests in a row need
// two calls.
void FakeGoogle::failNext(FakeRequestKind kind, FakeFault fault, std::string reason) {
    FakeFaultScript script;
    script.kind = kind;
    script.fault = fault;
    script.reason = std::move(reason);
    _faults.push_back(std::move(script));
}

void FakeGoogle::failNext(FakeFaultScript script) { _faults.push_back(std::move(script)); }

std::size_t FakeGoogle::dropFaults() {
    const std::size_t dropped = _faults.size();
    _faults.clear();
    return dropped;
}

// Answers the held requests in the order they came in. The list is moved out first, so the loop
// works on its own copy and the member is already empty while serve() runs.
void FakeGoogle::releaseHolds() {
    auto held = std::move(_held);
    _held.clear();
    for (auto& h : held) {
        // With this flag takeFault() returns nothing. Without it a held download would meet the
        // next queued media fault in serveFile() when it is finally answered.
        _replaying = true;
        serve(h.message, h.request, kindOf(h.request), std::nullopt);
        _replaying = false;
        // The message was paused when held; this lets libsoup send the answer serve() has just
        // set. The unref then gives back the reference taken at that time.
        soup_server_message_unpause(h.message);
        g_object_unref(h.message);
    }
}

// Makes a token valid without a sign-in. The counter is shared, so the numbers have gaps within
// one kind: access-1 may be followed by refresh-2 and file3.
std::string FakeGoogle::issueAccessToken() {
    std::string token = "access-" + std::to_string(++_counter);
    _accessTokens.insert(token);
    save();
    return token;
}

std::string FakeGoogle::issueRefreshToken() {
    std::string token = "refresh-" + std::to_string(++_counter);
    _refreshTokens.insert(token);
    save();
    return token;
}

void FakeGoogle::load() {
    namespace fs = std::filesystem;
    // Done even for an empty state directory, since addFile() writes into "content" without
    // creating it.
    fs::create_directories(fs::path(_stateDir) / "content");
    std::ifstream in(fs::path(_stateDir) / "state.json", std::ios::binary);
    // No state file means a fresh start and is no error. A file that is there but does not parse
    // as an object is refused below, rather than taken as empty and later overwritten.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    Json state = Json::parse(text.str(), nullptr, false);
    if (state.is_discarded() || !state.is_object()) throw std::runtime_error("fake google: unreadable state.json");
    // Going on from the saved counter keeps the ids of new files apart from those already stored.
    _counter = state.value("counter", 0);
    _clock = state.value("clock", _clock);
    for (const auto& t : state.value("accessTokens", Json::array())) _accessTokens.insert(t.get<std::string>());
    for (const auto& t : state.value("refreshTokens", Json::array())) _refreshTokens.insert(t.get<std::string>());
    for (const auto& f : state.value("files", Json::array())) {
        FakeDriveFile file;
        file.id = f.at("id").get<std::string>();
        file.name = f.value("name", "");
        file.mimeType = f.value("mimeType", file.mimeType);
        file.parents = f.value("parents", std::vector<std::string>{});
        file.createdTime = f.value("createdTime", "");
        file.modifiedTime = f.value("modifiedTime", "");
        const Json properties = f.value("appProperties", Json::object());
        for (const auto& [k, v] : properties.items()) file.appProperties[k] = v.get<std::string>();
        file.trashed = f.value("trashed", false);
        file.appData = f.value("appData", false);
        // The bytes lie in a file of their own named by id, apart from state.json. If that file
        // cannot be opened, the entry loads with empty content.
        std::ifstream content(fs::path(_stateDir) / "content" / file.id, std::ios::binary);
        std::stringstream bytes;
        bytes << content.rdbuf();
        file.content = bytes.str();
        _files.push_back(std::move(file));
    }
}

// Writes the complete state each time, and nothing when there is no state directory. File contents
// are not part of it; addFile() stores those. Sign-in codes, open uploads, queued faults and
// recorded requests are left out, so they do not outlast the process.
void FakeGoogle::save() const {
    if (_stateDir.empty()) return;
    namespace fs = std::filesystem;
    Json state;
    state["counter"] = _counter;
    state["clock"] = _clock;
    state["accessTokens"] = Json(std::vector<std::string>(_accessTokens.begin(), _accessTokens.end()));
    state["refreshTokens"] = Json(std::vector<std::string>(_refreshTokens.begin(), _refreshTokens.end()));
    Json files = Json::array();
    for (const auto& f : _files) {
        Json entry;
        entry["id"] = f.id;
        entry["name"] = f.name;
        entry["mimeType"] = f.mimeType;
        entry["parents"] = f.parents;
        entry["createdTime"] = f.createdTime;
        entry["modifiedTime"] = f.modifiedTime;
        Json properties = Json::object();
        for (const auto& [k, v] : f.appProperties) properties[k] = v;
        entry["appProperties"] = properties;
        entry["trashed"] = f.trashed;
        entry["appData"] = f.appData;
        files.push_back(std::move(entry));
    }
    state["files"] = std::move(files);
    const fs::path target = fs::path(_stateDir) / "state.json";
    // The new state goes to a side file that is then renamed over the old one, so an interrupted
    // write leaves the previous state.json whole. The inner block closes the stream first, so that
    // all of it is on file before the rename.
    const fs::path partial = fs::path(_stateDir) / "state.json.part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << state.dump();
    }
    fs::rename(partial, target);
}

// A clock that moves one second per call, not with real time, so files get distinct, rising and
// repeatable times. With _clock at 0 the first result is 1970-01-01T00:00:01.000Z. It does not
// save; addFile() does so afterwards.
std::string FakeGoogle::nextTime() {
    std::time_t t = static_cast<std::time_t>(++_clock);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

// Fills in what the caller left empty: an id, a creation time, and a modification time equal to
// it. The returned reference points into _files, so use it before that list changes again; the
// callers here turn it into JSON at once.
FakeDriveFile& FakeGoogle::addFile(FakeDriveFile file) {
    if (file.id.empty()) file.id = "file" + std::to_string(++_counter);
    if (file.createdTime.empty()) file.createdTime = nextTime();
    if (file.modifiedTime.empty()) file.modifiedTime = file.createdTime;
    if (!_stateDir.empty()) {
        // The content is written before save(), so state.json does not name a file whose bytes
        // have yet to be stored.
        std::ofstream out(std::filesystem::path(_stateDir) / "content" / file.id, std::ios::binary | std::ios::trunc);
        out << file.content;
    }
    _files.push_back(std::move(file));
    save();
    return _files.back();
}

// Direct children only, as copies that stay good when the stored files change later.
std::vector<FakeDriveFile> FakeGoogle::filesIn(const std::string& folderId) const {
    std::vector<FakeDriveFile> found;
    for (const auto& f : _files) {
        if (!f.trashed && std::find(f.parents.begin(), f.parents.end(), folderId) != f.parents.end()) found.push_back(f);
    }
    return found;
}

// Names need not be unique. Among several folders of the same name the one added first is
// returned.
std::optional<FakeDriveFile> FakeGoogle::folderNamed(const std::string& name) const {
    for (const auto& f : _files) {
        if (!f.trashed && f.mimeType == kFolderType && f.name == name) return f;
    }
    return std::nullopt;
}

// Counts recorded requests, including those that met a fault. A delayed or held one counts once,
// as its replay does not pass through onRequest(). The path is a prefix: "/drive/v3/files" also
// counts "/drive/v3/files/file3".
int FakeGoogle::countOf(const std::string& method, const std::string& pathPrefix) const {
    return static_cast<int>(std::count_if(_requests.begin(), _requests.end(), [&](const FakeRecordedRequest& r) {
        return r.method == method && startsWith(r.path, pathPrefix);
    }));
}

std::string FakeGoogle::fileJson(const FakeDriveFile& file) const { return fileObject(file).dump(); }

nlohmann::ordered_json FakeGoogle::fileObject(const FakeDriveFile& file) const {
    Json json;
    json["id"] = file.id;
    json["name"] = file.name;
    // Sent as a string, as Drive does with 64-bit numbers. Folders have no size, so the field is
    // missing for them.
    if (file.mimeType != kFolderType) json["size"] = std::to_string(file.content.size());
    json["modifiedTime"] = file.modifiedTime;
    json["createdTime"] = file.createdTime;
    // Left out when empty, so a client has to cope with files that lack the field.
    if (!file.appProperties.empty()) {
        Json properties = Json::object();
        for (const auto& [k, v] : file.appProperties) properties[k] = v;
        json["appProperties"] = properties;
    }
    return json;
}

// Copies all that is needed out of libsoup's structures into a plain record, since a delayed or
// held request is served from such a copy after this call has returned.
void FakeGoogle::onRequest(SoupServer*, SoupServerMessage* message, const char* path, void* query, void* self) {
    auto* fake = static_cast<FakeGoogle*>(self);
    FakeRecordedRequest request;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    if (SoupMessageBody* body = soup_server_message_get_request_body(message); body && body->data) {
        // Takes the length from the body, not from a terminating zero, so uploads with zero bytes
        // arrive complete.
        request.body.assign(body->data, static_cast<std::size_t>(body->length));
    }
    if (query) {
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, static_cast<GHashTable*>(query));
        while (g_hash_table_iter_next(&iter, &key, &value)) {
            request.query[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
        }
    }
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) request.headers[lower(name)] = value;
    // Recorded before anything is answered, so requests that fail, stall or get cut show up in the
    // record as well.
    fake->_requests.push_back(request);
    fake->handle(message, request);
}

// Takes the first queued fault whose kind and match text fit and removes it. Entries that do not
// fit stay in place for later requests, so a fault further back can be used before one in front of
// it.
std::optional<FakeGoogle::Fault> FakeGoogle::takeFault(FakeRequestKind kind, const FakeRecordedRequest& request) {
    if (_replaying) return std::nullopt;
    // An empty text fits every request. Otherwise it may occur in the path, the body or a query
    // value: "appDataFolder" finds a listing with spaces=appDataFolder. Query names and headers
    // are not searched.
    auto matches = [&](const std::string& text) {
        if (text.empty()) return true;
        if (request.path.find(text) != std::string::npos || request.body.find(text) != std::string::npos) return true;
        return std::any_of(request.query.begin(), request.query.end(),
                           [&](const auto& entry) { return entry.second.find(text) != std::string::npos; });
    };
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if ((it->kind == kind || it->kind == FakeRequestKind::any) && matches(it->match)) {
            // Copied before the erase, which destroys the entry `it` points to.
            Fault fault = *it;
            _faults.erase(it);
            return fault;
        }
    }
    return std::nullopt;
}

void FakeGoogle::reply(SoupServerMessage* message, int status, const std::string& body, const std::string& type) {
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    // libsoup takes a copy, since `body` is often a temporary that is gone before the answer is
    // sent.
    soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

// Announces the whole length but sends just a part, so the client can notice that bytes are
// lacking. Without `sent` it is half: a body of 1000 goes out as Content-Length 1000 and 500
// bytes. The head is written by hand because the connection no longer belongs to libsoup.
void FakeGoogle::replyPartial(SoupServerMessage* message, const std::string& body, bool stall,
                              std::optional<std::size_t> sent) {
    GIOStream* connection = soup_server_message_steal_connection(message);
    std::string raw = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" +
                      body.substr(0, std::min(body.size(), sent.value_or(body.size() / 2)));
    g_output_stream_write_all(g_io_stream_get_output_stream(connection), raw.data(), raw.size(), nullptr, nullptr,
                              nullptr);
    if (stall) {
        // Ownership passes to _stalled. The connection stays open and silent until releaseStalls()
        // closes it.
        _stalled.push_back(connection);
    } else {
        g_io_stream_close(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
}

// Handles the faults that concern the connection or the timing rather than the content of an
// answer. True means the request is dealt with or put off, and the caller must not answer it;
// false lets it go on.
bool FakeGoogle::applyTransportFault(SoupServerMessage* message, const FakeRecordedRequest& request,
                                     FakeRequestKind kind, const Fault& fault) {
    switch (fault.fault) {
        case FakeFault::slow: {
            struct Later {
                FakeGoogle* fake;
                SoupServerMessage* message;
                FakeRecordedRequest request;
                FakeRequestKind kind;
                unsigned source = 0;
            };
            // libsoup would send the answer as soon as the handler returns. Pausing prevents that,
            // and the reference keeps the message alive until the timer is done with it.
            g_object_ref(message);
            soup_server_message_pause(message);
            auto* later = new Later{this, message, request, kind};
            later->source = g_timeout_add_full(
                G_PRIORITY_DEFAULT, static_cast<guint>(fault.delay.count()),
                [](gpointer data) -> gboolean {
                    auto* l = static_cast<Later*>(data);
                    // The source ends with this call, so its id must leave _timers now; otherwise
                    // the destructor would try to remove a source that is gone.
                    std::erase(l->fake->_timers, l->source);
                    l->fake->_replaying = true;
                    l->fake->serve(l->message, l->request, l->kind, std::nullopt);
                    l->fake->_replaying = false;
                    soup_server_message_unpause(l->message);
                    return G_SOURCE_REMOVE;
                },
                later,
                [](gpointer data) {
                    // Also when the fake goes first: the message is let go either way.
                    auto* l = static_cast<Later*>(data);
                    g_object_unref(l->message);
                    delete l;
                });
            _timers.push_back(later->source);
            return true;
        }
        case FakeFault::hold:
            g_object_ref(message);
            soup_server_message_pause(message);
            // The kind is not stored, as releaseHolds() works it out again from the request.
            _held.push_back({message, request});
            return true;
        case FakeFault::dropConnection: closeStolen(message); return true;
        case FakeFault::tooManyRequestsRetryAfter:
            soup_message_headers_replace(soup_server_message_get_response_headers(message), "Retry-After",
                                         std::to_string(fault.retryAfterSeconds).c_str());
            reply(message, 429, errorBodyOf(429, "rateLimitExceeded"));
            return true;
        case FakeFault::cutUpload: {
            // On another kind this fault has no effect, yet it is used up, because takeFault() has
            // already removed it.
            if (kind != FakeRequestKind::uploadContent) return false;
            auto id = request.query.find("upload_id");
            // Forgetting the session makes the loss final: a second PUT to the same upload address
            // gets 404, and the client has to start a new upload.
            if (id != request.query.end()) _uploads.erase(id->second);
            closeStolen(message);
            return true;
        }
        default: return false;
    }
}

// Makes the faulty answers that need nothing but a status and a body. `body` is the real content
// for a download and empty for the other kinds. False means that the fault belongs elsewhere and
// no answer has been set.
bool FakeGoogle::applyFault(SoupServerMessage* message, const Fault& fault, const std::string& body) {
    auto errorBody = errorBodyOf;
    switch (fault.fault) {
        case FakeFault::unauthorized: reply(message, 401, errorBody(401, "authError")); return true;
        case FakeFault::forbidden:
            // Without a reason the 403 has an empty body, so a client that looks for a reason
            // finds no JSON at all.
            reply(message, 403, fault.reason.empty() ? std::string() : errorBody(403, fault.reason));
            return true;
        case FakeFault::notFound: reply(message, 404, errorBody(404, "notFound")); return true;
        case FakeFault::tooManyRequests: reply(message, 429, errorBody(429, "rateLimitExceeded")); return true;
        case FakeFault::serverError: reply(message, 500, errorBody(500, "backendError")); return true;
        case FakeFault::unavailableHtml:
            reply(message, 503, "<html><body><h1>Service Unavailable</h1></body></html>", "text/html");
            return true;
        // Half of an empty body would be nothing, so 4096 filler bytes stand in: 2048 are sent,
        // then silence.
        case FakeFault::stall: replyPartial(message, body.empty() ? std::string(4096, 'x') : body, true); return true;
        case FakeFault::cutBody: replyPartial(message, body.empty() ? std::string(4096, 'x') : body, false); return true;
        case FakeFault::invalidGrant: reply(message, 400, R"({"error":"invalid_grant"})"); return true;
        // For content of 10000 bytes and `bytes` 3000 the head promises 10000 and the connection
        // closes after 3000.
        case FakeFault::cutAfterBytes: replyPartial(message, body, false, fault.bytes); return true;
        case FakeFault::noLocation:
        case FakeFault::foreignLocation:
        case FakeFault::repeatPageToken:
        case FakeFault::slow:
        case FakeFault::tooManyRequestsRetryAfter:
        case FakeFault::dropConnection:
        case FakeFault::cutUpload:
        case FakeFault::hold:
            return false;  // handled where the answer is made
    }
    return false;
}

// On failure it has already sent the 401, so the caller just returns. A token counts while it is
// in _accessTokens, whatever its age. "Bearer " has 7 characters, hence substr(7).
bool FakeGoogle::authorized(SoupServerMessage* message, const FakeRecordedRequest& request) {
    auto it = request.headers.find("authorization");
    if (it != request.headers.end() && startsWith(it->second, "Bearer ") && _accessTokens.count(it->second.substr(7))) {
        return true;
    }
    reply(message, 401, R"({"error":{"code":401,"message":"Invalid Credentials","errors":[{"reason":"authError"}]}})");
    return false;
}

// The order matters. Sign-in, photo, revocation and control paths come first because kindOf() does
// not know them and they would end as 404. They are also out of reach of the fault queue and need
// no access token.
void FakeGoogle::handle(SoupServerMessage* message, const FakeRecordedRequest& request) {
    const auto& path = request.path;
    if (path == "/o/oauth2/v2/auth") return serveAuthorize(message, request);
    if (path == "/photo.png") return reply(message, 200, photoPng(), "image/png");
    if (path == "/revoke") {
        auto form = formDecode(request.body);
        _revoked.push_back(form["token"]);
        // The form does not say which sort of token it is, so both sets are tried. Just the named
        // token goes: revoking a refresh token leaves access tokens already issued from it valid.
        _refreshTokens.erase(form["token"]);
        _accessTokens.erase(form["token"]);
        save();
        return reply(message, 200, "{}");
    }
    // A control path that serveControl() does not know falls through to the 404 below.
    if (startsWith(path, "/_fake/") && serveControl(message, request)) return;
    const FakeRequestKind kind = kindOf(request);
    if (kind == FakeRequestKind::any) return reply(message, 404, "not here", "text/plain");

    std::optional<Fault> fault;
    // Faults of the content stream are applied where the content is known.
    if (kind != FakeRequestKind::media) fault = takeFault(kind, request);
    if (fault && applyTransportFault(message, request, kind, *fault)) return;
    serve(message, request, kind, fault);
}

// The control interface for a test in another process, doing over HTTP what the public methods do
// in C++. Returns true when it has answered, also when that answer is an error, and false for a
// path or method it does not know.
bool FakeGoogle::serveControl(SoupServerMessage* message, const FakeRecordedRequest& request) {
    const auto& path = request.path;
    if (path == "/_fake/fault" && request.method == "POST") {
        Json body = Json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            reply(message, 400, R"({"error":"not a JSON object"})");
            return true;
        }
        // A missing kind means `any`, but a missing fault gives an empty name, which is unknown
        // and ends in a 400.
        auto kind = fakeRequestKindNamed(body.value("kind", "any"));
        auto fault = fakeFaultNamed(body.value("fault", ""));
        if (!kind || !fault) {
            reply(message, 400, R"({"error":"unknown kind or fault"})");
            return true;
        }
        FakeFaultScript script;
        script.kind = *kind;
        script.fault = *fault;
        script.reason = body.value("reason", "");
        script.delay = std::chrono::milliseconds(body.value("delayMs", 0));
        script.bytes = body.value("bytes", std::size_t(0));
        script.retryAfterSeconds = body.value("retryAfter", 1);
        script.match = body.value("match", "");
        failNext(std::move(script));
        reply(message, 200, "{}");
        return true;
    }
    if (path == "/_fake/fault" && request.method == "DELETE") {
        Json answer;
        answer["dropped"] = dropFaults();
        reply(message, 200, answer.dump());
        return true;
    }
    if (path == "/_fake/release" && request.method == "POST") {
        Json answer;
        // Counted before releaseHolds(), which empties the list.
        answer["released"] = _held.size();
        reply(message, 200, answer.dump());
        releaseHolds();
        return true;
    }
    if (path == "/_fake/held" && request.method == "GET") {
        Json answer;
        answer["held"] = _held.size();
        reply(message, 200, answer.dump());
        return true;
    }
    if (path == "/_fake/token" && request.method == "POST") {
        Json answer;
        answer["access_token"] = issueAccessToken();
        reply(message, 200, answer.dump());
        return true;
    }
    if (path == "/_fake/files" && request.method == "GET") {
        Json list = Json::array();
        for (const auto& f : _files) {
            if (f.trashed) continue;
            Json entry;
            entry["id"] = f.id;
            entry["name"] = f.name;
            // A plain number here, unlike the string in fileObject(). This listing also shows both
            // spaces together, marked by `appData`.
            entry["size"] = f.content.size();
            entry["appData"] = f.appData;
            Json properties = Json::object();
            for (const auto& [k, v] : f.appProperties) properties[k] = v;
            entry["appProperties"] = properties;
            list.push_back(std::move(entry));
        }
        reply(message, 200, list.dump());
        return true;
    }
    return false;
}

// Answers one request by kind, either straight from handle() or later from a timer or
// releaseHolds(), in which case no fault is passed.
void FakeGoogle::serve(SoupServerMessage* message, const FakeRecordedRequest& request, FakeRequestKind kind,
                       std::optional<Fault> fault) {
    const auto& path = request.path;
    // Comes before the token check, so a scripted error reaches even a request with a bad access
    // token.
    if (fault && applyFault(message, *fault, {})) return;
    if (kind == FakeRequestKind::token) return serveToken(message, request);
    if (!authorized(message, request)) return;
    // Starts an endless listing: the client is given the page token "loop", and serveList()
    // answers that token with the same page again.
    if (fault && fault->fault == FakeFault::repeatPageToken) {
        return reply(message, 200, R"({"nextPageToken":"loop","files":[]})");
    }
    switch (kind) {
        case FakeRequestKind::list: return serveList(message, request);
        case FakeRequestKind::createFolder: return serveCreateFolder(message, request);
        case FakeRequestKind::uploadStart: {
            if (fault && fault->fault == FakeFault::noLocation) return reply(message, 200, "{}");
            if (fault && fault->fault == FakeFault::foreignLocation) {
                soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                             "http://127.0.0.2:9/upload?upload_id=stolen");
                return reply(message, 200, "{}");
            }
            return serveUploadStart(message, request);
        }
        case FakeRequestKind::uploadContent: return serveUploadContent(message, request);
        case FakeRequestKind::media:
        // kindOf() has made sure of the prefix, so what remains is the id: "/drive/v3/files/file3"
        // gives "file3".
        case FakeRequestKind::remove: return serveFile(message, request, path.substr(std::string("/drive/v3/files/").size()));
        case FakeRequestKind::about: return serveAbout(message, request);
        default: return reply(message, 404, "not here", "text/plain");
    }
}

// Plays the consent page without a page: a valid request is redirected back at once with a code,
// or with authorizeError when that is set. The redirect has to go to the loopback address, and the
// challenge must be 43 characters long, the size of an encoded SHA-256.
void FakeGoogle::serveAuthorize(SoupServerMessage* message, const FakeRecordedRequest& request) {
    auto get = [&](const char* key) {
        auto it = request.query.find(key);
        return it == request.query.end() ? std::string() : it->second;
    };
    const std::string redirect = get("redirect_uri");
    if (!startsWith(redirect, "http://127.0.0.1:") || get("response_type") != "code" ||
        get("code_challenge_method") != "S256" || get("code_challenge").size() != 43 || get("client_id").empty()) {
        return reply(message, 400, "<html><body>Bad sign-in request</body></html>", "text/html");
    }
    std::string target = redirect + "/?";
    if (authorizeError) {
        target += "error=" + *authorizeError;
    } else {
        std::string code = "code-" + std::to_string(++_counter);
        // Keeps what serveToken() will compare when the code comes back, as well as the scope it
        // will report.
        _codes[code] = Grant{get("code_challenge"), redirect, get("scope")};
        char* scope = g_uri_escape_string(get("scope").c_str(), nullptr, FALSE);
        target += "code=" + code + "&scope=" + scope;
        g_free(scope);
    }
    // The query was decoded on arrival, so the state is escaped again; a "&" in it would otherwise
    // split the parameter. It is returned with an error too.
    char* state = g_uri_escape_string(get("state").c_str(), nullptr, FALSE);
    target += std::string("&state=") + state;
    g_free(state);
    soup_server_message_set_redirect(message, 302, target.c_str());
}

void FakeGoogle::serveToken(SoupServerMessage* message, const FakeRecordedRequest& request) {
    auto form = formDecode(request.body);
    if (form["client_id"].empty()) return reply(message, 401, R"({"error":"invalid_client"})");
    Json answer;
    // The number is drawn before the grant is checked, so refused requests advance the counter as
    // well. The token becomes valid further down, once the grant has passed.
    const std::string access = "access-" + std::to_string(++_counter);
    if (form["grant_type"] == "authorization_code") {
        auto grant = _codes.find(form["code"]);
        // The code, the hashed verifier and the redirect address must all fit the sign-in. A
        // mismatch leaves the code in place, so a corrected request can still use it.
        if (grant == _codes.end() || s256(form["code_verifier"]) != grant->second.challenge ||
            form["redirect_uri"] != grant->second.redirectUri) {
            return reply(message, 400, R"({"error":"invalid_grant"})");
        }
        answer["scope"] = grant->second.scope;
        // A code works once. The scope is read before this line because the erase destroys the
        // grant.
        _codes.erase(grant);
        if (!withholdRefreshToken) {
            std::string refresh = "refresh-" + std::to_string(++_counter);
            _refreshTokens.insert(refresh);
            answer["refresh_token"] = refresh;
        }
    } else if (form["grant_type"] == "refresh_token") {
        // The refresh token stays valid and the answer contains no new one, so the client has to
        // keep the one it has.
        if (!_refreshTokens.count(form["refresh_token"])) return reply(message, 400, R"({"error":"invalid_grant"})");
    } else {
        return reply(message, 400, R"({"error":"unsupported_grant_type"})");
    }
    _accessTokens.insert(access);
    save();
    answer["access_token"] = access;
    // Merely reported to the client. Nothing here drops the token when that time is over.
    answer["expires_in"] = accessTokenLifetime;
    answer["token_type"] = "Bearer";
    reply(message, 200, answer.dump());
}

// Understands four fixed query forms instead of the full search language: no query in the app data
// space, files in given parents, a folder by name, and files by one app property. Each builds a
// filter `keep`; any other wording, spacing or order gets a 400.
void FakeGoogle::serveList(SoupServerMessage* message, const FakeRecordedRequest& request) {
    auto get = [&](const char* key) {
        auto it = request.query.find(key);
        return it == request.query.end() ? std::string() : it->second;
    };
    const std::string q = get("q");
    const bool appData = get("spaces") == "appDataFolder";
    std::function<bool(const FakeDriveFile&)> keep;
    std::size_t pos = 0;
    if (q.empty() && appData) {
        keep = [](const FakeDriveFile& f) { return !f.trashed; };
    } else if (startsWith(q, "(")) {
        // Reads ('a' in parents or 'b' in parents) and so on, with at least one parent. The loop
        // ends when no " or " follows, and the fixed tail must then reach the end of the text.
        std::vector<std::string> parents;
        pos = 1;
        for (;;) {
            auto id = quoted(q, pos);
            if (!id || !expect(q, pos, " in parents")) return reply(message, 400, R"({"error":"bad q"})");
            parents.push_back(*id);
            if (!expect(q, pos, " or ")) break;
        }
        if (!expect(q, pos, ") and trashed=false and mimeType!='" + std::string(kFolderType) + "'") || pos != q.size()) {
            return reply(message, 400, R"({"error":"bad q"})");
        }
        keep = [parents](const FakeDriveFile& f) {
            if (f.trashed || f.mimeType == kFolderType) return false;
            return std::any_of(parents.begin(), parents.end(), [&](const std::string& p) {
                return std::find(f.parents.begin(), f.parents.end(), p) != f.parents.end();
            });
        };
    } else if (expect(q, pos, "mimeType='" + std::string(kFolderType) + "' and name=")) {
        auto name = quoted(q, pos);
        if (!name || !expect(q, pos, " and trashed=false") || pos != q.size()) {
            return reply(message, 400, R"({"error":"bad q"})");
        }
        keep = [name = *name](const FakeDriveFile& f) {
            return !f.trashed && f.mimeType == kFolderType && f.name == name;
        };
    } else if (expect(q, pos, "appProperties has { key=")) {
        auto key = quoted(q, pos);
        std::optional<std::string> value;
        // The value is read only after a key, so `value` being set means that `key` is set too.
        if (key && expect(q, pos, " and value=")) value = quoted(q, pos);
        if (!value || !expect(q, pos, " } and trashed=false") || pos != q.size()) {
            return reply(message, 400, R"({"error":"bad q"})");
        }
        keep = [key = *key, value = *value](const FakeDriveFile& f) {
            auto it = f.appProperties.find(key);
            return !f.trashed && it != f.appProperties.end() && it->second == value;
        };
    } else {
        return reply(message, 400, R"({"error":"bad q"})");
    }
    std::vector<const FakeDriveFile*> matching;
    for (const auto& f : _files) {
        // The two spaces never mix: a listing without spaces=appDataFolder does not show app data
        // files, whatever the filter says.
        if (f.appData == appData && keep(f)) matching.push_back(&f);
    }
    int pageSize = 100;
    try {
        // stoi() throws when the parameter is missing or no number, and the size stays 100. Other
        // values are brought into range: 0 becomes 1 and 5000 becomes 1000.
        pageSize = std::clamp(std::stoi(get("pageSize")), 1, 1000);
    } catch (const std::exception&) {
    }
    std::size_t offset = 0;
    const std::string token = get("pageToken");
    // A server stuck on one page: the same token over and over.
    if (token == "loop") return reply(message, 200, R"({"nextPageToken":"loop","files":[]})");
    if (!token.empty()) {
        if (!startsWith(token, "page-")) return reply(message, 400, R"({"error":"bad pageToken"})");
        // The token is simply an offset into the matches, which are worked out anew for each page.
        // Files added or deleted between two pages therefore shift what the next one shows.
        offset = std::stoul(token.substr(5));
    }
    Json page;
    Json files = Json::array();
    for (std::size_t i = offset; i < matching.size() && i < offset + static_cast<std::size_t>(pageSize); ++i) {
        files.push_back(fileObject(*matching[i]));
    }
    // With 250 matches and pages of 100 the tokens are page-100 and page-200; the third page holds
    // 50 files and has no token, which ends the listing.
    if (offset + static_cast<std::size_t>(pageSize) < matching.size()) {
        page["nextPageToken"] = "page-" + std::to_string(offset + pageSize);
    }
    page["files"] = files;
    reply(message, 200, page.dump());
}

void FakeGoogle::serveCreateFolder(SoupServerMessage* message, const FakeRecordedRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    // contains() is false for anything but an object, so value(), which throws on other types, is
    // not reached then.
    if (body.is_discarded() || !body.contains("name") || body.value("mimeType", "") != kFolderType) {
        return reply(message, 400, R"({"error":"bad folder"})");
    }
    FakeDriveFile folder;
    // Only the name is taken from the request. A name already in use makes a second folder with
    // its own id.
    folder.name = body["name"].get<std::string>();
    folder.mimeType = kFolderType;
    reply(message, 200, fileJson(addFile(std::move(folder))));
}

// First half of a resumable upload: checks the metadata, keeps it in a session and returns the
// address for the content. No file exists until serveUploadContent() has received the bytes.
void FakeGoogle::serveUploadStart(SoupServerMessage* message, const FakeRecordedRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    auto length = request.headers.find("x-upload-content-length");
    if (request.query.count("uploadType") == 0 || request.query.at("uploadType") != "resumable" || body.is_discarded() ||
        !body.is_object() || length == request.headers.end()) {
        return reply(message, 400, R"({"error":"bad upload"})");
    }
    UploadSession session;
    session.name = body.value("name", "");
    if (body.contains("parents")) session.parents = body["parents"].get<std::vector<std::string>>();
    if (body.contains("appProperties")) {
        for (const auto& [k, v] : body["appProperties"].items()) session.appProperties[k] = v.get<std::string>();
    }
    // Comes from the X-Upload-Content-Length header; its name is looked up in lower case because
    // onRequest() stores header names that way.
    session.declaredLength = std::stoull(length->second);
    const std::string id = "upload-" + std::to_string(++_counter);
    _uploads[id] = std::move(session);
    const std::string location = baseUrl() + "/upload/drive/v3/files?uploadType=resumable&upload_id=" + id;
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location", location.c_str());
    reply(message, 200, "");
}

void FakeGoogle::serveUploadContent(SoupServerMessage* message, const FakeRecordedRequest& request) {
    auto id = request.query.find("upload_id");
    auto session = id == request.query.end() ? _uploads.end() : _uploads.find(id->second);
    if (session == _uploads.end()) return reply(message, 404, R"({"error":{"code":404}})");
    // The content must come complete in one PUT. A wrong length leaves the session open, so the
    // same address can be tried again.
    if (request.body.size() != session->second.declaredLength) return reply(message, 400, R"({"error":"length"})");
    FakeDriveFile file;
    file.name = session->second.name;
    file.parents = session->second.parents;
    file.appProperties = session->second.appProperties;
    file.content = request.body;
    // Decides which space the file belongs to, and so which listings show it.
    file.appData = std::find(file.parents.begin(), file.parents.end(), "appDataFolder") != file.parents.end();
    // Erased after its fields are copied, since `session` is invalid from here on. A repeated PUT
    // to the same address then gets 404 and makes no second file.
    _uploads.erase(session);
    reply(message, 200, fileJson(addFile(std::move(file))));
}

// Serves deletion, content and metadata of one file. A trashed file is treated as missing.
void FakeGoogle::serveFile(SoupServerMessage* message, const FakeRecordedRequest& request, const std::string& id) {
    auto it = std::find_if(_files.begin(), _files.end(), [&](const FakeDriveFile& f) { return f.id == id && !f.trashed; });
    if (request.method == "DELETE") {
        if (it == _files.end()) return reply(message, 404, R"({"error":{"code":404,"errors":[{"reason":"notFound"}]}})");
        if (!_stateDir.empty()) {
            std::error_code ignored;
            // The error is ignored, so a content file that is already gone does not keep the entry
            // from being deleted.
            std::filesystem::remove(std::filesystem::path(_stateDir) / "content" / it->id, ignored);
        }
        _files.erase(it);
        save();
        return reply(message, 204, "");
    }
    if (it == _files.end()) return reply(message, 404, R"({"error":{"code":404,"errors":[{"reason":"notFound"}]}})");
    if (request.query.count("alt") && request.query.at("alt") == "media") {
        // Taken here because a cut or stalled download needs the real content. A request for a
        // missing file or for metadata does not get this far and leaves the fault in the queue. A
        // fault that neither function handles is used up, and the content goes out as usual.
        if (auto fault = takeFault(FakeRequestKind::media, request)) {
            if (applyTransportFault(message, request, FakeRequestKind::media, *fault)) return;
            if (applyFault(message, *fault, it->content)) return;
        }
        return reply(message, 200, it->content, "application/octet-stream");
    }
    reply(message, 200, fileJson(*it));
}

// Knows just two values of `fields`, each asked for by itself; a combination such as
// "user,storageQuota" gets a 400.
void FakeGoogle::serveAbout(SoupServerMessage* message, const FakeRecordedRequest& request) {
    auto fields = request.query.find("fields");
    Json answer = Json::object();
    if (fields != request.query.end() && fields->second == "storageQuota") {
        answer["storageQuota"]["usage"] = std::to_string(quotaUsage);
        // Without a limit the field is missing, so the client has to handle an account that
        // reports usage alone. Both numbers go out as strings.
        if (quotaLimit) answer["storageQuota"]["limit"] = std::to_string(*quotaLimit);
    } else if (fields != request.query.end() && fields->second == "user") {
        answer["user"]["emailAddress"] = email;
        if (displayName) answer["user"]["displayName"] = *displayName;
        if (withPhoto) answer["user"]["photoLink"] = baseUrl() + "/photo.png";
    } else {
        return reply(message, 400, R"({"error":"bad fields"})");
    }
    reply(message, 200, answer.dump());
}

}  // namespace bramet::fake

/*
 * Signs the user in to Google Drive through the browser and hands out access tokens afterwards. A
 * sign-in starts the loopback server, opens the consent page, waits for the redirect, trades its
 * code for tokens, stores the refresh token and only then shows the browser its final page. Later
 * calls for a token answer from memory or take the stored refresh token to the token endpoint. The
 * pending sign-in and the pending refresh are kept as tasks that overlapping callers share.
 * Everything runs on one main loop, so the state has no locks.
 */
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <exception>
#include <stdexcept>

#include "core/data/network/http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/uri.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "features/backup/domain/cloud/oauth_landing_page.hpp"

namespace bramet {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Params = std::map<std::string, std::string>;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr std::int64_t kDefaultLifetimeSeconds = 3600;
constexpr std::int64_t kMarginSeconds = 60;

std::string formEncode(const Fields& fields) {
    std::string text;
    for (const auto& [key, value] : fields) {
        if (!text.empty()) text += '&';
        text += Uri::encodeQueryComponent(key) + "=" + Uri::encodeQueryComponent(value);
    }
    return text;
}

// Packs three bytes into 24 bits and writes them as four 6-bit characters. Without padding, one
// leftover byte gives two characters and two give three. For a single 0xFF, n is 0xFF0000, the
// indexes are 63 and 48, and the text is _w.
std::string base64Url(const unsigned char* data, std::size_t size) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        unsigned n = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    if (size - i == 1) {
        unsigned n = unsigned(data[i]) << 16;
        for (int shift : {18, 12}) out += alphabet[(n >> shift) & 63];
    } else if (size - i == 2) {
        unsigned n = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8);
        for (int shift : {18, 12, 6}) out += alphabet[(n >> shift) & 63];
    }
    return out;
}

// Runs `work` from the main loop, outside the signal or handler that asks:
// a coroutine resumed inside a libsoup emission could free the server under it.
void later(std::function<void()> work) {
    // The function moves to the heap and belongs to the idle source, whose destroy notify deletes
    // it after the single run. G_PRIORITY_DEFAULT puts it level with ordinary events instead of
    // behind them.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Compares in a time that does not depend on where the texts differ, so the
// answer's timing tells nothing about the expected state.
bool sameSecret(const std::string& given, const std::string& expected) {
    // The length check comes first because CRYPTO_memcmp reads expected.size() bytes from both
    // texts. Only a wrong length ends the comparison early, and the right one is the fixed 24 of
    // runAuthorize.
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

// What came back to the loopback address: its parameters, and the request
// itself, held paused until the exchange decides which page it gets.
struct Redirect {
    Params params;
    std::optional<std::string> acceptLanguage;
    SoupServerMessage* message = nullptr;
};

// The short-lived server on 127.0.0.1 that waits for Google's redirect.
// Requests without the expected state (a browser's icon request) get 404.
struct Loopback : std::enable_shared_from_this<Loopback> {
    SoupServer* server = nullptr;
    int port = 0;
    std::string state;
    guint silenceMs = 0;
    guint silenceTimer = 0;
    // Completed by whichever comes first: the right redirect, the silence timer or close(). An
    // empty value means that no answer came. A second completion is part of normal use, as when
    // close() follows a redirect, and must have no effect.
    Completer<std::optional<Redirect>> redirect;
    SoupServerMessage* held = nullptr;

    ~Loopback() { close(); }

    // Can be called repeatedly, since each resource is cleared once released. The timer has to go
    // because its callback holds a bare pointer to this object. The completion comes last and
    // wakes a sign-in that still waits, which then ends with false.
    void close() {
        if (silenceTimer != 0) g_source_remove(silenceTimer);
        silenceTimer = 0;
        if (held != nullptr) {
            g_object_unref(held);
            held = nullptr;
        }
        if (server != nullptr) {
            soup_server_disconnect(server);
            g_object_unref(server);
            server = nullptr;
        }
        redirect.complete(std::nullopt);
    }

    void armSilence() {
        if (silenceTimer != 0) g_source_remove(silenceTimer);
        silenceTimer = g_timeout_add(
            silenceMs,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<Loopback*>(data);
                // GLib destroys the source when this callback returns G_SOURCE_REMOVE. Without the
                // reset, close() would try to remove a source that no longer exists.
                self->silenceTimer = 0;
                auto completer = self->redirect;
                later([completer]() mutable { completer.complete(std::nullopt); });
                return G_SOURCE_REMOVE;
            },
            this);
    }

    static void onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable* query, gpointer data) {
        auto* self = static_cast<Loopback*>(data);
        // One redirect per sign-in: once one is held, a second (even with
        // the right state) is nobody's to answer.
        if (self->redirect.finished() || self->held != nullptr) {
            soup_server_message_set_status(message, 404, nullptr);
            soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "", 0);
            return;
        }
        // A request that comes before the redirect restarts the countdown whether its state
        // matches or not, so the limit counts silence since the last request and not the total
        // wait.
        self->armSilence();
        Params params;
        if (query != nullptr) {
            GHashTableIter iter;
            gpointer key = nullptr;
            gpointer value = nullptr;
            g_hash_table_iter_init(&iter, query);
            while (g_hash_table_iter_next(&iter, &key, &value)) {
                params[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
            }
        }
        auto state = params.find("state");
        // A missing state counts as a wrong one. The request is refused without ending the wait,
        // so the real redirect can still arrive.
        if (state == params.end() || !sameSecret(state->second, self->state)) {
            soup_server_message_set_status(message, 404, nullptr);
            soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "", 0);
            return;
        }
        Redirect redirect;
        redirect.params = std::move(params);
        if (const char* language = soup_message_headers_get_one(soup_server_message_get_request_headers(message),
                                                                "Accept-Language")) {
            redirect.acceptLanguage = std::string(language);
        }
        // Pausing keeps libsoup from answering when this handler returns; answer() resumes the
        // message once the outcome is known. The extra reference keeps it alive until close()
        // drops it.
        soup_server_message_pause(message);
        self->held = SOUP_SERVER_MESSAGE(g_object_ref(message));
        redirect.message = self->held;
        if (self->silenceTimer != 0) g_source_remove(self->silenceTimer);
        self->silenceTimer = 0;
        auto completer = self->redirect;
        later([completer, redirect = std::move(redirect)]() mutable { completer.complete(std::move(redirect)); });
    }

    // Sends the page to the held request and waits (briefly) until it is written.
    Task<void> answer(const std::string& page) {
        // close() may have run during the exchange, for instance through the stop callback of a
        // shown address. No request is left to answer then.
        if (held == nullptr || server == nullptr) return readyTask();
        // Two sources complete this one: the finished signal and a five-second timer. Each owns a
        // heap copy of the completer, freed by its own destroy notify, so neither depends on this
        // object still existing.
        Completer<void> written;
        auto* slot = new Completer<void>(written);
        g_signal_connect_data(
            held, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                Completer<void> done = *static_cast<Completer<void>*>(data);
                later([done]() mutable { done.complete(); });
            }),
            slot, [](gpointer data, GClosure*) { delete static_cast<Completer<void>*>(data); },
            static_cast<GConnectFlags>(0));
        // A browser that stops reading must not hold the sign-in.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 5000,
            [](gpointer data) -> gboolean {
                static_cast<Completer<void>*>(data)->complete();
                return G_SOURCE_REMOVE;
            },
            new Completer<void>(written), [](gpointer data) { delete static_cast<Completer<void>*>(data); });
        // Status and body must be in place before the message is unpaused. SOUP_MEMORY_COPY is
        // needed because page is a temporary of the caller and is gone before the write happens.
        soup_server_message_set_status(held, 200, nullptr);
        soup_server_message_set_response(held, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(), page.size());
        soup_server_message_unpause(held);
        return written.task();
    }
};

std::shared_ptr<Loopback> startLoopback(std::chrono::milliseconds silence) {
    auto loopback = std::make_shared<Loopback>();
    loopback->server = soup_server_new("server-header", "Bramet", nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(loopback->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string message = error != nullptr ? error->message : "listen failed";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("loopback server: " + message);
    }
    GSList* uris = soup_server_get_uris(loopback->server);
    loopback->port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    loopback->silenceMs = static_cast<guint>(std::max<std::int64_t>(silence.count(), 0));
    // A null path makes this the handler for every path. The server gets a bare pointer, so it
    // must be disconnected, as close() does, before the Loopback dies.
    soup_server_add_handler(loopback->server, nullptr, &Loopback::onRequest, loopback.get(), nullptr);
    loopback->armSilence();
    return loopback;
}

std::string currentStack() {
    // No symbolizer is linked; the operation and code name the failure.
    return "DesktopDriveAuthenticator";
}

}  // namespace

// The constructor is private, so make_shared can't reach it. A shared_ptr has to own the object
// from the start, because the coroutines call shared_from_this().
std::shared_ptr<DesktopDriveAuthenticator> DesktopDriveAuthenticator::make(Options options) {
    return std::shared_ptr<DesktopDriveAuthenticator>(new DesktopDriveAuthenticator(std::move(options)));
}

DesktopDriveAuthenticator::DesktopDriveAuthenticator(Options options) : _options(std::move(options)) {
    if (!_options.clock) {
        _options.clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
}

std::int64_t DesktopDriveAuthenticator::now() const { return _options.clock(); }

// Fills 64 random bytes at a time and keeps those below 198, three times 66, so each character has
// exactly three byte values. 197 gives index 65, the last character, while 198 is skipped. Fills
// repeat until the length is reached; leftover bytes are discarded.
std::string DesktopDriveAuthenticator::randomString(std::size_t length) {
    std::string out;
    out.reserve(length);
    // Rejection sampling: bytes of 198 and above would favour the first
    // characters (256 is not a multiple of 66).
    const unsigned limit = 256 - 256 % kAlphabet.size();
    unsigned char buffer[64];
    while (out.size() < length) {
        if (RAND_bytes(buffer, sizeof buffer) != 1) throw std::runtime_error("no secure random source");
        for (unsigned char byte : buffer) {
            if (byte >= limit) continue;
            out += kAlphabet[byte % kAlphabet.size()];
            if (out.size() == length) break;
        }
    }
    return out;
}

// The SHA-256 digest has 32 bytes: ten full groups give 40 characters and the last two bytes give
// 3, so the challenge is 43 characters long.
std::string DesktopDriveAuthenticator::codeChallenge(const std::string& verifier) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
    return base64Url(digest, size);
}

void DesktopDriveAuthenticator::report(const std::string& operation, const std::string& code) {
    AppLogger::warning("drive_authorization_failed op=" + operation + " code=" + code, "DriveAuth");
    if (_options.diagnostics) _options.diagnostics(operation, code, currentStack());
}

// Calls made while a sign-in is open get the same task, so the user sees one consent page. Once it
// has ended, well or badly, the next call starts a new one.
Task<bool> DesktopDriveAuthenticator::authorize() {
    if (_signIn && !_signIn->done()) return *_signIn;
    _signIn = std::make_shared<Task<bool>>(runAuthorize());
    return *_signIn;
}

Task<bool> DesktopDriveAuthenticator::runAuthorize() {
    auto self = shared_from_this();
    auto loopback = startLoopback(_options.redirectTimeout);
    const std::string redirectUri = "http://127.0.0.1:" + std::to_string(loopback->port);
    const std::string verifier = randomString(64);
    // Set before the first co_await. The server is already listening, but requests are handled
    // only when the main loop runs again, so onRequest finds the state in place.
    loopback->state = randomString(24);
    std::string scope;
    for (const auto& s : _options.scopes) scope += (scope.empty() ? "" : " ") + s;
    // access_type=offline together with prompt=consent makes Google issue a refresh token even to
    // a user who has consented before. Only the hash of the verifier travels here; the verifier
    // itself goes with the code in the exchange.
    const std::string url = _options.authorizationBaseUrl + "/o/oauth2/v2/auth?" +
                            formEncode({{"client_id", _options.oauthClient.clientId},
                                        {"redirect_uri", redirectUri},
                                        {"response_type", "code"},
                                        {"scope", scope},
                                        {"code_challenge", codeChallenge(verifier)},
                                        {"code_challenge_method", "S256"},
                                        {"state", loopback->state},
                                        {"access_type", "offline"},
                                        {"prompt", "consent"}});
    auto waiting = loopback->redirect.task();

    bool opened = false;
    try {
        auto opening = _options.openBrowser(url);
        opened = co_await opening;
    } catch (const std::exception&) {
        opened = false;
    }
    // Without a browser the address is shown to open by hand; whatever ends
    // the sign-in takes it away again.
    struct ShownAddress {
        std::function<void()> hide;
        ~ShownAddress() {
            if (hide) hide();
        }
    } shown;
    if (!opened && _options.showAddress) {
        // The callback may be kept after the sign-in has ended. With a weak pointer it then does
        // nothing, and it doesn't hold the server open.
        std::weak_ptr<Loopback> waiter = loopback;
        opened = _options.showAddress(url, [waiter] {
            if (auto held = waiter.lock()) held->close();
        });
        if (opened) {
            AppLogger::info("no browser opened: the sign-in address is shown to open by hand", "DriveAuth");
            shown.hide = _options.hideAddress;
        }
    }
    if (!opened) {
        loopback->close();
        report("authorize", "desktop:browser");
        throw CloudBackupError(CloudBackupErrorType::notConnected, "Non riesco ad aprire il browser",
                               std::string("desktop:browser"));
    }

    std::optional<Redirect> redirect = co_await waiting;
    // Silence and a stop by the user end alike: false, with no error and no report.
    if (!redirect) {
        loopback->close();
        co_return false;
    }
    const Params& params = redirect->params;
    if (auto error = params.find("error"); error != params.end()) {
        auto answering = loopback->answer(oauthLandingPage(redirect->acceptLanguage, OAuthLandingOutcome::cancelled));
        co_await answering;
        loopback->close();
        // The user's own refusal is an ordinary false, while another error is reported and raised.
        // The browser has been sent the cancelled page in both cases.
        if (error->second == "access_denied") co_return false;
        report("authorize", "desktop:" + error->second);
        throw CloudBackupError(CloudBackupErrorType::notConnected, "Autorizzazione a Google Drive non riuscita",
                               "desktop:" + error->second);
    }

    // The browser's page waits for the exchange, so it can tell the truth.
    std::exception_ptr failure;
    try {
        auto code = params.find("code");
        Fields exchange;
        exchange.emplace_back("code", code == params.end() ? std::string() : code->second);
        exchange.emplace_back("code_verifier", verifier);
        exchange.emplace_back("grant_type", "authorization_code");
        exchange.emplace_back("redirect_uri", redirectUri);
        auto requesting = tokenRequest("authorize", std::move(exchange));
        auto answer = co_await requesting;
        auto refreshToken = answer.find("refresh_token");
        if (refreshToken == answer.end()) {
            report("authorize", "desktop:no_refresh_token");
            throw CloudBackupError(CloudBackupErrorType::notConnected,
                                   "Google non ha concesso un accesso duraturo a Drive",
                                   std::string("desktop:no_refresh_token"));
        }
        try {
            // Stored before keepAccessToken runs. If the keyring fails, the new access token isn't
            // kept either, so no sign-in is left that would vanish on restart.
            auto writing = _options.tokenStore->write(refreshToken->second);
            co_await writing;
        } catch (const std::exception&) {
            report("authorize", "desktop:keyring");
            throw CloudBackupError(CloudBackupErrorType::notConnected, "Il portachiavi di sistema non è disponibile",
                                   std::string("desktop:keyring"), std::current_exception());
        }
        keepAccessToken(answer);
    } catch (...) {
        // co_await isn't allowed inside a catch handler, and the browser needs its page before the
        // error leaves. So the exception is stored here and rethrown after the server is closed.
        failure = std::current_exception();
    }
    auto answering = loopback->answer(oauthLandingPage(
        redirect->acceptLanguage, failure ? OAuthLandingOutcome::failed : OAuthLandingOutcome::connected));
    co_await answering;
    loopback->close();
    if (failure) std::rethrow_exception(failure);
    co_return true;
}

// Posts one grant with the client's id and secret and gives the answer's text and number fields as
// text. The code exchange and the refresh share it, and differ in what invalid_grant leads to.
Task<std::map<std::string, std::string>> DesktopDriveAuthenticator::tokenRequest(std::string operation,
                                                                                 Fields fields) {
    auto self = shared_from_this();
    Fields form{{"client_id", _options.oauthClient.clientId}, {"client_secret", _options.oauthClient.clientSecret}};
    bool refreshGrant = false;
    for (const auto& field : fields) {
        if (field.first == "grant_type" && field.second == "refresh_token") refreshGrant = true;
        form.push_back(field);
    }
    HttpRequest request;
    request.url = _options.tokenBaseUrl + "/token";
    request.timeout = _options.requestTimeout;
    // The form carries the client secret and a code or refresh token, so a redirect must not pass
    // it on to another address.
    request.allowRedirect = [](std::string_view) { return false; };
    HttpResponse response;
    try {
        auto posting = _options.httpClient->post(std::move(request), formEncode(form),
                                                 "application/x-www-form-urlencoded");
        response = co_await posting;
    } catch (const HttpError&) {
        throw CloudBackupError(CloudBackupErrorType::network, "Rete non disponibile", std::string("desktop:network"),
                               std::current_exception());
    }
    std::map<std::string, std::string> answer;
    // Parsing without exceptions: a body that isn't a JSON object, such as a proxy's HTML page,
    // leaves answer empty. With status 502 the code then becomes http_502; with 200 the callers
    // find their token missing.
    auto json = nlohmann::json::parse(response.body, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            if (value.is_string()) {
                answer[key] = value.get<std::string>();
            } else if (value.is_number()) {
                answer[key] = std::to_string(value.get<std::int64_t>());
            }
        }
    }
    if (response.status == 200) co_return answer;
    auto error = answer.find("error");
    const std::string code = error != answer.end() ? error->second : "http_" + std::to_string(response.status);
    // In a refresh this means that the stored token is no longer valid. It is removed, so later
    // calls ask for a sign-in without going to Google first, and nothing is reported. In the code
    // exchange the same answer falls through to the report below.
    if (code == "invalid_grant" && refreshGrant) {
        auto forgetting = forgetRefreshToken();
        co_await forgetting;
        throw CloudBackupError(CloudBackupErrorType::notConnected,
                               "Serve autorizzare di nuovo Bramet per usare Google Drive",
                               std::string("desktop:invalid_grant"));
    }
    report(operation, "desktop:" + code);
    throw CloudBackupError(CloudBackupErrorType::notConnected, "Autorizzazione a Google Drive non riuscita",
                           "desktop:" + code);
}

std::string DesktopDriveAuthenticator::keepAccessToken(const std::map<std::string, std::string>& answer) {
    auto token = answer.find("access_token");
    if (token == answer.end() || token->second.empty()) {
        throw CloudBackupError(CloudBackupErrorType::unknown, "Google non ha dato un accesso",
                               std::string("desktop:no_access_token"));
    }
    std::int64_t lifetime = kDefaultLifetimeSeconds;
    if (auto expires = answer.find("expires_in"); expires != answer.end()) {
        try {
            lifetime = std::stoll(expires->second);
        } catch (const std::exception&) {
            lifetime = kDefaultLifetimeSeconds;
        }
    }
    _accessToken = token->second;
    // In milliseconds of now(). With expires_in 3600 the token is used for 3540 seconds, that is
    // 3540000 ms. A lifetime of 60 seconds or less gives an expiry already reached, so the next
    // call refreshes.
    _expiresAt = now() + (lifetime - kMarginSeconds) * 1000;
    return token->second;
}

// Answers from memory while the token is valid. Otherwise, or when forced, it clears the cached
// pair and joins or starts a refresh. A forced call can join one under way, since that brings a
// new token too.
Task<std::string> DesktopDriveAuthenticator::accessToken(bool forceRefresh) {
    if (!forceRefresh && _accessToken && _expiresAt && now() < *_expiresAt) return readyTask(*_accessToken);
    _accessToken.reset();
    _expiresAt.reset();
    // One refresh at a time: callers that arrive meanwhile share it.
    if (_refreshing && !_refreshing->done()) return *_refreshing;
    _refreshing = std::make_shared<Task<std::string>>(refresh());
    return *_refreshing;
}

Task<std::string> DesktopDriveAuthenticator::refresh() {
    auto self = shared_from_this();
    auto reading = readRefreshToken("accessToken");
    auto stored = co_await reading;
    if (!stored) {
        throw CloudBackupError(CloudBackupErrorType::notConnected, "Serve autorizzare Bramet per usare Google Drive",
                               std::string("desktop:none"));
    }
    Fields grant;
    grant.emplace_back("refresh_token", *stored);
    grant.emplace_back("grant_type", "refresh_token");
    auto requesting = tokenRequest("accessToken", std::move(grant));
    auto answer = co_await requesting;
    co_return keepAccessToken(answer);
}

// A failing keyring is reported under the caller's operation and then treated as an empty one, so
// to the callers it looks like a missing sign-in.
Task<std::optional<std::string>> DesktopDriveAuthenticator::readRefreshToken(std::string operation) {
    auto self = shared_from_this();
    try {
        auto reading = _options.tokenStore->read();
        auto value = co_await reading;
        co_return value;
    } catch (const std::exception&) {
        report(operation, "desktop:keyring");
    }
    co_return std::nullopt;
}

Task<void> DesktopDriveAuthenticator::forgetRefreshToken() {
    auto self = shared_from_this();
    try {
        auto removing = _options.tokenStore->remove();
        co_await removing;
    } catch (const std::exception&) {
        report("revoke", "desktop:keyring");
    }
}

Task<bool> DesktopDriveAuthenticator::isAuthorized() {
    auto self = shared_from_this();
    if (_accessToken) co_return true;
    auto reading = readRefreshToken("isAuthorized");
    auto stored = co_await reading;
    co_return stored.has_value();
}

// Reads the token first, because the request needs it, then forgets it here, and only then tells
// Google. Being offline therefore doesn't stop the local sign-out. With no token at all the
// request is skipped.
Task<void> DesktopDriveAuthenticator::revoke() {
    auto self = shared_from_this();
    auto reading = readRefreshToken("revoke");
    std::optional<std::string> token = co_await reading;
    // Google's endpoint takes either kind of token, so the access token stands in when no refresh
    // token can be read. It has to be copied before the reset below.
    if (!token) token = _accessToken;
    _accessToken.reset();
    _expiresAt.reset();
    auto forgetting = forgetRefreshToken();
    co_await forgetting;
    if (!token) co_return;
    HttpRequest request;
    request.url = _options.tokenBaseUrl + "/revoke";
    request.timeout = _options.requestTimeout;
    request.allowRedirect = [](std::string_view) { return false; };
    Fields form;
    form.emplace_back("token", *token);
    std::string body = formEncode(form);
    try {
        auto posting = _options.httpClient->post(std::move(request), std::move(body), "application/x-www-form-urlencoded");
        co_await posting;
    } catch (const std::exception&) {
        // Revocation is a courtesy to Google; the tokens are gone here already.
    }
}

// Clears memory only. The keyring keeps the refresh token, so the next accessToken() can get a new
// one without a sign-in.
void DesktopDriveAuthenticator::forgetToken() {
    _accessToken.reset();
    _expiresAt.reset();
}

}  // namespace bramet

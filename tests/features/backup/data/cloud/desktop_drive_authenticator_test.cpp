/*
 * Runs the desktop sign-in, token refresh and revocation against a fake Google over HTTP, with the
 * keyring and the browser played in memory. A sign-in goes from authorize to the browser callback,
 * through the consent address to the app's loopback listener, then to the token exchange, the
 * token store and the page shown to the user. AuthWorld holds all these parts and builds
 * authenticators that call back into it, so tests steer them by setting fields. The main loop must
 * run for any of this to advance, which is why the tests wait through await or pump it.
 */
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "fake_google.hpp"
#include "features/backup/domain/cloud/cloud_backup_error.hpp"
#include "core/utils/uri.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

using fake::FakeFault;
using fake::FakeGoogle;
using fake::FakeRequestKind;
using T = CloudBackupErrorType;

// A keyring in memory, with switches that make each call fail.
struct MemoryTokenStore : RefreshTokenStore {
    std::optional<std::string> value;
    bool failRead = false;
    bool failWrite = false;
    bool failRemove = false;
    int removes = 0;

    // The three operations are coroutines, so a failure is kept in the task and comes out where it
    // is awaited, not at the call.
    Task<std::optional<std::string>> read() override {
        if (failRead) throw std::runtime_error("keyring locked");
        co_return value;
    }
    Task<void> write(std::string token) override {
        if (failWrite) throw std::runtime_error("keyring locked");
        value = std::move(token);
        co_return;
    }
    Task<void> remove() override {
        // Counted before the failure switch is looked at, so a refused removal counts as well.
        ++removes;
        if (failRemove) throw std::runtime_error("keyring locked");
        value.reset();
        co_return;
    }
};

// Plays the system browser: follows the consent address to the fake, then
// Google's redirect back to the app, and keeps the page it was shown.
struct FakeBrowser {
    std::shared_ptr<SoupHttpClient> http = std::make_shared<SoupHttpClient>();
    // Italian comes first, which is why the tests look for Italian text on the landing page.
    std::string acceptLanguage = "it-IT,it;q=0.9,en;q=0.8";
    bool refuse = false;
    bool ignore = false;  // opens, but the user never answers
    int opened = 0;
    std::string lastUrl;
    std::optional<HttpResponse> landing;
    // Owns the visits under way: open returns before they end, and nobody else keeps their tasks.
    std::vector<Task<void>> visits;

    FakeBrowser() = default;
    // Running visits and the authenticator's callback refer to this object by address, so it must
    // stay where it is.
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;
    // A visit still under way writes into this browser when its page comes:
    // a test that ends before the page has come waits for it here.
    ~FakeBrowser() {
        // With no visits the condition holds at once. A visit that hangs is given up after 10
        // seconds.
        test::pumpMainContextUntil(
            nullptr, [&] { return std::ranges::all_of(visits, [](const Task<void>& v) { return v.done(); }); }, 10);
    }

    // The answer says whether a browser could be started, not how the sign-in went. The visit goes
    // on by itself afterwards, so the authenticator can get true before its listener has seen the
    // redirect.
    Task<bool> open(std::string url) {
        ++opened;
        lastUrl = url;
        if (refuse) return readyTask(false);
        if (!ignore) visits.push_back(visit(url));
        return readyTask(true);
    }

    Task<void> visit(std::string url) {
        // The redirect is not followed automatically, so that the second request can be made here
        // with the browser's language and its answer kept as the landing page.
        auto consent = http->get({.url = url, .allowRedirect = [](std::string_view) { return false; }});
        HttpResponse answer = co_await consent;
        auto back = answer.header("Location");
        // An answer without a redirect ends the visit and leaves landing empty.
        if (!back) co_return;
        auto page = http->get({.url = *back, .headers = {{"Accept-Language", acceptLanguage}}});
        landing = co_await page;
    }
};

// Kept apart from the gtest fixture so that a table test can build a fresh world for each case.
// The callbacks made in make hold its address, so it must outlive the authenticators.
struct AuthWorld {
    FakeGoogle google;
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    FakeBrowser browser;
    std::int64_t clockMs = 1'000'000;
    std::vector<std::string> reports;
    std::chrono::milliseconds redirectTimeout{20000};

    // A second call gives an authenticator with no access token in memory but the same store and
    // Google, much like the app started again. redirectTimeout is copied here and must be set
    // before, while clockMs and the browser's switches are read when needed.
    std::shared_ptr<DesktopDriveAuthenticator> make() {
        DesktopDriveAuthenticator::Options options;
        options.oauthClient = {"123456789012-abc.apps.example", "not-a-secret"};
        options.tokenStore = store;
        options.httpClient = std::make_shared<SoupHttpClient>();
        options.openBrowser = [this](std::string url) { return browser.open(std::move(url)); };
        // Reports are kept as operation and code, such as "accessToken desktop:http_503"; the
        // third text is dropped.
        options.diagnostics = [this](const std::string& op, const std::string& code, const std::string&) {
            reports.push_back(op + " " + code);
        };
        options.scopes = {"https://www.googleapis.com/auth/drive.file"};
        options.authorizationBaseUrl = google.baseUrl();
        options.tokenBaseUrl = google.baseUrl();
        options.redirectTimeout = redirectTimeout;
        options.clock = [this] { return clockMs; };
        return DesktopDriveAuthenticator::make(std::move(options));
    }

    template <typename V>
    static V await(Task<V> task) {
        runUntilDone(task);
        return task.result();
    }
    template <typename V>
    static CloudBackupError failureOf(Task<V> task) {
        // Other exception types pass through and fail the test. A task that succeeds is recorded
        // as a failure, and the error returned then has the code "none", so the caller's
        // comparisons still have something to work on.
        runUntilDone(task);
        try {
            task.result();
        } catch (const CloudBackupError& error) {
            return error;
        }
        ADD_FAILURE() << "no CloudBackupError";
        return CloudBackupError(T::unknown, "none");
    }
    // The browser's page arrives after the app's answer: wait for it.
    std::string landingText() {
        // An expectation rather than an assertion, since gtest assertions can't be used in a
        // function that returns a value. If the page does not come in time, the failure is
        // recorded and the text is empty.
        EXPECT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return browser.landing.has_value(); }, 10));
        return browser.landing ? browser.landing->body : std::string();
    }
};

struct AuthFixture : ::testing::Test, AuthWorld {};

TEST_F(AuthFixture, SignInStoresTheRefreshTokenAndKeepsTheAccessToken) {
    auto auth = make();
    EXPECT_TRUE(await(auth->authorize()));
    ASSERT_TRUE(store->value);
    EXPECT_TRUE(google.refreshTokens().count(*store->value));
    // Must come before landing is read directly below: the authorization can finish while the page
    // is still on its way.
    const std::string page = landingText();
    EXPECT_NE(page.find("Collegato a Google Drive"), std::string::npos);
    EXPECT_NE(page.find("<html lang=\"it\">"), std::string::npos);
    EXPECT_EQ(browser.landing->header("Content-Type"), "text/html; charset=utf-8");

    // The consent address carries the PKCE challenge and the loopback redirect.
    const auto& consent = google.requests().front();
    // The consent page is the first request Google sees; the token exchange comes after it.
    EXPECT_EQ(consent.query.at("code_challenge_method"), "S256");
    EXPECT_EQ(consent.query.at("access_type"), "offline");
    EXPECT_EQ(consent.query.at("prompt"), "consent");
    EXPECT_EQ(consent.query.at("state").size(), 24u);
    // Compares the beginning only, as the port that follows is not known to the test.
    EXPECT_EQ(consent.query.at("redirect_uri").rfind("http://127.0.0.1:", 0), 0u);

    // The access token that came with the sign-in is used, so asking for one adds no call to the
    // token endpoint.
    const int tokenCalls = google.countOf("POST", "/token");
    EXPECT_FALSE(await(auth->accessToken()).empty());
    EXPECT_EQ(google.countOf("POST", "/token"), tokenCalls);
    EXPECT_TRUE(reports.empty());
}

TEST_F(AuthFixture, SignInOutcomesThatAreNotConnected) {
    struct Case {
        const char* name;
        std::function<void(AuthWorld&)> arrange;
        std::optional<std::string> code;  // none: authorize gives false
        const char* page;                  // text on the browser's page, or none
        // Whether the diagnostics callback is expected to be told. A user who declines is an
        // ordinary outcome and is not reported.
        bool reported;
    };
    // access_denied is the one consent error that gives false; another one is thrown with
    // "desktop:" before its text, as in desktop:server_error. An exchange that brings no refresh
    // token, or one the keyring won't take, also counts as a failed sign-in.
    const std::vector<Case> cases = {
        {"user refused", [](AuthWorld& f) { f.google.authorizeError = "access_denied"; }, std::nullopt,
         "Collegamento annullato", false},
        {"consent error", [](AuthWorld& f) { f.google.authorizeError = "server_error"; }, "desktop:server_error",
         "Collegamento annullato", true},
        {"exchange refused", [](AuthWorld& f) { f.google.failNext(FakeRequestKind::token, FakeFault::invalidGrant); },
         "desktop:invalid_grant", "Collegamento non riuscito", true},
        {"no refresh token", [](AuthWorld& f) { f.google.withholdRefreshToken = true; }, "desktop:no_refresh_token",
         "Collegamento non riuscito", true},
        {"keyring refuses", [](AuthWorld& f) { f.store->failWrite = true; }, "desktop:keyring",
         "Collegamento non riuscito", true},
        {"no browser", [](AuthWorld& f) { f.browser.refuse = true; }, "desktop:browser", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that an armed fault or a report can't reach the next one.
        AuthWorld f;
        // Put in before the sign-in, so that a failed attempt that overwrites or clears the token
        // shows up below.
        f.store->value = "kept";
        c.arrange(f);
        auto auth = f.make();
        if (c.code) {
            auto error = failureOf(auth->authorize());
            EXPECT_EQ(error.type(), T::notConnected);
            EXPECT_EQ(error.code(), *c.code);
        } else {
            EXPECT_FALSE(await(auth->authorize()));
        }
        // Without a browser there is no visit and no page to wait for.
        if (c.page) EXPECT_NE(f.landingText().find(c.page), std::string::npos);
        EXPECT_EQ(f.reports.size(), c.reported ? 1u : 0u);
        // A failed sign-in leaves the stored token as it was.
        EXPECT_EQ(f.store->value, "kept");
    }
}

// Both calls are made before the main loop runs again, so the second finds the first under way. It
// must join it and get the same answer instead of opening another browser page.
TEST_F(AuthFixture, ConcurrentSignInsShareOneBrowserVisit) {
    auto auth = make();
    auto first = auth->authorize();
    auto second = auth->authorize();
    EXPECT_TRUE(await(first));
    EXPECT_TRUE(await(second));
    EXPECT_EQ(browser.opened, 1);
}

TEST_F(AuthFixture, StrayRequestsGet404AndSilenceEndsTheWait) {
    browser.ignore = true;
    // Set before make, which copies it. clockMs stands still in this test, so the wait ends by
    // real time and not by the injected clock.
    redirectTimeout = std::chrono::milliseconds(400);
    auto auth = make();
    auto signIn = auth->authorize();
    // The consent address names the loopback port: knock without the state.
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return browser.opened == 1; }, 5));
    auto redirect = Uri::parse(browser.lastUrl)->queryParameter("redirect_uri");
    ASSERT_TRUE(redirect);
    // A path the listener does not expect, as browsers ask for by themselves, is turned away
    // without ending the wait.
    auto stray = await(browser.http->get({.url = *redirect + "/favicon.ico"}));
    EXPECT_EQ(stray.status, 404);
    auto wrongState = await(browser.http->get({.url = *redirect + "/?code=x&state=guess"}));
    EXPECT_EQ(wrongState.status, 404);
    // Neither request has settled the sign-in: a wrong state with a code is no more an answer than
    // a stray path. The sign-in then ends by the timeout with false, with nothing stored or
    // reported.
    EXPECT_FALSE(signIn.done());
    EXPECT_FALSE(await(signIn));
    EXPECT_FALSE(store->value);
    EXPECT_TRUE(reports.empty());
}

// A plain keep-alive HTTP connection to the loopback listener, written to
// without running the main loop, so requests on two connections reach the
// listener in one turn of the loop.
struct RawHttpConnection {
    int fd = -1;
    std::string received;

    explicit RawHttpConnection(int port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes the connection on a listening socket before the application accepts
        // it, so this works while the main loop stands still. A failure is recorded but does not
        // stop the test.
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "connect";
    }
    ~RawHttpConnection() { close(fd); }

    void send(const std::string& target) {
        // HTTP/1.1 keeps the connection open unless told otherwise, so the same one can carry the
        // next request.
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // A failed assertion leaves this function only; the test goes on and fails again at the
        // missing status.
        ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    }
    // Reads while the main loop runs; the status of the first answer (its
    // head and body taken from the connection), none when none came in time.
    std::optional<int> status(double seconds) {
        // Set inside the condition and read after the wait: still npos means that no complete head
        // arrived.
        std::size_t end = std::string::npos;
        test::pumpMainContextUntil(
            nullptr,
            [&] {
                pollfd p{fd, POLLIN, 0};
                char buffer[4096];
                // A zero timeout and a read only when something is there keep this from blocking
                // the main loop, which has other work to do between the checks.
                while (poll(&p, 1, 0) > 0) {
                    const ssize_t n = read(fd, buffer, sizeof buffer);
                    if (n <= 0) break;
                    received.append(buffer, static_cast<std::size_t>(n));
                }
                end = received.find("\r\n\r\n");
                if (end == std::string::npos) return false;
                // The length counts only when it stands before the end of the head, so the same
                // words in a body are ignored. 16 is the length of "Content-Length: ". With the
                // head ending at 100 and a length of 9, the answer is complete at 100 + 4 + 9 =
                // 113 bytes.
                const auto length = received.find("Content-Length: ");
                const std::size_t body = length == std::string::npos || length > end
                                             ? 0
                                             : std::stoul(received.substr(length + 16));
                return received.size() >= end + 4 + body;
            },
            seconds);
        // The status line's "HTTP/1.1 " takes 9 characters, and the three digits after it are the
        // code.
        if (end == std::string::npos || received.rfind("HTTP/1.1 ", 0) != 0) return std::nullopt;
        const int code = std::stoi(received.substr(9, 3));
        // Emptied so that the next answer on this connection is read from its start.
        received.clear();
        return code;
    }
};

// Google's redirect comes once. A second request with the right state while
// the first is held (a reload, or a page that guessed nothing but raced)
// gets 404 and leaves the first its page.
TEST_F(AuthFixture, ASecondRedirectWithTheRightStateGets404) {
    // The browser only records the address; the test carries out the visit itself, to control when
    // the redirects are sent.
    browser.ignore = true;
    auto auth = make();
    auto signIn = auth->authorize();
    ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return browser.opened == 1; }, 5));
    auto redirect = Uri::parse(browser.lastUrl)->queryParameter("redirect_uri");
    ASSERT_TRUE(redirect);
    const int port = Uri::parse(*redirect)->port().value_or(0);
    ASSERT_GT(port, 0);
    // The consent page's answer: the redirect with a code and the state.
    HttpResponse consent =
        await(browser.http->get({.url = browser.lastUrl, .allowRedirect = [](std::string_view) { return false; }}));
    auto back = consent.header("Location");
    ASSERT_TRUE(back);
    ASSERT_NE(back->find('?'), std::string::npos);
    // Keeps the query and puts it on the root path: a redirect ending in "?code=a&state=b" becomes
    // "/?code=a&state=b".
    const std::string target = "/" + back->substr(back->find('?'));

    RawHttpConnection first(port);
    RawHttpConnection second(port);
    // Both connections open and idle on the listener's side.
    first.send("/favicon.ico");
    second.send("/favicon.ico");
    // These answers show that the listener has accepted both connections, so the next requests
    // don't depend on the order of accepting.
    ASSERT_EQ(first.status(5), 404);
    ASSERT_EQ(second.status(5), 404);

    // Both are written before status runs the main loop again, so the second is already waiting
    // when the first is handled.
    first.send(target);
    second.send(target);
    // While the first status is awaited the loop may answer both; the second answer then waits in
    // its socket. Which connection wins is left open, so the checks count the statuses instead of
    // naming one.
    const std::optional<int> statuses[] = {first.status(5), second.status(5)};
    EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), std::optional<int>(200)), 1)
        << "one landing page, for the first redirect held";
    EXPECT_EQ(std::count(std::begin(statuses), std::end(statuses), std::optional<int>(404)), 1)
        << "the other redirect is refused";
    // The refused duplicate must not spoil the sign-in that the first redirect started.
    EXPECT_TRUE(await(signIn));
    ASSERT_TRUE(store->value);
    EXPECT_TRUE(google.refreshTokens().count(*store->value));
}

TEST_F(AuthFixture, AccessTokensAreReusedUntilAMinuteBeforeExpiry) {
    google.accessTokenLifetime = 3599;
    store->value = google.issueRefreshToken();
    auto auth = make();
    const std::string first = await(auth->accessToken());
    // The token lives 3599 seconds and is renewed from 60 seconds before its end, at 3539. At 3538
    // it is still the same one.
    clockMs += 3538'000;
    EXPECT_EQ(await(auth->accessToken()), first);
    EXPECT_EQ(google.countOf("POST", "/token"), 1);
    // One more second reaches 3539 exactly, and the boundary itself already renews.
    clockMs += 1'000;
    EXPECT_NE(await(auth->accessToken()), first);
    EXPECT_EQ(google.countOf("POST", "/token"), 2);
    // The flag forces a new token although the one in memory is fresh, as the third token call
    // shows.
    EXPECT_NE(await(auth->accessToken(true)), first);
    EXPECT_EQ(google.countOf("POST", "/token"), 3);

    // Callers that arrive while a refresh runs share it.
    auth->forgetToken();
    auto a = auth->accessToken();
    auto b = auth->accessToken();
    // Both callers get the same token, and the count goes up from 3 to 4 rather than to 5.
    EXPECT_EQ(await(a), await(b));
    EXPECT_EQ(google.countOf("POST", "/token"), 4);
}

TEST_F(AuthFixture, RefreshFailures) {
    auto signedOut = make();
    // With an empty store there is nothing to refresh, so the error comes without a call to
    // Google.
    auto none = failureOf(signedOut->accessToken());
    EXPECT_EQ(none.code(), "desktop:none");
    EXPECT_EQ(none.message(), "Serve autorizzare Bramet per usare Google Drive");
    EXPECT_EQ(google.countOf("POST", "/token"), 0);

    // The fake did not issue this token and answers invalid_grant. Such a token can't work again,
    // so it is removed from the store, and the message asks the user to authorize again. It is not
    // reported as a fault.
    store->value = "revoked-elsewhere";
    auto auth = make();
    auto invalid = failureOf(auth->accessToken());
    EXPECT_EQ(invalid.code(), "desktop:invalid_grant");
    EXPECT_EQ(invalid.message(), "Serve autorizzare di nuovo Bramet per usare Google Drive");
    EXPECT_FALSE(store->value);
    EXPECT_TRUE(reports.empty());

    store->value = google.issueRefreshToken();
    google.failNext(FakeRequestKind::token, FakeFault::unavailableHtml);
    auto busy = failureOf(auth->accessToken());
    EXPECT_EQ(busy.code(), "desktop:http_503");
    // An unavailable server says nothing about the token, so it stays stored for a later try.
    // Unlike the rejected token, this is reported.
    EXPECT_TRUE(store->value);
    EXPECT_EQ(reports, std::vector<std::string>{"accessToken desktop:http_503"});

    // Takes the address of a fake that is then destroyed, so nothing listens there and the
    // connection fails.
    std::string closed;
    {
        FakeGoogle gone;
        closed = gone.baseUrl();
    }
    DesktopDriveAuthenticator::Options options;
    // The store still holds the token from the step before; with an empty one the error would be
    // desktop:none before any connection was tried.
    options.tokenStore = store;
    options.httpClient = std::make_shared<SoupHttpClient>();
    options.tokenBaseUrl = closed;
    auto offline = failureOf(DesktopDriveAuthenticator::make(options)->accessToken());
    EXPECT_EQ(offline.type(), T::network);
    EXPECT_EQ(offline.code(), "desktop:network");
}

TEST_F(AuthFixture, IsAuthorizedAndRevoke) {
    auto auth = make();
    EXPECT_FALSE(await(auth->isAuthorized()));
    store->value = google.issueRefreshToken();
    EXPECT_TRUE(await(auth->isAuthorized()));
    store->failRead = true;
    // A keyring that can't be read counts as not authorized and is reported, instead of throwing
    // at the caller.
    EXPECT_FALSE(await(auth->isAuthorized()));
    EXPECT_EQ(reports, std::vector<std::string>{"isAuthorized desktop:keyring"});
    store->failRead = false;

    // Copied first, because revoke empties the store and the token is needed for the comparison.
    const std::string refresh = *store->value;
    await(auth->accessToken());
    clockMs += 10'000'000;  // long expired: still counts as authorized
    EXPECT_TRUE(await(auth->isAuthorized()));

    await(auth->revoke());
    EXPECT_FALSE(store->value);
    // Google is given the refresh token to revoke, not the access token fetched just before.
    EXPECT_EQ(google.revoked(), std::vector<std::string>{refresh});
    EXPECT_FALSE(await(auth->isAuthorized()));

    const int removes = store->removes;
    // With no token left the store is still told to remove, but Google gets no second revocation.
    await(auth->revoke());
    EXPECT_EQ(store->removes, removes + 1);
    EXPECT_EQ(google.revoked().size(), 1u);
}

TEST(PkceTest, RandomTextsAndChallenge) {
    const std::string verifier = DesktopDriveAuthenticator::randomString(64);
    EXPECT_EQ(verifier.size(), 64u);
    // These are the characters the PKCE standard allows in a verifier, and 64 lies within its
    // limits of 43 to 128.
    EXPECT_EQ(verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
              std::string::npos);
    // Two random texts of this length are practically never equal, so a match would mean the
    // generator repeats itself.
    EXPECT_NE(verifier, DesktopDriveAuthenticator::randomString(64));
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(DesktopDriveAuthenticator::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

}  // namespace
}  // namespace bramet

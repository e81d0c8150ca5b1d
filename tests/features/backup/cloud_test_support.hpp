#pragma once

// Stand-ins shared by the cloud tests.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/network/soup_http_client.hpp"
#include "core/utils/task.hpp"
#include "fake_google.hpp"
#include "features/backup/data/cloud/drive_authenticator.hpp"
#include "features/settings/data/app_settings_repository.hpp"

namespace bramet::test {

// A grant already signed in to the fake (or not), whose sign-in answers as told.
struct FakeAuthenticator : DriveAuthenticator {
    fake::FakeGoogle& google;
    // When set, authorize() waits for it (a browser left open).
    std::optional<Completer<bool>> pendingConsent;
    bool signedIn = true;
    bool userAccepts = true;
    int revokes = 0;
    explicit FakeAuthenticator(fake::FakeGoogle& g) : google(g) {}
    Task<std::string> accessToken(bool) override { return readyTask(google.issueAccessToken()); }
    Task<bool> authorize() override {
        if (pendingConsent) return pendingConsent->task();
        signedIn = userAccepts;
        return readyTask(userAccepts);
    }
    Task<bool> isAuthorized() override { return readyTask(bool(signedIn)); }
    Task<void> revoke() override {
        ++revokes;
        signedIn = false;
        return readyTask();
    }
    void forgetToken() override {}
};

// Plays the system browser: follows the consent address to the fake, then
// Google's redirect back to the app, and keeps the page it was shown. With
// `hold`, it waits for visitNow() (a person still reading the consent page).
struct FakeBrowser {
    std::shared_ptr<SoupHttpClient> http = std::make_shared<SoupHttpClient>();
    std::string acceptLanguage = "en-GB,en;q=0.9";
    bool hold = false;
    int opened = 0;
    std::string lastUrl;
    std::optional<HttpResponse> landing;
    std::vector<Task<void>> visits;

    Task<bool> open(std::string url) {
        ++opened;
        lastUrl = url;
        if (!hold) visits.push_back(visit(url));
        return readyTask(true);
    }
    void visitNow() { visits.push_back(visit(lastUrl)); }

    Task<void> visit(std::string url) {
        auto consent = http->get({.url = url, .allowRedirect = [](std::string_view) { return false; }});
        HttpResponse answer = co_await consent;
        auto back = answer.header("Location");
        if (!back) co_return;
        auto page = http->get({.url = *back, .headers = {{"Accept-Language", acceptLanguage}}});
        landing = co_await page;
    }
};

// A keyring in memory.
struct MemoryRefreshTokenStore : RefreshTokenStore {
    std::optional<std::string> value;
    Task<std::optional<std::string>> read() override { return readyTask(value); }
    Task<void> write(std::string token) override {
        value = std::move(token);
        return readyTask();
    }
    Task<void> remove() override {
        value.reset();
        return readyTask();
    }
};

// Settings in memory; a held read stands for settings still loading.
class MemorySettings final : public AppSettingsRepository {
public:
    AppSettings stored = AppSettings::defaults();
    bool holdReads = false;
    int identityWrites = 0;
    std::deque<GetDone> held;
    void get(GetDone done) override {
        if (holdReads) return held.push_back(std::move(done));
        done(stored, nullptr);
    }
    void save(AppSettings settings, Done done) override {
        stored = std::move(settings);
        done(nullptr);
    }
    void saveDeviceIdentity(std::string id, std::string name, Done done) override {
        ++identityWrites;
        stored.deviceId = id;
        stored.deviceName = name;
        done(nullptr);
    }
};

}  // namespace bramet::test

#pragma once

// Stand-ins shared by the cloud tests.

#include <optional>
#include <string>

#include "core/utils/task.hpp"
#include "fake_google.hpp"
#include "features/cloud/data/drive_authenticator.hpp"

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

}  // namespace bramet::test

#pragma once

// The values that point a started app's Google sign-in and Drive at the
// stand-in Google: the root tests of library sync start one or two libraries
// this way.

#include <memory>
#include <string>

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "features/backup/application/cloud/google_settings.hpp"
#include "features/backup/cloud_test_support.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"

namespace bramet::test {

// Sign-in and Drive are `google`'s, the browser is `through`, the sync grant
// is kept in `tokens`, and Drive counts as reachable.
inline ProviderScope::Overrides overridesThroughFakeGoogle(fake::FakeGoogle& google,
                                                           std::shared_ptr<MemoryRefreshTokenStore> tokens,
                                                           FakeBrowser& through) {
    auto googleSettings = std::make_shared<GoogleSettings>(GoogleSettings{
        google.baseUrl(), google.baseUrl(), google.baseUrl(), "test-client", "test-secret"});
    return {googleSettingsProvider.overrideWithValue(googleSettings),
            openInBrowserProvider.overrideWithValue(std::make_shared<OpenInBrowser>(
                [&through](std::string url) { return through.open(std::move(url)); })),
            syncDriveTokenStoreProvider.overrideWithValue(std::move(tokens)),
            driveAvailableProvider.overrideWith([](ProviderScope&) { return std::make_shared<Observable<bool>>(true); })};
}

}  // namespace bramet::test

/*
 * Builds the update services and joins them to the process environment, package information,
 * preferences and HTTP. The desktop service gets functions instead of finished values, so the
 * build number and the manifest are read when a check needs them. A fetch downloads the text, then
 * parses it on a worker thread and hands the manifest back to the waiting check. The functions
 * that use the provider scope test its lifetime first.
 */
#include "features/app_updates/presentation/app_updates_providers.hpp"

#include <charconv>
#include <cstdlib>

#include "core/platform/platform_channels.hpp"
#include "core/providers/package_info_provider.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/worker_task.hpp"
#include "features/app_updates/data/fetch_desktop_update_manifest.hpp"
#include "features/app_updates/data/key_value_desktop_update_store.hpp"
#include "features/app_updates/domain/desktop_update_settings.hpp"
#include "features/listening/presentation/open_media_link.hpp"

namespace bramet {

// The whole text must be one decimal number: "58" gives 58, while "58a" stops before the end and
// gives none. A leading space or plus sign and a value beyond 64 bits are refused too; "-3" is
// accepted as -3.
std::optional<std::int64_t> parseBuildNumber(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

namespace {

// Parameters by value: they live in the coroutine's frame while it waits.
Task<DesktopUpdateManifest> fetchAndParse(std::string url, std::string domain, std::shared_ptr<HttpClient> client,
                                          std::chrono::milliseconds timeout) {
    auto fetching = fetchDesktopUpdateManifest({.client = client, .url = url, .timeout = timeout});
    std::string text = co_await fetching;
    // Parsed off the main loop: the text comes from outside.
    auto parsing =
        runOnWorkerThread([text = std::move(text), domain] { return DesktopUpdateManifest::parse(text, domain); });
    // An exception from parsing, such as the one for a text that is no JSON object, comes out here
    // and passes on to the check.
    co_return co_await parsing;
}

}  // namespace

std::shared_ptr<DesktopUpdateService> makeDesktopUpdateService(DesktopUpdateWiring wiring) {
    // Without a manifest address the build checks for nothing.
    auto distribution = wiring.manifestUrl.empty() ? std::nullopt : detectDesktopDistribution(wiring.environment);
    // Wraps a plain reader as a finished task. A missing reader gives no build number, which ends
    // the check before anything is downloaded.
    auto runningBuild = [read = wiring.runningBuild]() -> Task<std::optional<std::int64_t>> {
        return readyTask(read ? read() : std::optional<std::int64_t>());
    };
    // Each call copies the captures into the coroutine's parameters, so a running fetch does not
    // depend on this function object.
    auto fetch = [url = wiring.manifestUrl, domain = wiring.makerDomain, client = wiring.client,
                  timeout = wiring.timeout] { return fetchAndParse(url, domain, client, timeout); };
    // The store receives the function that finds the preferences, not the preferences themselves.
    auto store = std::make_shared<KeyValueDesktopUpdateStore>(std::move(wiring.preferences));
    return std::make_shared<DesktopUpdateService>(distribution, std::move(runningBuild), std::move(fetch),
                                                  std::move(store), std::move(wiring.clock));
}

const Provider<DesktopUpdateService> desktopUpdateServiceProvider{
    "desktopUpdateService", [](ProviderScope& scope) {
        // The service is shared and may outlive the scope its functions refer to. They test this
        // weak pointer before touching `scope`, which would otherwise be a dangling reference.
        std::weak_ptr<const void> scopeAlive = scope.lifetime();
        return makeDesktopUpdateService({
            .environment = [](const std::string& name) -> std::optional<std::string> {
                const char* value = std::getenv(name.c_str());
                // `getenv` gives null for an unset variable, which must not reach the string
                // constructor; a variable set to nothing gives an empty string.
                return value ? std::optional<std::string>(value) : std::nullopt;
            },
            .manifestUrl = std::string(desktopUpdateManifestUrl()),
            .makerDomain = std::string(desktopUpdateMakerDomain()),
            .runningBuild = [&scope, scopeAlive]() -> std::optional<std::int64_t> {
                if (scopeAlive.expired()) return std::nullopt;
                // Absent package information and a build text that is no number both end as no
                // build number.
                const auto& info = scope.get(packageInfoProvider).state().get();
                return info ? parseBuildNumber(info->buildNumber) : std::nullopt;
            },
            .preferences = [&scope, scopeAlive]() -> std::shared_ptr<PreferencesStore> {
                if (scopeAlive.expired()) return nullptr;
                return scope.share(preferencesStoreProvider);
            },
            .clock = [] { return std::chrono::system_clock::now(); },
        });
    }};

// This gateway is fixed and takes nothing from the scope.
const Provider<AppUpdateService> appUpdateServiceProvider{"appUpdateService", [](ProviderScope&) {
    return std::make_shared<AppUpdateService>(std::make_shared<NoAppUpdateGateway>());
}};

const Provider<UrlLauncher> updateUrlLauncherProvider{
    "updateUrlLauncher", [](ProviderScope& scope) -> std::shared_ptr<UrlLauncher> {
        return std::make_shared<ChannelUrlLauncher>(scope.get(platformChannelsProvider));
    }};

}  // namespace bramet

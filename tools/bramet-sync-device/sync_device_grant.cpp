/*
 * Decides where the Drive refresh token is read from. A token from the environment that is not
 * blank goes into a memory store once the Drive address has proved to be loopback. Otherwise a
 * plugin registry and platform channels are set up, and the stored grant is read through them. The
 * returned struct holds each piece, so the caller keeps it for as long as the token store is in
 * use.
 */
#include "sync_device_grant.hpp"

#include <glib.h>

#include "core/platform/platform_channels.hpp"
#include "core/text/text.hpp"
#include "engine/plugin_registry.hpp"
#include "features/backup/application/cloud/secure_refresh_token_store.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"

namespace bramet::tools {

bool isLoopbackAddress(std::string_view url) {
    // The parsed host is compared, not the text, so an address with localhost only in its path or
    // as the start of a longer host name gives false.
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool loopback = false;
    if (scheme != nullptr && host != nullptr &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        // GLib gives an IPv6 literal without its brackets.
        loopback = std::string_view(host) == "127.0.0.1" || std::string_view(host) == "::1" ||
                   g_ascii_strcasecmp(host, "localhost") == 0;
    }
    // scheme and host point into uri, so it is released only after the comparisons.
    g_uri_unref(uri);
    return loopback;
}

Task<std::optional<std::string>> SyncDeviceMemoryTokenStore::read() { return readyTask(_token); }

Task<void> SyncDeviceMemoryTokenStore::write(std::string token) {
    _token = std::move(token);
    return readyTask();
}

Task<void> SyncDeviceMemoryTokenStore::remove() {
    _token.reset();
    return readyTask();
}

SyncDeviceGrant syncDeviceGrant(const std::string& driveBaseUrl, std::optional<std::string> environmentToken) {
    SyncDeviceGrant grant;
    // A token of spaces alone counts as unset and falls through to the stored grant.
    if (environmentToken && !text::trim(*environmentToken).empty()) {
        if (!isLoopbackAddress(driveBaseUrl)) {
            throw SyncDeviceGrantRefused(std::string(kSyncDeviceTokenVariable) +
                                         " is taken only for a Drive on this machine (127.0.0.1, ::1 or localhost), "
                                         "and the Drive address is " +
                                         driveBaseUrl +
                                         ". Unset it to use the sync grant stored when the library was turned "
                                         "online in Bramet.");
        }
        grant.tokens = std::make_shared<SyncDeviceMemoryTokenStore>(text::trim(*environmentToken));
        grant.fromEnvironment = true;
        return grant;
    }
    grant.registry = std::make_shared<engine::PluginRegistry>();
    plugins::secureStoragePluginRegisterWithRegistrar(
        *grant.registry->registrarForPlugin(plugins::kSecureStoragePluginName));
    // The handler holds the registry weakly, so channels that outlive it don't keep it alive; such
    // a call is still answered, with notImplemented.
    std::weak_ptr<engine::PluginRegistry> registry = grant.registry;
    grant.channels = std::make_shared<PlatformChannels>(
        [registry](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
            if (auto r = registry.lock()) {
                r->invokeMethod(channel, std::move(call), std::move(reply));
            } else {
                reply(engine::MethodResponse::notImplemented());
            }
        });
    grant.tokens = std::make_shared<SecureRefreshTokenStore>(grant.channels, SecureRefreshTokenStore::kSyncKey);
    return grant;
}

}  // namespace bramet::tools

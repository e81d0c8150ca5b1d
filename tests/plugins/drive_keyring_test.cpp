// The Drive sign-in's refresh token in the real system keyring (libsecret
// over a gnome-keyring daemon started for the test on the session bus).

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "core/platform/platform_channels.hpp"
#include "engine/plugin_registry.hpp"
#include "features/backup/application/cloud/secure_refresh_token_store.hpp"
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"
#include "plugin_test_support.hpp"
#include "plugins/secure_storage/secure_storage_plugin.hpp"

namespace bramet {
namespace {

// The default keyring exists and is open. The daemon makes and unlocks it a
// moment after it takes the service's name: a write before that is refused.
bool defaultKeyringUnlocked() {
    // Each GLib call here passes null for its error, so a missing bus, a timeout or a refusal
    // shows up only as a null result. All of them leave the answer false, and the caller simply
    // polls again.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    bool unlocked = false;
    // Two steps: the alias "default" is resolved to a collection's object path, then that
    // collection is asked for its Locked property. The 2000 ms limit bounds how long one poll can
    // block.
    GVariant* alias = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
        g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (alias != nullptr) {
        const gchar* path = nullptr;
        // "&o" borrows the string from the reply instead of copying it, so alias must stay
        // referenced until the second call has used path.
        g_variant_get(alias, "(&o)", &path);
        // The Secret Service answers "/" when no collection has the alias, which here means the
        // default keyring isn't made yet.
        if (g_strcmp0(path, "/") != 0) {
            GVariant* locked = g_dbus_connection_call_sync(
                bus, "org.freedesktop.secrets", path, "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (locked != nullptr) {
                GVariant* value = nullptr;
                g_variant_get(locked, "(v)", &value);
                // The type is checked first because g_variant_get_boolean accepts nothing but a
                // boolean. Locked = false gives unlocked = true.
                unlocked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(value);
                g_variant_unref(value);
                g_variant_unref(locked);
            }
        }
        g_variant_unref(alias);
    }
    g_object_unref(bus);
    return unlocked;
}

// A keyring daemon of the test's own, ended when the test ends.
class KeyringDaemon {
public:
    // Returns true only once the default keyring can be written to. On false the test is skipped,
    // and the destructor still ends a daemon that was spawned before the failure.
    bool start() {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
        gchar* found = g_find_program_in_path("gnome-keyring-daemon");
        if (found == nullptr) return false;
        g_free(found);
        const gchar* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
        gint input = -1;
        // G_SPAWN_DO_NOT_REAP_CHILD keeps the daemon a direct child of the test, which the
        // destructor's waitpid relies on. With --foreground the process doesn't detach, so _pid
        // stays the one to signal.
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                      nullptr, nullptr, &_pid, &input, nullptr, nullptr, nullptr)) {
            return false;
        }
        // The new keyring's password, then end of input.
        (void)!write(input, "test", 4);
        // --unlock reads the password up to end of input, so the daemon would keep waiting if this
        // end of the pipe stayed open.
        close(input);
        // Woken by the bus when the daemon takes the secrets service's name.
        bool appeared = false;
        guint watch = g_bus_watch_name(
            G_BUS_TYPE_SESSION, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; },
            nullptr, &appeared, nullptr);
        const bool up = test::runUntil([&] { return appeared; });
        // The watch holds a pointer to the local flag, so it is removed before the function
        // returns, whether or not the name appeared.
        g_bus_unwatch_name(watch);
        return up && test::runUntil([] { return defaultKeyringUnlocked(); });
    }
    ~KeyringDaemon() {
        // Zero means nothing was spawned; kill with pid 0 would signal the test's own process
        // group. Waiting after SIGTERM leaves no zombie behind.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }

private:
    GPid _pid = 0;
};

// The lambda keeps a reference to the registry, not a copy, so the registry must outlive the
// channels. The test declares the registry first for this reason.
std::shared_ptr<PlatformChannels> channelsOver(engine::PluginRegistry& registry) {
    return std::make_shared<PlatformChannels>(
        [&registry](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
            registry.invokeMethod(channel, std::move(call), std::move(reply));
        });
}

template <typename V>
V await(Task<V> task) {
    // The result is read only after the task has been run to its end.
    runUntilDone(task);
    return task.result();
}
void await(Task<void> task) {
    runUntilDone(task);
    task.result();
}

TEST(DriveKeyringTest, TheRefreshTokenSurvivesANewAuthenticator) {
    // Declared first and so destroyed last: the keyring is still there while the registries,
    // channels and stores go away.
    KeyringDaemon daemon;
    if (!daemon.start()) GTEST_SKIP() << "needs a session bus and gnome-keyring (make test runs under dbus-run-session)";
    unsetenv(plugins::kSecretStoreVariable);

    auto authenticatorOver = [](std::shared_ptr<PlatformChannels> channels) {
        DesktopDriveAuthenticator::Options options;
        // The same key as the stores below, so the authenticator finds what they wrote.
        options.tokenStore = std::make_shared<SecureRefreshTokenStore>(channels, "drive_refresh_token_keyring_test");
        options.httpClient = std::make_shared<SoupHttpClient>();
        return DesktopDriveAuthenticator::make(std::move(options));
    };
    {
        engine::PluginRegistry registry;
        plugins::secureStoragePluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kSecureStoragePluginName));
        auto channels = channelsOver(registry);
        SecureRefreshTokenStore store(channels, "drive_refresh_token_keyring_test");
        await(store.write("refresh-from-google"));
        // No sign-in takes place: a stored refresh token alone is enough for the authenticator to
        // report that it is authorized.
        EXPECT_TRUE(await(authenticatorOver(channels)->isAuthorized()));
    }
    // A new start: a new plugin, a new authenticator, the same keyring.
    engine::PluginRegistry registry;
    plugins::secureStoragePluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kSecureStoragePluginName));
    auto channels = channelsOver(registry);
    SecureRefreshTokenStore store(channels, "drive_refresh_token_keyring_test");
    // The first registry, store and authenticator ended with their scope, so the value can't come
    // from their memory.
    EXPECT_EQ(await(store.read()), "refresh-from-google");
    EXPECT_TRUE(await(authenticatorOver(channels)->isAuthorized()));
    // Never in the plain file the other secrets may fall back to.
    const char* dataDir = std::getenv("BRAMET_DATA_DIR");
    // Checked only when the variable names a directory. If the file doesn't exist, text stays
    // empty and the search finds nothing, which passes as well.
    if (dataDir != nullptr) {
        auto file = std::filesystem::path(dataDir) / plugins::kSecretFileName;
        std::string text;
        if (std::filesystem::exists(file)) {
            std::ifstream in(file);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(text.find("refresh-from-google"), std::string::npos);
    }
    // Removing the token also leaves the key unused for a later run on the same keyring. Reading
    // it then gives no value rather than an error.
    await(store.remove());
    EXPECT_EQ(await(store.read()), std::nullopt);
}

}  // namespace
}  // namespace bramet

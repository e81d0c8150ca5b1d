/*
 * Checks the application object and the plugin registration inside the test process, without
 * starting the program. The application is run once while its place on the session bus is taken,
 * so that the run fails before a window exists, and is made a second time just to read its id,
 * flags and names. The plugins are registered in a fresh registry, which is then asked for their
 * order and for the owner of each channel.
 */
#include "my_application.hpp"
#include "library_instance.hpp"
#include "plugin_registrant.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace bramet::runner;

namespace {

// Points at a vector on the running test's stack, so it must be null again before that test
// returns. For the same reason no ASSERT, which would return early, may stand between setting and
// clearing it.
std::vector<std::string>* capturedWarnings = nullptr;

void captureWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    if (capturedWarnings) capturedWarnings->push_back(message);
}

}  // namespace

// Another registration holding the application's bus object path makes ours
// fail, as a broken or conflicting session bus would.
TEST(MyApplication, FailedRegistrationWarnsAndExitsWithOneWithoutAWindow) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (make test has one)";
    // It has the same id as the application under test, and so the same object path. It must be
    // registered before that application runs and stay alive until the run is over.
    GApplication* blocker = g_application_new(applicationIdOfThisProcess().c_str(), G_APPLICATION_NON_UNIQUE);
    g_autoptr(GError) blockerError = nullptr;
    ASSERT_TRUE(g_application_register(blocker, nullptr, &blockerError))
        << (blockerError ? blockerError->message : "");

    std::vector<std::string> warnings;
    capturedWarnings = &warnings;
    // The null domain takes only warnings logged without a log domain. Those of GTK and GLib carry
    // their own, so they don't upset the count of exactly one below.
    guint handler = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, captureWarning, nullptr);

    MyApplication* app = my_application_new();
    char program[] = "bramet";
    char argument[] = "--share=flag";
    char* argv[] = {program, argument, nullptr};
    int status = g_application_run(G_APPLICATION(app), 2, argv);

    g_log_remove_handler(nullptr, handler);
    capturedWarnings = nullptr;

    EXPECT_EQ(status, 1);
    // This must be an ASSERT, since the next lines read warnings[0].
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Failed to register: ", 0), 0u) << warnings[0];
    EXPECT_GT(warnings[0].size(), std::string("Failed to register: ").size()) << "the error's message follows";
    EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app)), nullptr);
    // The arguments are kept even so, without the program name.
    const char* const* kept = my_application_kept_arguments(app);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept[0], "--share=flag");
    EXPECT_EQ(kept[1], nullptr);

    g_object_unref(app);
    g_object_unref(blocker);
}

TEST(MyApplication, IsUniqueForItsLibraryAndNamedAfterTheProgramsId) {
    MyApplication* app = my_application_new();
    EXPECT_EQ(g_application_get_application_id(G_APPLICATION(app)), applicationIdOfThisProcess());
    // Without G_APPLICATION_NON_UNIQUE, a second start with the same id hands over to the running
    // application instead of becoming one of its own.
    EXPECT_EQ(g_application_get_flags(G_APPLICATION(app)), G_APPLICATION_FLAGS_NONE);
    // The program name is the plain id, without the part that applicationIdForLibrary adds for a
    // folder.
    EXPECT_STREQ(g_get_prgname(), kApplicationId);
    // What the desktop shows a person (a dialog's title, the window list).
    EXPECT_STREQ(g_get_application_name(), "Bramet");
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(app), "MyApplication");
    g_object_unref(app);
}

TEST(PluginRegistrant, RegistersTheTenPluginsInTheirOrder) {
    bramet::engine::PluginRegistry registry;
    registerPlugins(registry);
    const std::vector<std::string> expected{"AudioPlayerPlugin", "SystemColorsPlugin", "FileChooserPlugin",
                                            "SecureStoragePlugin", "PrintingPlugin", "UrlLauncherPlugin",
                                            "WebViewPlugin", "MidiPlugin", "BleMidiPlugin",
                                            "KeyboardPlugin"};
    // The vectors are compared element by element, so a plugin that is added, dropped or moved
    // fails here and the list above has to change with it.
    EXPECT_EQ(registry.pluginNames(), expected);
    // Channel names come with two prefixes, "bramet/" and "app.bramet/". A channel that went to
    // another plugin would fail here even though the list of plugin names still matched.
    const std::pair<const char*, const char*> channels[] = {
        {"bramet/audio_player", "AudioPlayerPlugin"},   {"bramet/system_colors", "SystemColorsPlugin"},
        {"bramet/file_chooser", "FileChooserPlugin"},   {"bramet/secure_storage", "SecureStoragePlugin"},
        {"bramet/printing", "PrintingPlugin"},          {"bramet/url_launcher", "UrlLauncherPlugin"},
        {"bramet/web_view", "WebViewPlugin"},           {"app.bramet/midi", "MidiPlugin"},
        {"app.bramet/midi_ble", "BleMidiPlugin"},
        {"app.bramet/keyboard", "KeyboardPlugin"},
    };
    for (const auto& [channel, plugin] : channels) EXPECT_EQ(registry.channelOwner(channel), plugin) << channel;
}

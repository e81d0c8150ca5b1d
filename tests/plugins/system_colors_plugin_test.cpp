#include "plugins/system_colors/system_colors_plugin.hpp"

#include "plugin_test_support.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace bramet;
using engine::MethodResponse;

TEST(SystemColors, PortalAccentBecomesAHexColourOrNone) {
    struct Case {
        double r, g, b;
        std::optional<std::string> expected;
    };
    // Channels are scaled by 255 and rounded to the nearest: 0.5 gives 127.5, then 128, which is
    // 80 in hex, and 0.2078 gives 52.99, then 53, which is 35. Values outside 0 to 1 mean no
    // colour and are not clamped. NAN needs its own case because it compares false with both
    // limits.
    const Case cases[] = {
        {1.0, 0.5, 0.0, "#ff8000"},
        {0.0, 0.0, 0.0, "#000000"},
        {1.0, 1.0, 1.0, "#ffffff"},
        {0.2078, 0.5176, 0.8941, "#3584e4"},
        {-1.0, -1.0, -1.0, std::nullopt},  // the portal's "no accent colour"
        {1.2, 0.0, 0.0, std::nullopt},
        {NAN, 0.0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plugins::accentFromPortal(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
    }
}

namespace {

// A stand-in for the desktop's settings portal on the session bus.
class FakeSettingsPortal {
public:
    explicit FakeSettingsPortal(GDBusConnection* bus) : _bus(bus) {
        static const char kXml[] =
            "<node><interface name='org.freedesktop.portal.Settings'>"
            "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='v' direction='out'/></method></interface></node>";
        _info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable kVTable = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer) {
                const char *ns = nullptr, *key = nullptr;
                // The & in the format borrows the strings from the parameters, so they are not
                // freed here and are valid only as long as the parameters are.
                g_variant_get(parameters, "(&s&s)", &ns, &key);
                if (g_strcmp0(ns, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "accent-color") == 0) {
                    // The method is declared to return a variant, so the triple of doubles is
                    // wrapped once more inside the reply tuple.
                    g_dbus_method_invocation_return_value(
                        invocation, g_variant_new("(v)", g_variant_new("(ddd)", 1.0, 0.5, 0.0)));
                } else {
                    g_dbus_method_invocation_return_dbus_error(
                        invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
                }
            },
            nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a client that sees the name
        // also finds the object behind it.
        _object = g_dbus_connection_register_object(_bus, "/org/freedesktop/portal/desktop", _info->interfaces[0],
                                                    &kVTable, nullptr, nullptr, nullptr);
        // The name is acquired later, from the main loop. GLib keeps the address of _acquired for
        // that callback, so the portal must stay where it is in memory until the name is given up.
        _owner = g_bus_own_name_on_connection(
            _bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer data) { *static_cast<bool*>(data) = true; }, nullptr,
            &_acquired, nullptr);
    }
    ~FakeSettingsPortal() {
        // The name goes first, so that new callers are not led to an object that is being taken
        // down.
        g_bus_unown_name(_owner);
        g_dbus_connection_unregister_object(_bus, _object);
        g_dbus_node_info_unref(_info);
    }
    bool acquired() const { return _acquired; }

private:
    GDBusConnection* _bus;
    GDBusNodeInfo* _info = nullptr;
    guint _object = 0;
    guint _owner = 0;
    bool _acquired = false;
};

}  // namespace

TEST(SystemColors, ReadsTheAccentFromTheSettingsPortal) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (make test has one)";
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    {
        FakeSettingsPortal portal(bus);
        // Without this wait the plugin could ask before the name is owned and answer with the
        // theme colour instead.
        ASSERT_TRUE(test::runUntil([&] { return portal.acquired(); }));
        engine::PluginRegistry registry;
        plugins::systemColorsPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kSystemColorsPluginName));
        MethodResponse r = test::callAndWait(registry, plugins::kSystemColorsChannel, {"getAccentColor", nullptr});
        ASSERT_TRUE(r.isSuccess());
        EXPECT_EQ(r.value["color"], "#ff8000");
        EXPECT_EQ(r.value["source"], "portal");
    }
    // The portal has already left its block and used the connection in its destructor, so the
    // reference can go now. The session connection is shared within the process, and this drops
    // just the reference taken above.
    g_object_unref(bus);
}

TEST(SystemColors, WithoutAPortalTheThemeSelectionColourStandsIn) {
    if (!test::initDisplay()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    engine::PluginRegistry registry;
    plugins::systemColorsPluginRegisterWithRegistrar(*registry.registrarForPlugin(plugins::kSystemColorsPluginName));
    MethodResponse r = test::callAndWait(registry, plugins::kSystemColorsChannel, {"getAccentColor", nullptr});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.value["source"], "gtk");
    ASSERT_TRUE(r.value["color"].is_string());
    std::string color = r.value["color"];
    // The colour depends on the installed theme, so only the form is checked: a # and six more
    // characters.
    EXPECT_EQ(color.size(), 7u);
    EXPECT_EQ(color[0], '#');
}

/*
 * Combines the GTK theme with the settings portal's colour scheme into two observables, dark and
 * high contrast. The constructor reads the theme at once, so both have a value before the portal
 * answers, and then starts a chain of asynchronous calls: session bus, change subscription, first
 * read. Theme changes and portal answers end in update, which picks the source for dark; high
 * contrast depends on the theme name alone. The theme and bus callbacks can outlive the object, so
 * they check a shared alive flag.
 */
#include "core/theme/platform/system_appearance.hpp"

#include <gio/gio.h>
#include <gtkmm/settings.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace bramet {

namespace {

constexpr int kPortalTimeoutMs = 1000;

bool endsWith(std::string_view text, std::string_view tail) {
    // The length test comes first, since the subtraction would wrap around for a shorter text.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Travels through GLib's untyped data pointer; the callback that receives it takes ownership.
// owner may be used only while *alive is true, and the shared flag outlives the object.
struct PortalCall {
    std::shared_ptr<bool> alive;
    SystemAppearance* owner;
};

// The portal wraps the value once more in older versions (Read gives v of v).
std::optional<unsigned> schemeFrom(GVariant* value) {
    GVariant* inner = value;
    // An own reference lets the loop release each layer in the same way and leaves the caller's
    // reference alone.
    g_variant_ref(inner);
    while (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<unsigned> scheme;
    if (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(inner);
    if (inner) g_variant_unref(inner);
    return scheme;
}

}  // namespace

bool SystemAppearance::isDarkThemeName(std::string_view name) {
    const std::string text = lower(name);
    return endsWith(text, "-dark") || endsWith(text, ":dark") || endsWith(text, "_dark") ||
           text == "highcontrastinverse";
}

bool SystemAppearance::isHighContrastThemeName(std::string_view name) {
    return lower(name).find("highcontrast") != std::string::npos;
}

SystemAppearance::SystemAppearance() : _settings(Gtk::Settings::get_default()) {
    // The desktop's own dark-variant choice (settings.ini), read before the
    // app's theme sets that flag itself.
    _preferDarkSetting = _settings && _settings->property_gtk_application_prefer_dark_theme().get_value();
    readGtkTheme();
    if (_settings) {
        _settings->property_gtk_theme_name().signal_changed().connect([this, alive = _alive] {
            if (*alive) readGtkTheme();
        });
    }
    askPortal();
}

SystemAppearance::~SystemAppearance() {
    *_alive = false;
    if (_bus) {
        // The handler holds a bare pointer to this object and checks no flag, so it must be
        // removed before the object goes.
        if (_signal) g_dbus_connection_signal_unsubscribe(static_cast<GDBusConnection*>(_bus), _signal);
        g_object_unref(_bus);
    }
}

void SystemAppearance::readGtkTheme() {
    std::string name;
    // GTK_THEME overrides the configured theme in GTK itself, so it is read first; an empty value
    // counts as unset.
    if (const char* env = std::getenv("GTK_THEME"); env && *env) {
        name = env;
    } else if (_settings) {
        name = _settings->property_gtk_theme_name().get_value();
    }
    _themeDark = _preferDarkSetting || isDarkThemeName(name);
    _highContrast.set(isHighContrastThemeName(name));
    update();
}

void SystemAppearance::setPortalScheme(unsigned scheme) {
    _portalScheme = static_cast<int>(scheme);
    update();
}

void SystemAppearance::update() {
    // The portal's explicit preference wins; "no preference" leaves it to the theme.
    if (_portalScheme == 1) {
        _dark.set(true);
    } else if (_portalScheme == 2) {
        _dark.set(false);
    } else {
        _dark.set(_themeDark);
    }
}

void SystemAppearance::askPortal() {
    // An asynchronous bus lookup: the session bus may be slow to answer.
    g_bus_get(
        G_BUS_TYPE_SESSION, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<PortalCall> call(static_cast<PortalCall*>(data));
            GDBusConnection* bus = g_bus_get_finish(result, nullptr);
            // Without a session bus the theme alone decides.
            if (!bus) return;
            if (!*call->alive) {
                // No object is left to own the new reference, so it is dropped here.
                g_object_unref(bus);
                return;
            }
            SystemAppearance* self = call->owner;
            self->_bus = bus;
            // Subscribed before the first read, so that a change between the two is still
            // reported. The subscription filters on the namespace argument, which leaves only the
            // key to check.
            self->_signal = g_dbus_connection_signal_subscribe(
                bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings", "SettingChanged",
                "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer owner) {
                    const gchar* ns = nullptr;
                    const gchar* key = nullptr;
                    GVariant* value = nullptr;
                    // The & strings point into parameters and must not be freed; v hands over a
                    // reference that is released below.
                    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
                    if (value && std::string_view(key) == "color-scheme") {
                        if (auto scheme = schemeFrom(value)) static_cast<SystemAppearance*>(owner)->setPortalScheme(*scheme);
                    }
                    if (value) g_variant_unref(value);
                },
                self, nullptr);
            g_dbus_connection_call(
                bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                "org.freedesktop.portal.Settings", "ReadOne",
                g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
                G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr,
                [](GObject* source, GAsyncResult* res, gpointer data2) {
                    std::unique_ptr<PortalCall> inner(static_cast<PortalCall*>(data2));
                    GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, nullptr);
                    // An error or a timeout leaves _portalScheme as it was, so the theme keeps
                    // deciding unless a signal has already set it.
                    if (!value) return;
                    GVariant* boxed = g_variant_get_child_value(value, 0);
                    if (*inner->alive) {
                        if (auto scheme = schemeFrom(boxed)) inner->owner->setPortalScheme(*scheme);
                    }
                    g_variant_unref(boxed);
                    g_variant_unref(value);
                },
                new PortalCall{call->alive, self});
        },
        new PortalCall{_alive, this});
}

}  // namespace bramet

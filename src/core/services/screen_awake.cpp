/*
 * Keeps a set of owners and switches the platform's inhibit on when the first one arrives and off
 * when the last one leaves. The provider's switch finds the application's D-Bus connection through
 * a widget at the first hold, then asks the session manager and, failing that, the portal.
 * Requests are asynchronous: the wanted state is recorded at once and the reply handlers compare
 * the outcome with it, so a release made during a pending request takes effect when the answer
 * comes. ScreenAwakeWhileShown ties a hold to its own lifetime and to the app's foreground state.
 */
#include "core/services/screen_awake.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"

namespace bramet {

void ScreenAwake::hold(const void* owner) {
    // Read before the insertion, so only the step from no owner to one switches the lock on. After
    // hold(A), hold(A), hold(B), release(A) the set is just B and the lock stays on: a repeated
    // hold needs no second release.
    bool wasEmpty = _holders.empty();
    if (std::find(_holders.begin(), _holders.end(), owner) == _holders.end()) _holders.push_back(owner);
    if (wasEmpty) apply(true);
}

void ScreenAwake::release(const void* owner) {
    auto it = std::find(_holders.begin(), _holders.end(), owner);
    // An owner that holds nothing ends here, so it cannot switch the lock off a second time.
    if (it == _holders.end()) return;
    _holders.erase(it);
    if (_holders.empty()) apply(false);
}

void ScreenAwake::apply(bool enable) {
    // The set is already updated at this point, and a failing switch does not reach the caller of
    // hold or release.
    if (!_toggle) return;
    try {
        auto switching = _toggle(enable);
        // Started, not awaited; a failure is ignored without a log line.
        if (switching.valid()) switching.onDone([switching] { (void)switching.failed(); });
    } catch (...) {
    }
}

namespace {

constexpr const char* kReason = "A song is on screen";
// Idle and suspend, for the session manager and the portal alike.
constexpr guint32 kInhibitFlags = 4 | 8;
constexpr int kCallTimeoutMs = 5000;

// The session's inhibit, asked over D-Bus without waiting for the answer: a
// slow session manager never holds up the main loop. The session manager is
// asked first, then the desktop portal; each answer is handled when it comes,
// and a release asked for meanwhile is done as soon as the inhibit is held.
// Main thread only.
class SessionInhibit : public std::enable_shared_from_this<SessionInhibit> {
public:
    // Takes its own reference on the bus, given back in the destructor after the last release was
    // sent.
    SessionInhibit(GDBusConnection* bus, std::string appId)
        : _bus(G_DBUS_CONNECTION(g_object_ref(bus))), _appId(std::move(appId)) {}
    ~SessionInhibit() {
        _wanted = false;
        release();
        g_object_unref(_bus);
    }

    void set(bool on) {
        // Recorded even while a request is pending, because the reply handlers read it. If on,
        // off, on arrive before the answer, only one request goes out and its inhibit is kept; if
        // the last call was off, the handler releases it.
        _wanted = on;
        if (on) {
            if (!_cookie && !_request && !_asking) askSessionManager();
        } else if (!_asking) {
            release();
        }
    }

private:
    using Reply = void (SessionInhibit::*)(GVariant* reply, GError* error);

    // The answer goes to this object if it still lives.
    void call(const char* name, const char* path, const char* interface, const char* method, GVariant* args,
              const GVariantType* replyType, Reply onReply) {
        // Carries the target and its handler through the single data pointer of the C callback.
        struct Pending {
            std::weak_ptr<SessionInhibit> self;
            Reply onReply;
        };
        auto* pending = new Pending{weak_from_this(), onReply};
        // NO_AUTO_START keeps the bus from launching an absent service; the call then fails and
        // the handler gets the error.
        g_dbus_connection_call(
            _bus, name, path, interface, method, args, replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
            nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                // Takes the allocation back, so it is freed on each path, also when the object is
                // gone.
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (auto self = pending->self.lock()) {
                    // An exception must not unwind through GLib's C frames, so it stops here.
                    try {
                        ((*self).*(pending->onReply))(reply, error);
                    } catch (const std::exception& e) {
                        AppLogger::error("The screen lock's answer was not handled", e, "ScreenAwake");
                    }
                }
                // The handlers only borrow the reply and the error; both end here, after the
                // handler has run.
                if (reply) g_variant_unref(reply);
                if (error) g_error_free(error);
            },
            pending);
    }

    // Fire and forget: nothing waits for a release.
    void send(const char* name, const char* path, const char* interface, const char* method, GVariant* args) {
        g_dbus_connection_call(_bus, name, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               kCallTimeoutMs, nullptr, nullptr, nullptr);
    }

    void askSessionManager() {
        // Stays set through the fallback to the portal, so that set() starts no second request
        // between the two questions.
        _asking = true;
        call("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Inhibit",
             g_variant_new("(susu)", _appId.c_str(), 0u, kReason, kInhibitFlags), G_VARIANT_TYPE("(u)"),
             &SessionInhibit::onSessionManager);
    }

    void onSessionManager(GVariant* reply, GError* error) {
        if (!reply) {
            AppLogger::debug(std::string("no session manager inhibit: ") + (error ? error->message : "?"), "ScreenAwake");
            askPortal();
            return;
        }
        guint32 cookie = 0;
        g_variant_get(reply, "(u)", &cookie);
        _asking = false;
        _cookie = cookie;
        // set(false) leaves a pending request alone, as there is no cookie to give back yet; that
        // release is made up for here.
        if (!_wanted) release();
    }

    void askPortal() {
        // The a{sv} placeholder in g_variant_new below consumes this builder, so it needs no
        // clearing of its own.
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(kReason));
        call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
             "Inhibit", g_variant_new("(sua{sv})", "", kInhibitFlags, &options), G_VARIANT_TYPE("(o)"),
             &SessionInhibit::onPortal);
    }

    void onPortal(GVariant* reply, GError* error) {
        _asking = false;
        if (!reply) {
            // Nothing to hold the screen with: the next first hold asks again.
            AppLogger::debug(std::string("no portal inhibit: ") + (error ? error->message : "?"), "ScreenAwake");
            return;
        }
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        // "&o" only points into the reply, which is freed after this handler, so the path is
        // copied.
        _request = std::string(handle ? handle : "");
        if (!_wanted) release();
    }

    // The session manager ends an inhibit by its cookie, the portal by closing the request object
    // it returned. Both are reset, so a second release sends nothing.
    void release() {
        if (_cookie) {
            send("org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Uninhibit",
                 g_variant_new("(u)", *_cookie));
            _cookie.reset();
        }
        if (_request) {
            if (!_request->empty()) {
                send("org.freedesktop.portal.Desktop", _request->c_str(), "org.freedesktop.portal.Request", "Close",
                     nullptr);
            }
            _request.reset();
        }
    }

    GDBusConnection* _bus;
    std::string _appId;
    bool _wanted = false;
    bool _asking = false;
    // Optional rather than zero for none, so whatever number the session manager returns counts as
    // held.
    std::optional<guint32> _cookie;
    std::optional<std::string> _request;
};

}  // namespace

ScreenAwake::Toggle sessionInhibitToggle(GDBusConnection* bus, std::string appId) {
    // Copies of the returned toggle share this one inhibit, which is released when the last copy
    // goes.
    auto inhibit = std::make_shared<SessionInhibit>(bus, std::move(appId));
    return [inhibit](bool enable) -> Task<> {
        inhibit->set(enable);
        co_return;
    };
}

ScreenAwake::Toggle sessionInhibitToggle(Gtk::Widget& widget) {
    // Made on the first hold: the window has its application only once shown.
    auto inhibit = std::make_shared<ScreenAwake::Toggle>();
    // The widget is captured by reference and must live until a hold has succeeded; from then on
    // the stored toggle is used and the widget is not touched again.
    return [&widget, inhibit](bool enable) -> Task<> {
        if (!*inhibit) {
            // Nothing has been asked for yet, so there is nothing to undo.
            if (!enable) co_return;
            GtkWidget* top = gtk_widget_get_toplevel(widget.gobj());
            GtkWindow* window = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
            GtkApplication* app = window ? gtk_window_get_application(window) : nullptr;
            // The stored toggle stays empty after a throw, so the next first hold looks for the
            // window again.
            if (app == nullptr) throw std::runtime_error("not in an application window");
            GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app));
            if (bus == nullptr) throw std::runtime_error("the application has no session bus");
            const gchar* id = g_application_get_application_id(G_APPLICATION(app));
            *inhibit = sessionInhibitToggle(bus, id ? id : "bramet");
        }
        co_await (*inhibit)(enable);
    };
}

const Provider<ScreenAwake> screenAwakeProvider{"screenAwake", [](ProviderScope& scope) {
                                                   return std::make_shared<ScreenAwake>(
                                                       sessionInhibitToggle(scope.get(rootOverlayProvider)));
                                               }};

ScreenAwakeWhileShown::ScreenAwakeWhileShown(ScreenAwake& awake, AppLifecycle& lifecycle)
    : _awake(awake), _awakeLife(awake.life()) {
    // The object's own address is the owner, so going to the background gives up this screen's
    // hold and leaves others alone.
    _awake.hold(this);
    _connections.add(lifecycle.state().signalChanged().connect([this](AppLifecycleState state) {
        // The reference may dangle once the lock is destroyed, so its life is checked before each
        // use.
        if (_awakeLife.expired()) return;
        if (state == AppLifecycleState::resumed) {
            _awake.hold(this);
        } else {
            _awake.release(this);
        }
    }));
}

ScreenAwakeWhileShown::~ScreenAwakeWhileShown() {
    if (!_awakeLife.expired()) _awake.release(this);
}

}  // namespace bramet

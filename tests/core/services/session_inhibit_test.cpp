/*
 * Runs the session lock of ScreenAwake against a fake session manager on a real D-Bus session bus.
 * A hold travels as an Inhibit call over the application's connection, and the fake receives it on
 * a second connection served by this thread's main loop. The fake keeps the call unanswered until
 * the test supplies a cookie, and the release must come back as Uninhibit with that same cookie.
 * So each test has to pump the loop until the expected calls have arrived before it answers.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/screen_awake.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

// A session manager of our own on the test's session bus: it records the
// calls and answers an Inhibit only when told, like a slow one.
class FakeSessionManager {
public:
    // The object is registered before the name is requested, so whoever sees the name owned also
    // finds the object behind it.
    explicit FakeSessionManager(GDBusConnection* bus) : _bus(bus) {
        static const char* xml =
            "<node><interface name='org.gnome.SessionManager'>"
            "<method name='Inhibit'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='u' direction='out'/></method>"
            "<method name='Uninhibit'><arg type='u' direction='in'/></method>"
            "</interface></node>";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* args,
               GDBusMethodInvocation* invocation, gpointer self) {
                auto* fake = static_cast<FakeSessionManager*>(self);
                if (std::string(method) == "Inhibit") {
                    fake->calls.push_back("Inhibit");
                    // Storing the invocation without returning a value keeps the caller's request
                    // open until answer() is called.
                    fake->waiting.push_back(invocation);
                } else {
                    guint32 cookie = 0;
                    g_variant_get(args, "(u)", &cookie);
                    fake->calls.push_back("Uninhibit " + std::to_string(cookie));
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                }
            },
            nullptr, nullptr, {}};
        _object = g_dbus_connection_register_object(bus, "/org/gnome/SessionManager", info->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // node can be released here.
        g_dbus_node_info_unref(info);
        _name = g_bus_own_name_on_connection(bus, "org.gnome.SessionManager", G_BUS_NAME_OWNER_FLAGS_NONE,
                                             [](GDBusConnection*, const gchar*, gpointer self) {
                                                 // Set from a main loop callback, not during
                                                 // construction, which is why SetUp pumps until it
                                                 // turns true.
                                                 static_cast<FakeSessionManager*>(self)->owned = true;
                                             },
                                             nullptr, this, nullptr);
    }
    // Uses the connection, so it has to run while that is still alive.
    ~FakeSessionManager() {
        g_bus_unown_name(_name);
        g_dbus_connection_unregister_object(_bus, _object);
    }
    // Answers the oldest open request. There must be one: front() on an empty vector is undefined,
    // so the tests first wait until "Inhibit" has been recorded. Returning the value also gives up
    // the invocation, hence its removal from the list.
    void answer(guint32 cookie) {
        auto* invocation = waiting.front();
        waiting.erase(waiting.begin());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
    }

    bool owned = false;
    std::vector<std::string> calls;
    std::vector<GDBusMethodInvocation*> waiting;

private:
    GDBusConnection* _bus;
    guint _object = 0;
    guint _name = 0;
};

class SessionInhibitTest : public ::testing::Test {
protected:
    void SetUp() override {
        GError* error = nullptr;
        _app = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!_app) {
            g_clear_error(&error);
            // A skip in SetUp still runs TearDown, which is why the pointers start as null and are
            // checked there.
            GTEST_SKIP() << "needs a session bus (make test runs under dbus-run-session)";
        }
        // The fake answers on a connection of its own, served by this thread's loop.
        const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
        // The message bus flag makes GDBus register with the bus daemon, without which the
        // connection could not own a name.
        _server = g_dbus_connection_new_for_address_sync(
            address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_NE(_server, nullptr) << (error ? error->message : "");
        fake = std::make_unique<FakeSessionManager>(_server);
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return fake->owned; }));
    }
    void TearDown() override {
        // The fake goes first, because its destructor still works on _server.
        fake.reset();
        if (_server) g_object_unref(_server);
        if (_app) g_object_unref(_app);
    }
    // Compares the whole list, so a surplus or misplaced call makes this fail once the pump gives
    // up.
    bool callsBecome(const std::vector<std::string>& expected) {
        return test::pumpMainContextUntil(nullptr, [&] { return fake->calls == expected; });
    }

    GDBusConnection* _app = nullptr;
    GDBusConnection* _server = nullptr;
    std::unique_ptr<FakeSessionManager> fake;
};

// The hold returns before the session manager answers (a blocking call would
// wait here for the answer that this same loop has to deliver), and the lock
// is given back once held.
TEST_F(SessionInhibitTest, TheLockIsAskedWithoutWaitingAndGivenBack) {
    ScreenAwake awake(sessionInhibitToggle(_app, "org.example.bramet"));
    int owner = 0;
    awake.hold(&owner);
    EXPECT_TRUE(awake.isHeld());
    ASSERT_TRUE(callsBecome({"Inhibit"}));
    fake->answer(42);
    awake.release(&owner);
    // 42 is the cookie answered above; it shows that the release names the lock it was given and
    // not some other value.
    EXPECT_TRUE(callsBecome({"Inhibit", "Uninhibit 42"}));
}

// Released while the answer is on its way: the lock is given back as soon as
// it is held, never kept.
TEST_F(SessionInhibitTest, AReleaseBeforeTheAnswerGivesTheLockBackWhenItComes) {
    ScreenAwake awake(sessionInhibitToggle(_app, "org.example.bramet"));
    int owner = 0;
    awake.hold(&owner);
    ASSERT_TRUE(callsBecome({"Inhibit"}));
    // No cookie is known yet, so nothing can be sent at this point; the Uninhibit has to follow
    // from the answer below.
    awake.release(&owner);
    fake->answer(7);
    EXPECT_TRUE(callsBecome({"Inhibit", "Uninhibit 7"}));
}

}  // namespace
}  // namespace bramet

// Bluetooth MIDI pedals through the plugin, against the fake BlueZ on a
// private bus: support, the chooser, connecting, notifications reaching the
// app's MIDI input with the pedal's name, a dropped link and its return, a
// pedal that does not answer, and signals from anyone but BlueZ ignored.

#include "plugins/ble_midi/ble_midi_plugin.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>

#include "core/platform/platform_channels.hpp"
#include "fake_bluez.hpp"
#include "features/pedals/presentation/providers/ble_midi.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedal_store.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"
#include "plugin_test_support.hpp"
#include "private_bus.hpp"
#include "support/gtk_test_support.hpp"
#include "support/fake_timer_source.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/x_input.hpp"

namespace bramet::plugins {
namespace {

constexpr const char* kPedal = "C0:FF:EE:00:00:01";

// Searches depth first for a widget with both the name and the type. One that matches by name
// alone doesn't end the search, which goes on into its children. Null if nothing fits.
template <typename T>
T* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// Null while no chooser is visible, and also if the window by that name is no dialog.
Gtk::Dialog* openChooser() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (window->get_name() == "ble_midi_chooser" && window->get_visible()) return dynamic_cast<Gtk::Dialog*>(window);
    }
    return nullptr;
}

// The app's side over the plugin: its platform channels, MIDI input and
// Bluetooth pedals holder, as start-up makes them.
class BleMidiPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        bus = std::make_unique<test::PrivateBus>();
        // The fake's connection is opened for every test, even one that never puts BlueZ on the
        // bus.
        fakeBus = bus->connect();
        ASSERT_NE(fakeBus, nullptr);
        registrar = registry.registrarForPlugin(kBleMidiPluginName);
        bleMidiPluginRegisterWithRegistrar(*registrar);
    }
    void TearDown() override {
        // Users go before what they use: the notifier before the BleMidi it refers to, the
        // subscription before the MidiInput.
        notifier.reset();
        ble.reset();
        presses.reset();
        midi.reset();
        fake.reset();
        // TearDown also runs after a skipped or failed SetUp, so the connection may be null here.
        if (fakeBus) g_object_unref(fakeBus);
        // An empty handler replaces whatever the app's side had set on the channel, so that
        // nothing sent later reaches an object that is gone.
        registry.setAppHandler(kBleMidiChannel, {});
        registry.setAppHandler(kMidiChannel, {});
        registrar.reset();
        bus.reset();
    }
    // The default pedal is listed only once a discovery runs. Passing an empty list gives an
    // adapter with no pedals, and powered sets whether that adapter is on.
    void startBluez(std::vector<fake::FakeBluez::Device> devices = {{kPedal, "FS-1 BLE"}}, bool powered = true) {
        fake = std::make_unique<fake::FakeBluez>(fakeBus, powered);
        for (auto& d : devices) fake->addDevice(d);
        ASSERT_TRUE(test::runUntil([&] { return fake->ready(); }));
    }
    void startApp(const std::string& stored = "") {
        // The stored pedals must be in the preferences before the notifier is made, as it loads
        // them on its own.
        if (!stored.empty()) preferences->setString(kBleMidiPedalsPreference, stored);
        midi = std::make_unique<MidiInput>(channels);
        // Subscribed before the Bluetooth side starts, so that the first press of a remembered
        // pedal isn't missed.
        presses = midi->subscribe([this](const MidiPress& press) { heard.push_back(press); });
        ble = std::make_unique<BleMidi>(channels, timers);
        notifier = std::make_unique<BleMidiPedalsNotifier>(*ble, store, analytics, nullptr);
        // Loading is done before a test looks at the state; until then a missing pedal or missing
        // support would mean nothing.
        ASSERT_TRUE(test::runUntil([&] { return notifier->loaded().done(); }));
    }
    // Nothing if the address isn't in the list, which is different from a listed pedal that is
    // disconnected.
    std::optional<BleMidiStatus> status(const std::string& address = kPedal) {
        for (const auto& e : notifier->state().get().pedals) {
            if (e.pedal.address == address) return e.status;
        }
        return std::nullopt;
    }
    bool waitStatus(BleMidiStatus s, const std::string& address = kPedal) {
        // An empty optional equals no status, so a pedal that isn't listed yet just keeps the wait
        // going.
        return test::runUntil([&] { return status(address) == s; });
    }
    // Opens the chooser through the holder and picks `address` in it.
    Task<BleMidiAddResult> addThroughChooser(const std::string& language, const std::string& address = kPedal) {
        // Starts the request without waiting for it: the answer comes only after the click below.
        auto adding = notifier->add(language);
        // EXPECT and not ASSERT, as GoogleTest's ASSERT can't be used in a function that returns a
        // value. That is why the chooser and its row are looked up and checked again after the
        // wait.
        EXPECT_TRUE(test::runUntil([&] {
            auto* chooser = openChooser();
            return chooser && findNamed<Gtk::ListBoxRow>(*chooser, "ble_choice_" + address);
        }));
        if (auto* chooser = openChooser()) {
            if (auto* row = findNamed<Gtk::ListBoxRow>(*chooser, "ble_choice_" + address)) EXPECT_TRUE(test::clickAt(*row));
        }
        EXPECT_TRUE(test::runUntil([&] { return adding.done(); }));
        return adding;
    }

    std::unique_ptr<test::PrivateBus> bus;
    GDBusConnection* fakeBus = nullptr;
    std::unique_ptr<fake::FakeBluez> fake;
    engine::PluginRegistry registry;
    std::shared_ptr<engine::PluginRegistrar> registrar;
    // The lambdas refer to this fixture's registry, which is declared above and so is destroyed
    // after the channels.
    PlatformChannels channels{
        [this](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
            registry.invokeMethod(channel, std::move(call), std::move(reply));
        },
        [this](const std::string& channel, engine::MethodHandler handler) {
            registry.setAppHandler(channel, std::move(handler));
        }};
    test::FakeTimerSource timers;
    std::shared_ptr<test::MemoryPreferencesStore> preferences = std::make_shared<test::MemoryPreferencesStore>();
    BleMidiPedalStore store{preferences};
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    std::unique_ptr<MidiInput> midi;
    std::unique_ptr<MidiInput::Subscription> presses;
    std::unique_ptr<BleMidi> ble;
    std::unique_ptr<BleMidiPedalsNotifier> notifier;
    // Presses in the order they arrived, from the subscription made in startApp.
    std::vector<MidiPress> heard;
};

TEST_F(BleMidiPluginTest, ChooseConnectAndPlayThePedal) {
    startBluez();
    startApp();
    ASSERT_TRUE(notifier->state().get().supported);
    auto adding = notifier->add("es");
    ASSERT_TRUE(test::runUntil([&] { return openChooser() != nullptr; }));
    // Valid only while the chooser is open, so the reference isn't used after the click on the row
    // has closed it.
    Gtk::Dialog& chooser = *openChooser();
    EXPECT_EQ(chooser.get_title(), "Pedales Bluetooth MIDI cercanos");
    EXPECT_EQ(findNamed<Gtk::Label>(chooser, "ble_midi_chooser_searching")->get_text(), "Buscando…");
    // The pedal shows once discovery has found it.
    ASSERT_TRUE(test::runUntil([&] { return findNamed<Gtk::ListBoxRow>(chooser, std::string("ble_choice_") + kPedal); }));
    EXPECT_TRUE(fake->discovering());
    // Choosing a row is enough, with no further button to press; the request then finishes once
    // the connection is made.
    ASSERT_TRUE(test::clickAt(*findNamed<Gtk::ListBoxRow>(chooser, std::string("ble_choice_") + kPedal)));
    ASSERT_TRUE(test::runUntil([&] { return adding.done(); }));
    EXPECT_EQ(adding.result(), BleMidiAddResult::connected);
    EXPECT_EQ(status(), BleMidiStatus::connected);
    EXPECT_EQ(notifier->state().get().pedals[0].pedal.name, "FS-1 BLE");
    EXPECT_TRUE(fake->notifying(kPedal));
    EXPECT_TRUE(test::runUntil([&] { return !fake->discovering(); })) << "discovery ends with the chooser";

    ASSERT_TRUE(fake->sendNote(kPedal, 60));
    ASSERT_TRUE(fake->sendControl(kPedal, 64, 127));
    // Running status across two messages in one packet, the real-time byte ignored.
    ASSERT_TRUE(fake->sendPacket(kPedal, {0x80, 0x81, 0xC2, 0x05, 0x82, 0xF8, 0x83, 0x07}));
    ASSERT_TRUE(test::runUntil([&] { return heard.size() >= 4; }));
    // The wait ends at four or more, so this is what catches an extra press. One note, one
    // controller and two program changes make four; the real-time byte 0xF8 must add none.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].trigger, (MidiTrigger{MidiTriggerKind::note, 0, 60}));
    EXPECT_EQ(heard[1].trigger, (MidiTrigger{MidiTriggerKind::controlChange, 0, 64}));
    // From 0xC2 0x05 in the packet: a program change on channel index 2 with program 5.
    EXPECT_EQ(heard[2].trigger, (MidiTrigger{MidiTriggerKind::programChange, 2, 5}));
    // The 0x07 has no status byte of its own. It takes over 0xC2 from the message before, although
    // 0xF8 came in between, and gives program 7 on the same channel.
    EXPECT_EQ(heard[3].trigger, (MidiTrigger{MidiTriggerKind::programChange, 2, 7}));
    for (const auto& press : heard) EXPECT_EQ(press.device, "FS-1 BLE");
}

TEST_F(BleMidiPluginTest, ADroppedLinkAndTheReturnOfThePedalReconnect) {
    // Listed from the start, so the pedal can be connected without a search.
    startBluez({{kPedal, "FS-1 BLE", /*appearsOnDiscovery=*/false}});
    startApp(std::string(R"([{"address":")") + kPedal + R"(","name":"FS-1 BLE"}])");
    // Remembered: connected at start without the chooser.
    ASSERT_TRUE(waitStatus(BleMidiStatus::connected));
    EXPECT_EQ(fake->connectCalls(kPedal), 1);

    // Only the connection ends here; the pedal's object stays on the bus, unlike with vanish
    // below.
    fake->dropLink(kPedal);
    ASSERT_TRUE(waitStatus(BleMidiStatus::disconnected));
    fake->appear(kPedal);  // seen again in range
    ASSERT_TRUE(waitStatus(BleMidiStatus::connected));
    // The count of connect calls goes from 1 to 2 to 3, one for each return, so a client that kept
    // trying in between would show up here.
    EXPECT_EQ(fake->connectCalls(kPedal), 2);
    ASSERT_TRUE(fake->sendNote(kPedal, 62));
    ASSERT_TRUE(test::runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].trigger.number, 62);

    // Out of range and back: the object goes and comes again.
    fake->vanish(kPedal);
    ASSERT_TRUE(waitStatus(BleMidiStatus::disconnected));
    fake->appear(kPedal);
    ASSERT_TRUE(waitStatus(BleMidiStatus::connected));
    EXPECT_EQ(fake->connectCalls(kPedal), 3);
}

TEST_F(BleMidiPluginTest, ARememberedPedalBluezNoLongerListsIsFoundByAShortSearch) {
    // BlueZ can forget devices that aren't paired, so a stored address may have no object on the
    // bus until a search has run.
    startBluez();  // listed only once a discovery runs, as after a restart
    startApp(std::string(R"([{"address":")") + kPedal + R"(","name":"FS-1 BLE"}])");
    ASSERT_TRUE(waitStatus(BleMidiStatus::connected));
    EXPECT_TRUE(test::runUntil([&] { return !fake->discovering(); })) << "the search ends once it found the pedal";
    const auto& calls = fake->calls();
    // Counted in the fake's record of calls: exactly one start and one stop, so a search that is
    // repeated, or stopped twice, fails.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Adapter1.StartDiscovery /org/bluez/hci0"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Adapter1.StopDiscovery /org/bluez/hci0"), 1);
}

TEST_F(BleMidiPluginTest, APedalThatDoesNotAnswerIsUnreachable) {
    startBluez({{kPedal, "FS-1 BLE", true, /*refusesConnect=*/true}});
    startApp();
    auto adding = addThroughChooser("en");
    ASSERT_TRUE(adding.done());
    EXPECT_EQ(adding.result(), BleMidiAddResult::unreachable);
    // Disconnected and not missing: a pedal that refuses the connection is still kept in the list,
    // which gives reconnect something to work on.
    EXPECT_EQ(status(), BleMidiStatus::disconnected);
    EXPECT_FALSE(fake->connected(kPedal));
    // Once it answers, a tap on its tile (reconnect) connects it.
    fake->setRefusesConnect(kPedal, false);
    // Goes to the remembered pedal directly, with no chooser in between.
    notifier->reconnect();
    ASSERT_TRUE(waitStatus(BleMidiStatus::connected));
}

TEST_F(BleMidiPluginTest, CancellingTheChooserAddsNothing) {
    startBluez();
    startApp();
    auto adding = notifier->add("it");
    ASSERT_TRUE(test::runUntil([&] { return openChooser() != nullptr; }));
    // The language given to add() reaches the chooser's title and its buttons.
    EXPECT_EQ(openChooser()->get_title(), "Pedali Bluetooth MIDI vicini");
    auto* cancel = findNamed<Gtk::Button>(*openChooser(), "ble_midi_chooser_cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->get_label(), "Annulla");
    ASSERT_TRUE(test::clickAt(*cancel));
    ASSERT_TRUE(test::runUntil([&] { return adding.done(); }));
    // A cancelled choice has a result of its own and is not reported as a pedal that can't be
    // reached.
    EXPECT_EQ(adding.result(), BleMidiAddResult::cancelled);
    EXPECT_TRUE(notifier->state().get().pedals.empty());
    // Closing the window must also end the discovery that was started for it.
    EXPECT_TRUE(test::runUntil([&] { return openChooser() == nullptr && !fake->discovering(); }));
}

TEST_F(BleMidiPluginTest, NoPoweredAdapterOrNoBluezMeansNoSupport) {
    struct Case {
        const char* name;
        bool bluez;
        bool powered;
        const char* bus;
    };
    // In each row one thing stands in the way. The last has BlueZ present and its adapter on, so
    // only the value "off" in the environment can make support go away.
    const Case cases[] = {
        {"adapter off", true, false, "session"},
        {"no BlueZ on the bus", false, true, "session"},
        {"Bluetooth turned off", true, true, "off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the registrar from SetUp, or from the round before, so that no plugin state is
        // carried from one case to the next.
        registrar = registry.registrarForPlugin(kBleMidiPluginName);
        bleMidiPluginRegisterWithRegistrar(*registrar);  // a fresh plugin, as at start-up
        setenv("BRAMET_BLUEZ_BUS", c.bus, 1);
        // If skipped, no fake is made and nothing on the bus answers for BlueZ.
        if (c.bluez) startBluez({}, c.powered);
        startApp(std::string(R"([{"address":")") + kPedal + R"("}])");
        // A pedal is stored, yet the state equals a default one: without support the stored pedals
        // aren't listed either.
        EXPECT_EQ(notifier->state().get(), BleMidiPedals{});
        // The notifier goes before the BleMidi it refers to; startApp would otherwise replace that
        // one first. Dropping the fake takes BlueZ off the bus before the next case.
        notifier.reset();
        ble.reset();
        fake.reset();
    }
}

TEST_F(BleMidiPluginTest, SignalsFromAnyoneButBluezAreIgnored) {
    startBluez();
    startApp();
    ASSERT_EQ(addThroughChooser("en").result(), BleMidiAddResult::connected);
    // Another client of the bus forges a notification and a lost link.
    GDBusConnection* other = bus->connect();
    ASSERT_NE(other, nullptr);
    const std::string device = fake::FakeBluez::devicePath(kPedal);
    // Note 60 (0x3C) in a complete packet. Note 62 is used for the real press, so the two can't be
    // confused.
    const std::uint8_t note[] = {0x80, 0x80, 0x90, 0x3C, 0x40};
    GVariantBuilder value;
    g_variant_builder_init(&value, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&value, "{sv}", "Value",
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, note, sizeof note, 1));
    // An empty list of invalidated properties, which the signature of PropertiesChanged requires;
    // with length 0 the array's content isn't read.
    const gchar* none[] = {nullptr};
    // g_variant_new takes over the floating values inside it, and the emit call takes over the
    // finished tuple, so none of them is released here.
    g_dbus_connection_emit_signal(other, nullptr, (device + "/service0010/char0011").c_str(),
                                  "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(s@a{sv}@as)", "org.bluez.GattCharacteristic1",
                                                g_variant_builder_end(&value), g_variant_new_strv(none, 0)),
                                  nullptr);
    GVariantBuilder lost;
    g_variant_builder_init(&lost, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&lost, "{sv}", "Connected", g_variant_new_boolean(FALSE));
    g_dbus_connection_emit_signal(other, nullptr, device.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged",
                                  g_variant_new("(s@a{sv}@as)", "org.bluez.Device1", g_variant_builder_end(&lost),
                                                g_variant_new_strv(none, 0)),
                                  nullptr);
    // Emitting only queues a signal. The flush pushes both forged ones out before the real note is
    // sent, and the argument from their order rests on that.
    g_dbus_connection_flush_sync(other, nullptr, nullptr);
    // A real note after the forged ones: once it is heard, the forged ones would have been too.
    ASSERT_TRUE(fake->sendNote(kPedal, 62));
    ASSERT_TRUE(test::runUntil([&] { return !heard.empty(); }));
    // Just the real note: the forged one would have come first and made this two.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].trigger.number, 62);
    // The forged "Connected" set to false would otherwise have shown the pedal as disconnected.
    EXPECT_EQ(status(), BleMidiStatus::connected);
    g_object_unref(other);
}

TEST(BleMidiDisplayName, NamesFromTheRadioAreMadeSafeToShow) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    // Control characters and trailing spaces go, while "<b>" stays as plain text. A byte that
    // isn't valid UTF-8 becomes U+FFFD, the three bytes EF BF BD. Names are limited to 40
    // characters: 45 are cut to 39 plus the ellipsis, and exactly 40 stay whole.
    const Case cases[] = {
        {"FS-1 BLE", "FS-1 BLE"},
        {"Pedal\n\x01<b>x</b>  ", "Pedal<b>x</b>"},
        {std::string("Bad\xff", 4), "Bad\xEF\xBF\xBD"},
        {std::string(45, 'a'), std::string(39, 'a') + "…"},
        {std::string(40, 'b'), std::string(40, 'b')},
    };
    for (const auto& c : cases) EXPECT_EQ(bleMidiDisplayName(c.raw), c.shown) << c.raw;
}

}  // namespace
}  // namespace bramet::plugins

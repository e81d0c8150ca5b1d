// The pedal page with a Bluetooth MIDI pedal, as a person meets it: the app
// from its first window, the real plugin and the stand-in BlueZ on a private
// bus. The section shows; the chooser finds the pedal, which then reads
// "Connected" and lights its bound switch; forget and Undo put it back; a
// pedal that refuses gets the "isn't answering" message. No BlueZ: no section.

#include <gtkmm/listbox.h>

#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "fake_bluez.hpp"
#include "features/pedals/domain/midi_trigger.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"
#include "features/pedals/presentation/widgets/pedal_preview.hpp"
#include "support/settings_test_fixture.hpp"
#include "plugins/ble_midi/ble_midi_plugin.hpp"
#include "private_bus.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

// The pedal's address, which also ends the names of its tile and of its row in the chooser.
constexpr const char* kPedal = "C0:FF:EE:00:00:01";

// The chooser is a toplevel window of its own, not part of the page, so it is looked up among the
// toplevels. Null while none is visible.
Gtk::Window* chooserWindow() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (window->get_name() == "ble_midi_chooser" && window->get_visible()) return window;
    }
    return nullptr;
}

// Adds the real plugin and a private bus to the settings screens. Whether BlueZ is on that bus is
// up to the test, which calls startBluez before openPage or leaves it out.
class BleMidiPedalPageTest : public settings_test::SettingsScreensTest {
protected:
    void SetUp() override {
        SettingsScreensTest::SetUp();
        // A skip in the base class returns from its SetUp only, so this one has to stop by itself.
        if (IsSkipped()) return;
        bus = std::make_unique<test::PrivateBus>();
        registrar = registry.registrarForPlugin(plugins::kBleMidiPluginName);
        plugins::bleMidiPluginRegisterWithRegistrar(*registrar);
    }
    void TearDown() override {
        // The screens go first, while the plugin and the bus they use still exist. The fake goes
        // before the connection it was given, and the bus goes last.
        SettingsScreensTest::TearDown();
        fake.reset();
        // Null in a test that never started BlueZ.
        if (fakeBus) g_object_unref(fakeBus);
        registrar.reset();
        bus.reset();
    }
    void startBluez(bool refuses = false) {
        fakeBus = bus->connect();
        ASSERT_NE(fakeBus, nullptr);
        fake = std::make_unique<fake::FakeBluez>(fakeBus);
        fake->addDevice({kPedal, "FS-1 BLE", true, refuses});
        // The fake gets ready through the main context, so the context has to be pumped here;
        // opening the page earlier could find no BlueZ yet.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return fake->ready(); }));
    }
    void openPage() {
        // Joins both directions: the app's calls go to the plugin, and the handlers the app sets
        // receive what the plugin sends, such as presses of the pedal.
        auto channels = std::make_shared<PlatformChannels>(
            [this](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
                registry.invokeMethod(channel, std::move(call), std::move(reply));
            },
            [this](const std::string& channel, engine::MethodHandler handler) {
                registry.setAppHandler(channel, std::move(handler));
            });
        // With the fake timers, time on the page moves only when a test advances it, so a snack
        // bar and its Undo don't run out during a slow step.
        start({timerSourceProvider.overrideWithValue(timers), platformChannelsProvider.overrideWithValue(channels)});
        openHubFromHome();
        tapRow("settings-pedal");
        ASSERT_EQ(router().location(), "/settings/pedal");
    }
    std::string tile() { return std::string("pedal-ble-") + kPedal; }
    // Empty while the tile isn't there, so a wait can ask before the pedal has been added.
    std::string subtitle() { return has(tile()) ? rowText(tile(), "tile_subtitle") : std::string(); }
    void tapAdd() {
        auto* button = settings_test::findNamed<Gtk::Button>(named<GroupedTile>("pedal-ble-add"), "tile");
        ASSERT_NE(button, nullptr);
        // The button may lie outside the visible part of the list, where a click would miss it.
        bringIntoView(*button);
        ASSERT_TRUE(test::clickAt(*button));
        settle();
    }
    void pressForget() {
        auto* forget = settings_test::findNamed<Gtk::Button>(named<GroupedTile>(tile()), "pedal_ble_forget");
        ASSERT_NE(forget, nullptr);
        bringIntoView(*forget);
        ASSERT_TRUE(test::clickAt(*forget));
        settle();
    }
    // Picks the pedal in the chooser once discovery shows it.
    void pickInChooser(const std::string& shot = "") {
        Gtk::ListBoxRow* row = nullptr;
        // Both window and row are looked up afresh each round, as the list fills while discovery
        // runs. A row is found only in an existing chooser, so the test on the row must come
        // before the chooser's get_mapped.
        ASSERT_TRUE(waitFor([&] {
            auto* chooser = chooserWindow();
            row = chooser ? settings_test::findNamed<Gtk::ListBoxRow>(*chooser, std::string("ble_choice_") + kPedal)
                          : nullptr;
            return row != nullptr && chooser->get_mapped();
        }));
        if (!shot.empty()) shootWindow(*chooserWindow(), shot);
        ASSERT_TRUE(test::clickAt(*row));
        settle();
    }
    void shootWindow(Gtk::Window& w, const std::string& name) {
        settle();
        // Forces a pending resize between two settles, so that the allocated size read for the
        // image below is the final one.
        gtk_container_check_resize(GTK_CONTAINER(w.gobj()));
        settle();
        // Without BRAMET_BINARY_DIR the pictures go to a folder under the current directory.
        const auto folder = std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR") : ".") /
                            "screenshots";
        std::filesystem::create_directories(folder);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w.get_allocated_width(),
                                                   w.get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(w.gobj()), cr->cobj());
        surface->write_to_png((folder / ("settings_" + name + ".png")).string());
    }
    void shootSection(const std::string& name) {
        settle();
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        settle();
        auto adjustment = named<FadedScrollView>("pedal_list").scrolled().get_vadjustment();
        // GTK limits the value to upper minus page size, so this scrolls to the bottom: with an
        // upper of 1200 and a page of 700 it ends at 500.
        adjustment->set_value(adjustment->get_upper());
        shoot(name);
    }

    std::unique_ptr<test::PrivateBus> bus;
    // A reference owned by the fixture and released in TearDown.
    GDBusConnection* fakeBus = nullptr;
    std::unique_ptr<fake::FakeBluez> fake;
    engine::PluginRegistry registry;
    std::shared_ptr<engine::PluginRegistrar> registrar;
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
};

TEST_F(BleMidiPedalPageTest, AddPlayForgetAndUndoThroughTheRealPlugin) {
    startBluez();
    openPage();
    ASSERT_TRUE(waitFor([&] { return has("pedal-ble-add"); })) << "the section shows with BlueZ";
    settings().updateThemeMode(AppThemeMode::light);
    settings().updateLocaleCode(std::string("en"));
    // Channel index 0, controller 64: the same controller the pedal sends below. The binding uses
    // the trigger's id as its key.
    const auto cc64 = MidiTrigger{MidiTriggerKind::controlChange, 0, 64}.id();
    settings().updatePedalBindings(PedalBindings::defaults().withKey(PedalAction::forward, cc64));
    settle();

    tapAdd();
    pickInChooser("pedal_ble_chooser_en_light");
    ASSERT_TRUE(waitFor([&] { return subtitle() == "Connected"; }));
    EXPECT_EQ(rowText(tile(), "tile_title"), "FS-1 BLE");
    shootSection("pedal_ble_fake_connected_narrow_light");

    // The pedal's controller lights the forward switch.
    ASSERT_TRUE(fake->sendControl(kPedal, 64, 127));
    ASSERT_TRUE(waitFor([&] { return named<PedalSwitch>("pedal_switch_forward").pressed(); }));

    // Forget, then Undo: back in its place, connected again.
    pressForget();
    ASSERT_TRUE(waitFor([&] { return snack() == "FS-1 BLE forgotten"; }));
    EXPECT_FALSE(has(tile()));
    // Undo waits until the link is really down, so that "Connected" afterwards can only come from
    // a new connection.
    ASSERT_TRUE(waitFor([&] { return !fake->connected(kPedal); }));
    pressNamed("snack_bar_action");
    ASSERT_TRUE(waitFor([&] { return subtitle() == "Connected"; }));
    EXPECT_TRUE(fake->notifying(kPedal));

    // Forgotten for good, then added again while it refuses.
    timers->advance(std::chrono::milliseconds(4000));
    pressForget();
    ASSERT_TRUE(waitFor([&] { return snack() == "FS-1 BLE forgotten"; }));
    timers->advance(std::chrono::milliseconds(4000));
    ASSERT_TRUE(waitFor([&] { return snack().empty() && !fake->connected(kPedal); }));
    // Set while the pedal is disconnected, so the next attempt to connect is the one refused.
    fake->setRefusesConnect(kPedal, true);
    settings().updateThemeMode(AppThemeMode::dark);
    settings().updateLocaleCode(std::string("it"));
    settle();
    tapAdd();
    pickInChooser("pedal_ble_chooser_it_dark");
    ASSERT_TRUE(waitFor([&] { return snack() == "FS-1 BLE non risponde. È acceso e vicino?"; }));
    // The refused pedal is still added: its tile stays and offers another try.
    EXPECT_EQ(subtitle(), "Non collegato: accendilo e tocca qui");
    wide();
    shootSection("pedal_ble_fake_refused_wide_dark_it");
}

TEST_F(BleMidiPedalPageTest, WithoutBluezThereIsNoSection) {
    openPage();
    // The section is missing before the answer about support too, so its absence means something
    // only after loading is done.
    ASSERT_TRUE(waitFor([&] { return scope().get(bleMidiPedalsProvider).loaded().done(); }));
    // Shows that the page itself was built, and that the missing button isn't just an empty page.
    EXPECT_TRUE(has("pedal-help"));
    EXPECT_FALSE(has("pedal-ble-add"));
}

}  // namespace
}  // namespace bramet

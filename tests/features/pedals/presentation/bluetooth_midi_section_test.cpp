// The Bluetooth MIDI section of the pedal page, reached from the first
// window, over a scripted platform channel: hidden without support; pedals
// with their statuses; add, an unreachable pedal, forget and Undo.

#include "features/pedals/presentation/widgets/bluetooth_midi_section.hpp"

#include <deque>
#include <set>

#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResponse;

// Drives the real settings page with only the timers and the platform channel replaced. The
// channel handler reads chosen, connects and holdConnect at the moment of each call, so a test can
// change them after the page is open and steer the next action.
class BluetoothMidiSectionTest : public settings_test::SettingsScreensTest {
protected:
    // The platform side: "isSupported" says `supported`; "choose" and
    // "connect" answer from the maps, or are held for the test to answer.
    void openPage(bool supported, const std::string& stored = "") {
        // Starts the app, waits until the pedals are loaded, then goes from the first window
        // through the settings hub to the pedal page. Loading comes first, so the page opens with
        // the section already decided.
        auto store = std::make_shared<test::MemoryPreferencesStore>();
        // An empty argument leaves the key unset, as on a device where no pedal was ever added.
        if (!stored.empty()) store->setString("pedal_ble_midi_devices", stored);
        auto channels = std::make_shared<PlatformChannels>(
            [this, supported](const std::string& channel, MethodCall call, MethodReply reply) {
                // Other channels are refused before anything is recorded, so calls holds Bluetooth
                // MIDI traffic only.
                if (channel != "app.bramet/midi_ble") return reply(MethodResponse::notImplemented());
                const std::string key =
                    call.arguments.is_null() ? call.method : call.method + " " + call.arguments.dump();
                calls.push_back(key);
                if (call.method == "isSupported") return reply(MethodResponse::success(supported));
                if (call.method == "choose") return reply(MethodResponse::success(chosen));
                if (call.method == "connect") {
                    // The reply is kept in order of arrival, which leaves the pedal connecting
                    // until the test answers.
                    if (holdConnect) {
                        held.push_back(std::move(reply));
                        return;
                    }
                    // A pedal can be reached exactly when its address is in connects; the others
                    // answer false, not an error.
                    return reply(MethodResponse::success(connects.count(call.arguments.get<std::string>()) > 0));
                }
                reply(MethodResponse::success());
            });
        start({timerSourceProvider.overrideWithValue(timers), platformChannelsProvider.overrideWithValue(channels)},
              store);
        // The root holds the pedals from start-up: asked before anything opens the page.
        ASSERT_TRUE(waitFor([&] { return !calls.empty(); }));
        EXPECT_EQ(calls.front(), "isSupported");
        ASSERT_TRUE(waitFor([&] { return pedals().loaded().done(); }));
        openHubFromHome();
        tapRow("settings-pedal");
        ASSERT_EQ(router().location(), "/settings/pedal");
    }
    BleMidiPedalsNotifier& pedals() { return scope().get(bleMidiPedalsProvider); }
    // True only if the section exists, is mapped on screen and has its add row, so a section that
    // was built but hidden does not pass.
    bool sectionShown() {
        auto* section = settings_test::findNamed<Gtk::Widget>(root(), "pedal_ble_section");
        return section && section->get_mapped() && has("pedal-ble-add");
    }
    std::string subtitle(const std::string& tile) { return rowText(tile, "tile_subtitle"); }
    std::string tileTitle(const std::string& tile) { return rowText(tile, "tile_title"); }
    // Works only for a pedal that is not connected: a connected one has no event box, and the
    // ASSERT fails.
    void tapTile(const std::string& key) {
        // A pedal's tile has a forget button at its end, so the row is an event box.
        auto& tile = named<GroupedTile>(key);
        auto* box = settings_test::findNamed<Gtk::EventBox>(tile, "tile");
        ASSERT_NE(box, nullptr) << key;
        bringIntoView(*box);
        ASSERT_TRUE(test::clickAt(*box)) << key;
        settle();
    }
    // The add row has no second button inside it, so the whole row is a button and not an event
    // box as for the pedals.
    void tapAdd() {
        named<GroupedTile>("pedal-ble-add");
        auto* button = settings_test::findNamed<Gtk::Button>(named<GroupedTile>("pedal-ble-add"), "tile");
        ASSERT_NE(button, nullptr);
        bringIntoView(*button);
        ASSERT_TRUE(test::clickAt(*button));
        settle();
    }
    void forget(const std::string& tile) {
        auto* button = settings_test::findNamed<Gtk::Button>(named<GroupedTile>(tile), "pedal_ble_forget");
        ASSERT_NE(button, nullptr);
        bringIntoView(*button);
        ASSERT_TRUE(test::clickAt(*button)) << tile;
        settle();
    }
    // The addresses whose row is on the page, in the order of the notifier's list; the order of
    // the widgets themselves is not checked.
    std::vector<std::string> tiles() {
        std::vector<std::string> out;
        for (const auto& e : pedals().state().get().pedals) {
            if (has("pedal-ble-" + e.pedal.address)) out.push_back(e.pedal.address);
        }
        return out;
    }
    // Scrolls the page to its end, where the section stands above the help, then shoots.
    void shootSection(const std::string& name) {
        settle();
        auto& list = named<FadedScrollView>("pedal_list");
        // Forces the pending layout now, because the height of the page, and with it the upper
        // value used below, is out of date until then.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        settle();
        auto adjustment = list.scrolled().get_vadjustment();
        // GTK limits the value to upper minus the page size, so this ends exactly at the bottom.
        adjustment->set_value(adjustment->get_upper());
        shoot(name);
    }
    // Switches language and theme while the page is open, so the texts checked afterwards show
    // that the rows are updated in place.
    void look(const char* locale, AppThemeMode mode) {
        settings().updateLocaleCode(std::string(locale));
        settings().updateThemeMode(mode);
        settle();
    }

    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::vector<std::string> calls;
    // Null until a test sets it, which the app takes as a cancelled chooser.
    nlohmann::json chosen;
    std::set<std::string> connects;
    bool holdConnect = false;
    std::deque<MethodReply> held;
};

// A pedal is stored, yet neither its row nor the section appears, and no call follows the question
// about support. The help row shows that the page itself did open.
TEST_F(BluetoothMidiSectionTest, WithoutSupportTheSectionIsAbsent) {
    openPage(false, R"([{"address":"A","name":"FS-1"}])");
    EXPECT_TRUE(has("pedal-help"));
    EXPECT_FALSE(sectionShown());
    EXPECT_FALSE(has("pedal-ble-A"));
    EXPECT_EQ(calls, std::vector<std::string>{"isSupported"});
}

// Follows two pedals from connecting to their results, then taps the one that failed and checks
// its texts in other languages and themes.
TEST_F(BluetoothMidiSectionTest, RememberedPedalsShowTheirStatusAndANotConnectedOneIsTriedAgain) {
    connects = {"A"};
    holdConnect = true;
    openPage(true, R"([{"address":"A","name":"FS-1"},{"address":"B","name":""}])");
    look("en", AppThemeMode::light);
    ASSERT_TRUE(sectionShown());
    EXPECT_EQ(tileTitle("pedal-ble-A"), "FS-1");
    EXPECT_EQ(tileTitle("pedal-ble-B"), "MIDI pedal");
    EXPECT_EQ(subtitle("pedal-ble-A"), "Connecting…");
    shootSection("pedal_ble_connecting_narrow_light");
    // Both connections must be waiting before they are answered by index.
    ASSERT_EQ(held.size(), 2u);
    // Connections are asked for in list order, so held[0] belongs to A and held[1] to B.
    held[0](MethodResponse::success(true));
    held[1](MethodResponse::success(false));
    held.clear();
    settle();
    EXPECT_EQ(subtitle("pedal-ble-A"), "Connected");
    EXPECT_EQ(subtitle("pedal-ble-B"), "Not connected: switch it on and tap here");
    EXPECT_EQ(tileTitle("pedal-ble-add"), "Connect a Bluetooth MIDI pedal");
    auto* forgetA = settings_test::findNamed<Gtk::Button>(named<GroupedTile>("pedal-ble-A"), "pedal_ble_forget");
    ASSERT_NE(forgetA, nullptr);
    EXPECT_EQ(forgetA->get_tooltip_text(), "Forget FS-1");
    shootSection("pedal_ble_statuses_narrow_light");

    // Only the pedal not connected takes a tap, and it tries again.
    EXPECT_EQ(settings_test::findNamed<Gtk::EventBox>(named<GroupedTile>("pedal-ble-A"), "tile"), nullptr);
    // holdConnect is still on, so the attempt started by the tap stays open and B keeps showing
    // its connecting text through all the looks below.
    calls.clear();
    tapTile("pedal-ble-B");
    EXPECT_EQ(calls, std::vector<std::string>{R"(connect "B")"});
    EXPECT_EQ(subtitle("pedal-ble-B"), "Connecting…");

    struct Look {
        const char* locale;
        AppThemeMode mode;
        bool wide;
        const char* connecting;
        const char* add;
        const char* shot;
    };
    const Look looks[] = {
        {"es", AppThemeMode::dark, false, "Conectando…", "Conectar un pedal Bluetooth MIDI", "pedal_ble_es_narrow_dark"},
        {"it", AppThemeMode::light, true, "Collegamento…", "Collega un pedale Bluetooth MIDI", "pedal_ble_it_wide_light"},
        {"en", AppThemeMode::dark, true, "Connecting…", "Connect a Bluetooth MIDI pedal", "pedal_ble_en_wide_dark"},
    };
    for (const auto& l : looks) {
        look(l.locale, l.mode);
        // Nothing makes the window narrow again, so the narrow look has to come first in the
        // table.
        if (l.wide) wide();
        EXPECT_EQ(subtitle("pedal-ble-B"), l.connecting) << l.locale;
        EXPECT_EQ(tileTitle("pedal-ble-add"), l.add) << l.locale;
        shootSection(l.shot);
    }
    look("it", AppThemeMode::light);
    EXPECT_EQ(subtitle("pedal-ble-A"), "Collegato");
    EXPECT_EQ(tileTitle("pedal-ble-B"), "Pedale MIDI");
}

// Adds C, which connects and shows no message, then D, which does not answer but still gets a row,
// along with a message that names it.
TEST_F(BluetoothMidiSectionTest, AddingAPedalThatConnectsAndOneThatDoesNotAnswer) {
    connects = {"C"};
    openPage(true);
    look("en", AppThemeMode::light);
    ASSERT_TRUE(sectionShown());
    // The angle brackets would change or break the title if the label read the name as markup.
    chosen = {{"address", "C"}, {"name", "Stomp <b>2</b>"}};
    tapAdd();
    ASSERT_TRUE(waitFor([&] { return has("pedal-ble-C") && subtitle("pedal-ble-C") == "Connected"; }));
    EXPECT_EQ(tileTitle("pedal-ble-C"), "Stomp <b>2</b>") << "a name from the radio is plain text";
    EXPECT_EQ(snack(), "");
    // Adding a new pedal ends with choose, observe and connect, so the choice is third from the
    // end. It carries the language the app is set to at that moment.
    EXPECT_EQ(calls.at(calls.size() - 3), R"(choose {"language":"en"})");

    look("es", AppThemeMode::light);
    chosen = {{"address", "D"}, {"name", "Pedalera"}};
    tapAdd();
    ASSERT_TRUE(waitFor([&] { return snack() != ""; }));
    EXPECT_EQ(snack(), "Pedalera no responde. ¿Está encendido y cerca?");
    EXPECT_EQ(subtitle("pedal-ble-D"), "No conectado: enciéndelo y toca aquí");
    EXPECT_EQ(calls.at(calls.size() - 3), R"(choose {"language":"es"})");
    shootSection("pedal_ble_es_unreachable");
    // Lets the message about D run out, so the empty check below speaks only for the cancelled
    // choice.
    timers->advance(std::chrono::milliseconds(4000));
    settle();

    // Cancelling the chooser shows nothing.
    chosen = nullptr;
    tapAdd();
    EXPECT_EQ(snack(), "");
    // Cancelling adds no row, and D stays in the list although it never connected.
    EXPECT_EQ(tiles(), (std::vector<std::string>{"C", "D"}));
}

// The middle pedal is the one forgotten, so a restore that merely added it at either end would
// show up in the order.
TEST_F(BluetoothMidiSectionTest, ForgetAndUndoPutThePedalBackInPlace) {
    connects = {"A", "B", "C"};
    openPage(true, R"([{"address":"A","name":"One"},{"address":"B","name":"Two"},{"address":"C","name":"Three"}])");
    look("en", AppThemeMode::light);
    ASSERT_TRUE(waitFor([&] { return subtitle("pedal-ble-B") == "Connected"; }));
    forget("pedal-ble-B");
    ASSERT_TRUE(waitFor([&] { return snack() != ""; }));
    EXPECT_EQ(snack(), "Two forgotten");
    EXPECT_FALSE(has("pedal-ble-B"));
    EXPECT_EQ(tiles(), (std::vector<std::string>{"A", "C"}));
    // The action of the message is Undo; it must be pressed while the message is still showing,
    // and the clock is not moved here.
    pressNamed("snack_bar_action");
    ASSERT_TRUE(waitFor([&] { return has("pedal-ble-B") && subtitle("pedal-ble-B") == "Connected"; }));
    EXPECT_EQ(tiles(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(pedals().state().get().pedals[1].pedal.name, "Two");
    // And remembered so in the preferences.
    ASSERT_TRUE(waitFor([&] {
        // Polled because the write lands after the page has changed. The text must equal the one
        // the test began with, in order and names.
        return preferences->getString("pedal_ble_midi_devices").value_or("") ==
               R"([{"address":"A","name":"One"},{"address":"B","name":"Two"},{"address":"C","name":"Three"}])";
    }));
}

}  // namespace
}  // namespace bramet

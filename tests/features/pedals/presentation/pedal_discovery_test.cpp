// From the first window: an unbound key on the library asks whether it is a
// pedal, and Set up opens the pedal page on that key.

#include "features/pedals/presentation/pedal_discovery.hpp"

#include <gdk/gdkkeysyms.h>

#include "core/platform/platform_channels.hpp"
#include "features/pedals/presentation/providers/pedal_prompt_store.hpp"
#include "features/pedals/presentation/views/settings_pedal_view.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

class PedalDiscoveryTest : public settings_test::SettingsScreensTest {
protected:
    void begin() { start({timerSourceProvider.overrideWithValue(timers)}); }
    void key(guint keyval) {
        test::focusWindowOf(*window);
        test::pressKey(keyval);
        settle();
    }
    void midi(std::vector<int> bytes, const std::string& device) {
        nlohmann::json data = nlohmann::json::array();
        for (int b : bytes) data.push_back(b);
        ASSERT_TRUE(scope().get(platformChannelsProvider)
                        .deliverIncoming("app.bramet/midi", {"onMidi", {{"data", data}, {"device", device}}}));
        settle();
    }
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
};

TEST_F(PedalDiscoveryTest, AnUnboundKeyOnTheLibraryLeadsToThePedalPage) {
    begin();
    ASSERT_EQ(router().location(), "/");
    for (guint quiet : {GDK_KEY_Page_Down, GDK_KEY_Shift_L, GDK_KEY_Tab, GDK_KEY_AudioRaiseVolume}) {
        key(quiet);
        EXPECT_EQ(snack(), "") << gdk_keyval_name(quiet);
    }
    key(GDK_KEY_b);
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "You pressed B. Is it a pedal?");
    shoot("pedal_discovery_prompt");
    pressNamed("snack_bar_action");
    ASSERT_EQ(router().location(), "/settings/pedal");
    auto& page = named<SettingsPedalView>("settings_pedal_view");
    EXPECT_EQ(page.shownKey(), std::optional<std::int64_t>(0x62));
    shoot("pedal_discovery_set_up");
    ASSERT_TRUE(waitFor([&] { return preferences->getBool("pedal_discovery_done").value_or(false); }));

    // Asked once per run for keys that come without a device.
    router().back();
    settle();
    key(GDK_KEY_c);
    settle();
    EXPECT_EQ(snack(), "");
}

TEST_F(PedalDiscoveryTest, LetGoThreeTimesItNeverAsksAgainAndMidiDevicesCountApart) {
    begin();
    preferences->setInt("pedal_discovery_ignored", 2);
    key(GDK_KEY_x);
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    timers->advance(milliseconds(8000));
    settle();
    EXPECT_EQ(snack(), "") << timers->pending();
    ASSERT_TRUE(waitFor([&] { return preferences->getInt("pedal_discovery_ignored") == 3; }));
    bool show = true;
    auto task = PedalPromptStore(preferences).shouldShow("pedal_discovery");
    ASSERT_TRUE(waitFor([&] { return task.done(); }));
    show = task.result();
    EXPECT_FALSE(show);

    // A MIDI pedal is a device of its own, with its own counters.
    midi({0x90, 60, 100}, "FS-1");
    ASSERT_TRUE(waitFor([&] { return snack() == "You pressed MIDI note 60 on FS-1. Is it a pedal?"; }));
    scope().get(snackBarHostProvider).swipeCurrent();
    ASSERT_TRUE(waitFor([&] { return preferences->getInt("pedal_discovery_midi:FS-1_ignored") == 1; }));
    // While a prompt shows, or for a bound note, nothing more is asked.
    settings().updatePedalBindings(PedalBindings::defaults().withKey(PedalAction::back,
                                                                     MidiTrigger{MidiTriggerKind::note, 1, 60}.id()));
    midi({0x91, 60, 100}, "FS-2");
    EXPECT_EQ(snack(), "");
}

// Keys of the computer's own keyboard, or typed by a program through the X
// server's test keyboard, are no pedal: nothing is asked. A pedal that
// types, in the same run, is asked about.
TEST_F(PedalDiscoveryTest, KeysOfTheMainKeyboardAreNeverAskedAbout) {
    nlohmann::json device = {{"id", "gdk:Virtual core XTEST keyboard"},
                             {"name", "Virtual core XTEST keyboard"},
                             {"main", true}};
    auto channels = std::make_shared<PlatformChannels>(
        [&device](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
            if (channel == "app.bramet/keyboard" && call.method == "lastKeyDevice") {
                reply(engine::MethodResponse::success(device));
                return;
            }
            reply(engine::MethodResponse::notImplemented());
        });
    start({timerSourceProvider.overrideWithValue(timers), platformChannelsProvider.overrideWithValue(channels)});
    key(GDK_KEY_b);
    for (int i = 0; i < 20; ++i) settle();
    EXPECT_EQ(snack(), "");
    device = {{"id", "gdk:1a86:e026"}, {"name", "PageFlip Firefly"}};
    key(GDK_KEY_c);
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack(), "You pressed C on PageFlip Firefly. Is it a pedal?");
}

TEST(PedalPromptStore, KeysShowAndCounters) {
    EXPECT_EQ(PedalPromptStore::key("pedal_discovery", std::nullopt), "pedal_discovery");
    EXPECT_EQ(PedalPromptStore::key("pedal_discovery", "midi:X"), "pedal_discovery_midi:X");
    EXPECT_EQ(PedalPromptStore::key("pedal_hidden_keyboard", std::nullopt), "pedal_hidden_keyboard");
}

}  // namespace
}  // namespace bramet

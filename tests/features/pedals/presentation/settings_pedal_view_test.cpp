// The pedal page as a person reaches it: Settings, Pedals; then keys and
// MIDI notes pressed on it, learnt, moved, removed and restored with Undo.

#include "features/pedals/presentation/views/settings_pedal_view.hpp"

#include <gdk/gdkkeysyms.h>

#include "core/platform/platform_channels.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "features/pedals/domain/midi_trigger.hpp"
#include "features/pedals/presentation/widgets/pedal_key_cap.hpp"
#include "features/pedals/presentation/widgets/pedal_preview.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

using namespace pedal_keys;
using Keys = PedalBindings::KeyList;
using std::chrono::milliseconds;

// Runs the page inside the app's own navigation. Presses go in through key() and midi(), and
// results are read back from the page's widgets, the top sheet or the stored bindings, so a test
// can tell what is shown from what is saved.
class PedalPageTest : public settings_test::SettingsScreensTest {
protected:
    void openPage() {
        // The fake timer source goes in as the app starts, so the light and the learn hint run on
        // time that the test moves with timers->advance.
        start({timerSourceProvider.overrideWithValue(timers)});
        openHubFromHome();
        tapRow("settings-pedal");
        ASSERT_EQ(router().location(), "/settings/pedal");
        ASSERT_TRUE(has("settings_pedal_view"));
    }
    SettingsPedalView& page() { return named<SettingsPedalView>("settings_pedal_view"); }
    // The window takes the focus first so that the press lands in it, and settle() lets the result
    // show before the caller looks.
    void key(guint keyval) {
        test::focusWindowOf(*window);
        test::pressKey(keyval);
        settle();
    }
    // Sends a message the way the platform side would: the bytes become a JSON array of numbers
    // beside the device name, under the method onMidi. The delivery itself is asserted, so a note
    // that finds no listener fails here and not later as a missing caption.
    void midi(std::vector<int> bytes, std::string device = "FS-1") {
        nlohmann::json data = nlohmann::json::array();
        for (int b : bytes) data.push_back(b);
        ASSERT_TRUE(scope().get(platformChannelsProvider)
                        .deliverIncoming("app.bramet/midi", {"onMidi", {{"data", data}, {"device", device}}}));
        settle();
    }
    // Returned by value, so a result kept in a variable still holds the old keys after the
    // settings change. The restore test relies on this.
    PedalBindings bindings() { return settings().state().get().value()->pedalBindings; }
    // Looks in the topmost sheet alone. While the learn sheet lies over the action sheet, asking
    // for "pedal_action_sheet" gives false, and with no sheet open the answer is false too.
    bool sheetOpen(const char* name) {
        auto* top = scope().get(sheetHostProvider).topSheet();
        return top && settings_test::findNamed<Gtk::Widget>(*top, name);
    }
    // Settles before asking for the top sheet, since an earlier press may still be opening or
    // closing one. It throws when nothing matches because a reference has no empty value; the test
    // then fails with the name that was looked for.
    template <typename T = Gtk::Widget>
    T& inSheet(const std::string& name) {
        settle();
        auto* top = scope().get(sheetHostProvider).topSheet();
        T* found = top ? settings_test::findNamed<T>(*top, name) : nullptr;
        if (!found) throw std::runtime_error("no widget in the sheet: " + name);
        return *found;
    }
    // A button of the open sheet, pressed with a real click at its place.
    void pressInSheet(const std::string& name) {
        auto& button = inSheet<Gtk::Button>(name);
        // The click is made at the button's place on screen, so a button scrolled out of sight has
        // to be brought in first.
        bringIntoView(button);
        ASSERT_TRUE(test::clickAt(button)) << name;
        settle();
    }
    // Walks the tile's widget tree depth first and returns the labels of the key caps found in it,
    // or an empty list if there are none. A second set of caps in the same tile would replace the
    // first, as the result is assigned and not appended.
    std::vector<std::string> capsOf(const std::string& tile) {
        std::vector<std::string> out;
        // A std::function and not auto, because the lambda calls itself by name.
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* caps = dynamic_cast<PedalKeyCaps*>(&w)) out = caps->labels();
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        walk(named<GroupedTile>(tile));
        return out;
    }
    std::string caption() { return page().preview()->announcement(); }
    void learnWithKey(const char* tile, guint keyval) {
        tapRow(tile);
        pressInSheet("pedal_add_key");
        settle();
        ASSERT_TRUE(sheetOpen("pedal_learn_sheet"));
        key(keyval);
        ASSERT_TRUE(waitFor([&] { return !sheetOpen("pedal_learn_sheet"); }));
    }
    // Sends Escape to the sheet host until it reports no open sheet, then waits for the open count
    // to reach zero, so that the next press meets an uncovered page.
    void closeSheets() {
        while (scope().get(sheetHostProvider).hasOpenSheet()) {
            scope().get(sheetHostProvider).handleEscape();
            settle();
            if (!waitFor([&] { return true; })) break;
        }
        waitFor([&] { return scope().get(sheetHostProvider).openCount() == 0; });
    }

    // Created with the fixture, before openPage() hands it to the app, so both sides hold the same
    // clock.
    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
};

TEST_F(PedalPageTest, PressesOnThePageLightTheirActionAndNameTheKey) {
    openPage();
    auto* placeholder = settings_test::findNamed<Gtk::Widget>(root(), "placeholder_page");
    EXPECT_FALSE(placeholder && placeholder->get_mapped()) << "the page, not its stand-in";
    EXPECT_EQ(title(), "Pedals and controllers");
    EXPECT_EQ(caption(), "Press the pedal to try it");
    EXPECT_EQ(capsOf("pedal-action-forward"), (std::vector<std::string>{"Page Down", "Down arrow", "Right arrow"}));
    EXPECT_EQ(rowText("pedal-action-nextSong", "pedal_keys_none"), "No key");
    EXPECT_FALSE(has("pedal-reset")) << "the defaults need no restoring";
    shoot("pedal_narrow_light");

    struct Case {
        guint keyval;
        const char* caption;
        std::optional<PedalAction> lit;
    };
    // The cases run in this order on one page with the clock standing still. Up arrow lights Back,
    // and Volume up right after it must leave nothing lit, so a new press clears the old light
    // without waiting for its time to run out.
    const Case cases[] = {
        {GDK_KEY_b, "B does nothing. Add it to an action.", std::nullopt},
        {GDK_KEY_Page_Down, "You pressed Page Down: “Forward”", PedalAction::forward},
        {GDK_KEY_Up, "You pressed Up arrow: “Back”", PedalAction::back},
        {GDK_KEY_AudioRaiseVolume, "Volume up does nothing. Add it to an action.", std::nullopt},
    };
    for (const auto& c : cases) {
        key(c.keyval);
        EXPECT_EQ(caption(), c.caption);
        EXPECT_EQ(page().litAction(), c.lit) << c.caption;
    }
    // Pressed again because the last case left no action lit.
    key(GDK_KEY_Page_Down);
    EXPECT_TRUE(named<PedalSwitch>("pedal_switch_forward").pressed());
    shoot("pedal_forward_lit");
    // The light lasts exactly 700 ms: still on after 699, out after one more.
    timers->advance(milliseconds(699));
    EXPECT_TRUE(named<PedalSwitch>("pedal_switch_forward").pressed());
    timers->advance(milliseconds(1));
    settle();
    EXPECT_FALSE(named<PedalSwitch>("pedal_switch_forward").pressed());
    EXPECT_EQ(caption(), "You pressed Page Down: “Forward”") << "the caption stays";

    // A MIDI note from outside lights nothing until bound; its name is read from the bytes.
    midi({0x90, 60, 100});
    // 0x90 is a note-on for channel 0, 60 is the note and 100 the velocity. The expected id is
    // built from the kind, the channel and the note, so how hard the note was struck plays no part
    // in it.
    EXPECT_EQ(page().shownKey(), (MidiTrigger{MidiTriggerKind::note, 0, 60}.id()));
    EXPECT_EQ(caption(), "MIDI note 60 does nothing. Add it to an action.");

    // Escape is the page's back, as everywhere.
    key(GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings"; }));
}

TEST_F(PedalPageTest, LearningMovingRemovingAndRestoringKeysWithUndo) {
    openPage();
    // Add B to Forward; Escape first is refused with its sentence.
    tapRow("pedal-action-forward");
    ASSERT_TRUE(sheetOpen("pedal_action_sheet"));
    shoot("pedal_action_sheet");
    pressInSheet("pedal_add_key");
    settle();
    ASSERT_TRUE(sheetOpen("pedal_learn_sheet"));
    // The hint is in the sheet from the start but hidden, so its visibility is checked and not its
    // presence.
    EXPECT_FALSE(inSheet("pedal_learn_hint").get_visible());
    timers->advance(milliseconds(6000));
    settle();
    EXPECT_TRUE(inSheet("pedal_learn_hint").get_visible()) << "6 s without a press";
    key(GDK_KEY_Escape);
    ASSERT_TRUE(sheetOpen("pedal_learn_sheet")) << "Escape is not learnt and leaves the sheet open";
    EXPECT_EQ(inSheet<Gtk::Label>("pedal_learn_refused").get_text(), "Escape closes the screen: pick another key.");
    shoot("pedal_learn_refused");
    key(GDK_KEY_Shift_L);
    key(GDK_KEY_Tab);
    ASSERT_TRUE(sheetOpen("pedal_learn_sheet")) << "modifiers and Tab are never pedal keys";
    key(GDK_KEY_b);
    // Learning a key closes the learn sheet and leaves the action sheet on top again, ready for
    // the next "pedal_add_key".
    ASSERT_TRUE(waitFor([&] { return sheetOpen("pedal_action_sheet"); }));
    // A learnt key goes to the end of the list. 0x62 is the key value of b, the same as its
    // character code.
    EXPECT_EQ(bindings().keysFor(PedalAction::forward), (Keys{pageDown, arrowDown, arrowRight, 0x62}));
    EXPECT_FALSE(has("pedal_undo_notice")) << "nothing moved";

    // Up arrow comes from Back: the notice names Back, Undo puts it back there.
    pressInSheet("pedal_add_key");
    settle();
    key(GDK_KEY_Up);
    ASSERT_TRUE(waitFor([&] { return has("pedal_undo_notice"); }));
    EXPECT_EQ(inSheet<Gtk::Label>("pedal_undo_text").get_text(), "Up arrow was on “Back”: now it's here");
    // Taking the middle one of Back's three keys leaves the other two in their order.
    EXPECT_EQ(bindings().keysFor(PedalAction::back), (Keys{pageUp, arrowLeft}));
    shoot("pedal_moved_notice");
    pressInSheet("pedal_undo");
    settle();
    // Undo puts Up arrow back between Page Up and Left arrow, not at the end. Forward keeps B,
    // which was learnt before the move, so one Undo takes back one change.
    EXPECT_EQ(bindings().keysFor(PedalAction::back), (Keys{pageUp, arrowUp, arrowLeft}));
    EXPECT_EQ(bindings().keysFor(PedalAction::forward), (Keys{pageDown, arrowDown, arrowRight, 0x62}));
    EXPECT_FALSE(has("pedal_undo_notice"));

    // Remove B, then Undo.
    pressInSheet("pedal_remove_98");
    settle();
    EXPECT_EQ(inSheet<Gtk::Label>("pedal_undo_text").get_text(), "B removed");
    EXPECT_EQ(bindings().keysFor(PedalAction::forward), (Keys{pageDown, arrowDown, arrowRight}));
    pressInSheet("pedal_undo");
    settle();
    EXPECT_EQ(bindings().keysFor(PedalAction::forward), (Keys{pageDown, arrowDown, arrowRight, 0x62}));
    closeSheets();
    EXPECT_EQ(capsOf("pedal-action-forward"),
              (std::vector<std::string>{"Page Down", "Down arrow", "Right arrow", "B"}));

    // A MIDI note learnt for Back lights the back switch when it comes again.
    tapRow("pedal-action-back");
    pressInSheet("pedal_add_key");
    settle();
    midi({0x90, 60, 100});
    ASSERT_TRUE(waitFor([&] { return !sheetOpen("pedal_learn_sheet"); }));
    const auto note = MidiTrigger{MidiTriggerKind::note, 0, 60}.id();
    // The last back() is the vector's last element, not the action: the note was appended after
    // the keys Back already had.
    EXPECT_EQ(bindings().keysFor(PedalAction::back).back(), note);
    // The page has to be uncovered before the note comes again, as a sheet over it keeps presses
    // from showing.
    closeSheets();
    midi({0x90, 60, 100});
    EXPECT_TRUE(named<PedalSwitch>("pedal_switch_back").pressed());
    EXPECT_EQ(caption(), "You pressed MIDI note 60: “Back”");
    timers->advance(milliseconds(700));
    settle();
    EXPECT_FALSE(named<PedalSwitch>("pedal_switch_back").pressed());

    // Restore the defaults, then Undo from the bar.
    ASSERT_TRUE(has("pedal-reset"));
    shoot("pedal_changed");
    // Holds two changes at this point, B on Forward and the note on Back. One Undo from the bar
    // has to bring both back together.
    const PedalBindings before = bindings();
    tapRow("pedal-reset");
    EXPECT_TRUE(bindings().isDefault());
    EXPECT_EQ(snack(), "Default keys restored");
    EXPECT_FALSE(has("pedal-reset"));
    // This Undo sits in the snack bar of the page, not in a sheet, so pressInSheet() would not
    // find it.
    pressNamed("snack_bar_action");
    settle();
    EXPECT_EQ(bindings(), before);
    EXPECT_TRUE(has("pedal-reset"));
}

TEST_F(PedalPageTest, KeysPassOnWhileASheetIsOpenAndTheHelpSheetOpens) {
    openPage();
    tapRow("pedal-help");
    ASSERT_TRUE(sheetOpen("pedal_help_sheet"));
    shoot("pedal_help_sheet");
    key(GDK_KEY_Page_Down);
    EXPECT_EQ(page().shownKey(), std::nullopt) << "a sheet over the page silences it";
    closeSheets();
    // The same key that was ignored a moment ago now shows, which proves that the sheet held it
    // back and not the key itself.
    key(GDK_KEY_Page_Down);
    EXPECT_EQ(page().shownKey(), pageDown);
}

TEST_F(PedalPageTest, ThreeLanguagesLightAndDarkNarrowAndWide) {
    openPage();
    // B is bound straight through the settings, so the loop below has a key that lights an action
    // in each look.
    settings().updatePedalBindings(PedalBindings::defaults().withKey(PedalAction::nextSong, 0x62));
    struct Look {
        const char* locale;
        AppThemeMode mode;
        bool wide;
        const char* title;
        const char* shot;
    };
    // The order matters. The loop calls wide() but has no step back to narrow, so the wide looks
    // come last, and the checks after the loop expect Italian, so the last look is an Italian one.
    const Look looks[] = {
        {"es", AppThemeMode::light, false, "Pedales y controladores", "pedal_es_narrow_light"},
        {"it", AppThemeMode::dark, false, "Pedali e controller", "pedal_it_narrow_dark"},
        {"en", AppThemeMode::dark, true, "Pedals and controllers", "pedal_en_wide_dark"},
        {"it", AppThemeMode::light, true, "Pedali e controller", "pedal_it_wide_light"},
    };
    for (const auto& look : looks) {
        settings().updateLocaleCode(std::string(look.locale));
        settings().updateThemeMode(look.mode);
        if (look.wide) wide();
        settle();
        key(GDK_KEY_b);
        EXPECT_EQ(title(), look.title);
        shoot(look.shot);
    }
    EXPECT_EQ(caption(), "Hai premuto B: «Brano successivo»");
    tapRow("pedal-action-nextSong");
    shoot("pedal_it_action_sheet_wide");
    pressInSheet("pedal_add_key");
    settle();
    // Escape is refused here as in English; what is checked is that the sentence follows the
    // language.
    key(GDK_KEY_Escape);
    EXPECT_EQ(inSheet<Gtk::Label>("pedal_learn_refused").get_text(),
              "Escape chiude la schermata: scegli un altro tasto.");
    shoot("pedal_it_learn_refused_wide");
}

}  // namespace
}  // namespace bramet

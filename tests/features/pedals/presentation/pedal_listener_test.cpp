// Pedal keys: bound keys give their actions, an unbound Space toggles
// autoscroll, everything else is left alone, and a bouncing pedal counts once.
// The key events are made here: what is tested is how they are read.

#include "features/pedals/presentation/pedal_listener.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "core/platform/platform_channels.hpp"
#include "core/router/keys.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

// The listener asks for its inputs through lambdas that read these fields at each call, so a test
// can change `enabled`, `bindings` or `now` after construction. They hold `this`, so a Fixture
// must not be moved. `listener` is declared last and is therefore destroyed first, while `keys`
// still exists.
struct Fixture {
    WindowKeys keys;
    bool enabled = true;
    bool inFront = true;
    PedalBindings bindings = PedalBindings::defaults();
    milliseconds now{1000};
    std::vector<PedalAction> actions;
    std::unique_ptr<PedalListener> listener;

    Fixture() {
        listener = std::make_unique<PedalListener>(
            keys, PedalListener::Inputs{.enabled = [this] { return enabled; },
                                        .bindings = [this] { return bindings; },
                                        .onAction = [this](PedalAction a) { actions.push_back(a); },
                                        .now = [this] { return now; },
                                        .inFront = [this] { return inFront; }});
    }
    // Moves the clock 300 ms before each key, beyond the bounce window, so presses in a row all
    // count. Tests of the window itself call onKey() directly.
    bool press(guint keyval, guint state = 0) {
        now += milliseconds(300);
        return listener->onKey(keyval, state);
    }
};

TEST(PedalListener, KeysByDefault) {
    const struct {
        guint keyval;
        std::optional<PedalAction> action;
    } cases[] = {
        {GDK_KEY_Page_Down, PedalAction::forward}, {GDK_KEY_Down, PedalAction::forward},
        {GDK_KEY_Right, PedalAction::forward},     {GDK_KEY_Page_Up, PedalAction::back},
        {GDK_KEY_Up, PedalAction::back},           {GDK_KEY_Left, PedalAction::back},
        {GDK_KEY_space, PedalAction::toggleAutoscroll}, {GDK_KEY_Tab, std::nullopt},
        {GDK_KEY_Escape, std::nullopt},            {GDK_KEY_a, std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The return value says whether the key was taken. Untaken keys, such as Tab and Escape,
        // stay available to the rest of the window.
        EXPECT_EQ(f.press(c.keyval), c.action.has_value()) << gdk_keyval_name(c.keyval);
        if (c.action) {
            ASSERT_EQ(f.actions.size(), 1u);
            EXPECT_EQ(f.actions[0], *c.action);
        }
    }
}

TEST(PedalListener, StoredBindingsWinAndBoundSpaceIsNoToggle) {
    Fixture f;
    PedalBindings::KeyList none;
    // The lists go by action: the first is forward, the second back. Space is bound to back here,
    // so it gives back and no longer toggles autoscroll.
    f.bindings = PedalBindings({PedalBindings::KeyList{'b'}, PedalBindings::KeyList{0x20}, none, none, none});
    // Shift+B arrives as an upper-case keyval but has the id of 'b', and Shift alone doesn't make
    // it a shortcut.
    EXPECT_TRUE(f.press(GDK_KEY_B, GDK_SHIFT_MASK));
    EXPECT_TRUE(f.press(GDK_KEY_space));
    EXPECT_FALSE(f.press(GDK_KEY_Page_Down));  // no longer bound
    EXPECT_EQ(f.actions, (std::vector<PedalAction>{PedalAction::forward, PedalAction::back}));
}

// Closes one gate at a time with the others open, so each refusal has a single cause.
TEST(PedalListener, OffWhileDisabledTypingOrWithShortcuts) {
    Fixture f;
    f.enabled = false;
    EXPECT_FALSE(f.press(GDK_KEY_Page_Down));
    f.enabled = true;
    f.inFront = false;
    EXPECT_FALSE(f.press(GDK_KEY_Page_Down));
    f.inFront = true;
    EXPECT_FALSE(f.press(GDK_KEY_Page_Down, GDK_CONTROL_MASK));
    EXPECT_TRUE(f.actions.empty());
}

// Fires at 1000, drops the key at 1150 and fires again at 1210. That last press is 210 ms after
// the first but only 60 after the dropped one, so the window runs from the last press that fired;
// a dropped one doesn't extend it. The dropped key is still taken, or it would reach the window as
// an ordinary key.
TEST(PedalListener, ABouncingPedalCountsOnce) {
    Fixture f;
    EXPECT_TRUE(f.listener->onKey(GDK_KEY_Page_Down, 0));
    f.now += milliseconds(150);
    EXPECT_TRUE(f.listener->onKey(GDK_KEY_Page_Down, 0));  // taken, but dropped
    f.now += milliseconds(60);
    EXPECT_TRUE(f.listener->onKey(GDK_KEY_Page_Down, 0));
    EXPECT_EQ(f.actions.size(), 2u);
}

TEST(PedalListener, ReachesTheWindowKeys) {
    Fixture f;
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = GDK_KEY_Page_Down;
    // Goes in through WindowKeys, which shows that the listener registers itself when built.
    // Destroying it must undo that: Page Up is bound by default, yet nobody takes it afterwards.
    EXPECT_TRUE(f.keys.press(event));
    EXPECT_EQ(f.actions.size(), 1u);
    f.listener.reset();
    event.keyval = GDK_KEY_Page_Up;
    EXPECT_FALSE(f.keys.press(event));
}

// What the window's keyboard sees of one key: its down, auto-repeats and
// up, with whether each was taken.
struct Stroke {
    const char* name;
    guint keyval;
    bool enabledAtDown;
    bool enabledAfter;  // for the repeats and the release
    bool taken;         // each of down, repeats and up
    std::size_t fired;
};

// The key-down decides for the whole stroke. If it was taken, repeats and release are taken too,
// even once the listener is off; if not, they pass through, even once it is on. Otherwise the
// window could get a release without its key-down, or the reverse.
TEST(PedalListener, AHeldKeyFiresOnceAndItsRepeatsAndReleaseGoWithIt) {
    const Stroke cases[] = {
        {"bound key", GDK_KEY_Page_Down, true, true, true, 1},
        {"unbound Space", GDK_KEY_space, true, true, true, 1},
        {"listener off since the key-down", GDK_KEY_Page_Down, true, false, true, 1},
        {"unbound key", GDK_KEY_a, true, true, false, 0},
        {"key-down while off", GDK_KEY_Page_Down, false, true, false, 0},
    };
    for (const Stroke& c : cases) {
        Fixture f;
        GdkEventKey event{};
        event.type = GDK_KEY_PRESS;
        event.keyval = c.keyval;
        event.hardware_keycode = 117;
        f.enabled = c.enabledAtDown;
        EXPECT_EQ(f.keys.press(event), c.taken) << c.name;
        f.enabled = c.enabledAfter;
        // Sending the same press again with no release between is what makes it a repeat for
        // WindowKeys.
        for (int repeat = 0; repeat < 4; ++repeat) {
            f.now += milliseconds(300);  // well past the bounce window: only the phase keeps them out
            EXPECT_EQ(f.keys.press(event), c.taken) << c.name << " repeat " << repeat;
        }
        event.type = GDK_KEY_RELEASE;
        EXPECT_EQ(f.keys.release(event), c.taken) << c.name;
        EXPECT_EQ(f.actions.size(), c.fired) << c.name;
        // The next stroke of the key starts afresh.
        f.enabled = true;
        event.type = GDK_KEY_PRESS;
        f.now += milliseconds(300);
        // All keys but the unbound `a` are taken now, also the one whose first key-down came while
        // the listener was off: the release cleared the earlier decision.
        EXPECT_EQ(f.keys.press(event), c.keyval != GDK_KEY_a) << c.name;
    }
}

TEST(PedalListener, AKeyReleasedOutsideTheWindowIsNotTakenLater) {
    Fixture f;
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = GDK_KEY_Page_Down;
    event.hardware_keycode = 117;
    // Passes the phase by hand, so a second key-down can come with no release in between.
    EXPECT_TRUE(f.listener->onKey(event, KeyPhase::down));
    // Its release went to another window; next time a text field has the key.
    f.inFront = false;
    // The refused key-down has to wipe the mark left by the first. If it stayed, the repeat and
    // the release would be taken from the text field.
    EXPECT_FALSE(f.listener->onKey(event, KeyPhase::down));
    EXPECT_FALSE(f.listener->onKey(event, KeyPhase::repeat));
    EXPECT_FALSE(f.listener->onKey(event, KeyPhase::up));
}

TEST(PedalListener, OtherHandlersStillSeeKeyDownsOnly) {
    Fixture f;
    std::vector<KeyPhase> seen;
    // add() without a phase gets first key-downs only. Of the press, its repeat and the release
    // below, it sees one; `a` is unbound, so the listener doesn't take it first.
    f.keys.add([&](const GdkEventKey&) {
        seen.push_back(KeyPhase::down);
        return false;
    });
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = GDK_KEY_a;
    event.hardware_keycode = 38;
    EXPECT_FALSE(f.keys.press(event));
    EXPECT_FALSE(f.keys.press(event));
    event.type = GDK_KEY_RELEASE;
    EXPECT_FALSE(f.keys.release(event));
    EXPECT_EQ(seen.size(), 1u);
}

TEST(PedalListener, BoundMidiTriggersFireAndShareTheKeysWindow) {
    PlatformChannels channels;
    MidiInput midi(channels);
    WindowKeys keys;
    bool enabled = true;
    PedalBindings bindings = PedalBindings::defaults();
    milliseconds now{1000};
    std::vector<PedalAction> actions;
    // Subscribes to `midi` on construction, which is why the count below is already 1. `midi` and
    // `keys` are declared earlier and so outlive the listener.
    PedalListener listener(keys, {.enabled = [&] { return enabled; },
                                  .bindings = [&] { return bindings; },
                                  .onAction = [&](PedalAction a) { actions.push_back(a); },
                                  .now = [&] { return now; },
                                  .midi = &midi});
    EXPECT_EQ(midi.subscriberCount(), 1u);
    auto note = [&](int number) {
        ASSERT_TRUE(channels.deliverIncoming(kMidiChannel, {"onMidi", {{"data", {0x90, number, 100}}}}));
    };
    note(60);
    EXPECT_TRUE(actions.empty()) << "an unbound note does nothing, not even autoscroll";
    // The listener reads `bindings` afresh for each press, so the same note that did nothing a
    // moment ago now fires.
    bindings = bindings.withKey(PedalAction::nextSong, MidiTrigger{MidiTriggerKind::note, 0, 60}.id());
    note(60);
    now += milliseconds(150);
    // Notes and keys share one bounce window. The note fires at 1000, Page Down at 1150 is
    // dropped, and the note at 1250 fires again, 250 ms after the first.
    EXPECT_TRUE(listener.onKey(GDK_KEY_Page_Down, 0)) << "taken, but inside the window";
    now += milliseconds(100);
    note(60);
    enabled = false;
    // 500 ms is well past the window, so only `enabled` can keep this last note out.
    now += milliseconds(500);
    note(60);
    EXPECT_EQ(actions, (std::vector<PedalAction>{PedalAction::nextSong, PedalAction::nextSong}));
}

}  // namespace
}  // namespace bramet

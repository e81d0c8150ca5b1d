// From the first window's search: with a platform that reports a hardware keyboard,
// a text field that keeps the focus for 700 ms brings the hidden-keyboard
// hint once; without one (the desktop) nothing shows and nothing is written.

#include "features/pedals/presentation/hidden_keyboard_hint.hpp"

#include <gtkmm/entry.h>

#include "core/platform/platform_channels.hpp"
#include "support/settings_test_fixture.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

using std::chrono::milliseconds;

// Every test here drives time and the platform by hand: `timers` replaces the app's timer source,
// and `calls` keeps the names of the methods sent on the keyboard channel, in order. begin() must
// run before the other helpers, since it starts the app and leaves the search page open with no
// field focused.
class HiddenKeyboardHintTest : public settings_test::SettingsScreensTest {
protected:
    // `keyboard`: what the platform answers to "hasHardKeyboard"; none: the
    // desktop, which does not answer it.
    void begin(std::optional<bool> keyboard) {
        auto channels = std::make_shared<PlatformChannels>(
            [this, keyboard](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
                // Recorded before the answer is chosen, so a call that ends as "not implemented"
                // is still found in `calls`.
                if (channel == "app.bramet/keyboard") calls.push_back(call.method);
                // An empty `keyboard` fails both tests and falls through to notImplemented(),
                // while `false` is a real answer: the platform replies, and says there is no
                // hardware keyboard.
                if (keyboard && channel == "app.bramet/keyboard" && call.method == "hasHardKeyboard") {
                    reply(engine::MethodResponse::success(*keyboard));
                } else if (keyboard && channel == "app.bramet/keyboard" && call.method == "openKeyboardSettings") {
                    reply(engine::MethodResponse::success(true));
                } else {
                    reply(engine::MethodResponse::notImplemented());
                }
            });
        start({timerSourceProvider.overrideWithValue(timers), platformChannelsProvider.overrideWithValue(channels)});
        openSearch();
    }
    // Opening the page may focus its field by itself. Taking the focus away and letting 1000 ms
    // pass, more than the hint's 700, means a test's own focusField() starts from a quiet state.
    void openSearch() {
        router().push("/search");
        settle();
        focusAway();
        wait(1000);
    }
    // The search page's field.
    Gtk::Entry& field() {
        // Walks the widget tree depth first and keeps the first entry that is both mapped and
        // editable. `!found` stops later entries from replacing it, although the walk still visits
        // them. With no match it throws, which fails the test with a clear message.
        settle();
        Gtk::Entry* found = nullptr;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(&w); entry && !found && w.get_mapped() && entry->get_editable())
                found = entry;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (auto* child : c->get_children()) walk(*child);
        };
        walk(root());
        if (!found) throw std::runtime_error("no text field on the first window");
        return *found;
    }
    // Looks the field up again at each call, so no reference to a widget is kept between steps.
    void focusField() {
        field().grab_focus();
        settle();
    }
    void focusAway() {
        window->unset_focus();
        settle();
    }
    // Moves the fake clock only, so no real time is spent. The settle() afterwards lets work
    // started by the timers finish before the next check.
    void wait(int ms) {
        timers->advance(milliseconds(ms));
        settle();
    }
    // A missing key reads as 0, the same as a stored 0. Where the difference matters, the tests
    // ask containsKey() instead.
    int ignoredCount() { return static_cast<int>(preferences->getInt("pedal_hidden_keyboard_ignored").value_or(0)); }

    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::vector<std::string> calls;
};

constexpr const char* kHintEn = "With a pedal connected, Android hides the on-screen keyboard.";

TEST_F(HiddenKeyboardHintTest, AFieldThatKeepsTheFocusShowsTheHintOnceAndSettingsEndsIt) {
    begin(true);
    ASSERT_EQ(router().location(), "/search");
    // A second hint over a window whose bottom is taken by an on-screen keyboard.
    HiddenKeyboardHint overKeyboard(scope(), [] { return 280; });
    focusField();
    // 699 ms and then 1 ms pin the limit: nothing just before 700, the hint exactly at 700.
    wait(699);
    EXPECT_EQ(snack(), "");
    wait(1);
    ASSERT_TRUE(waitFor([&] { return snack() == kHintEn; }));
    EXPECT_FALSE(overKeyboard.shown());
    EXPECT_EQ(named<Gtk::Button>("snack_bar_action").get_label(), "Settings");
    shoot("hidden_keyboard_hint_en_narrow_light");

    pressNamed("snack_bar_action");
    ASSERT_TRUE(waitFor([&] { return preferences->getBool("pedal_hidden_keyboard_done").value_or(false); }));
    // Pressing the action has to do both things: store the "done" mark and ask the platform to
    // open its settings. It must not count as an ignored hint.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "openKeyboardSettings"), calls.end());
    EXPECT_EQ(ignoredCount(), 0);

    // Once a run: another focus later in the run shows nothing.
    focusAway();
    focusField();
    // 800 ms is past the 700 ms delay, so an empty snack bar here doesn't just mean that it is too
    // early.
    wait(800);
    EXPECT_EQ(snack(), "");
}

TEST_F(HiddenKeyboardHintTest, AFocusThatMovesOnShowsNothingAndALetGoHintCounts) {
    begin(true);
    settings().updateLocaleCode(std::string("es"));
    settings().updateThemeMode(AppThemeMode::dark);
    wide();
    focusField();
    // The field is left at 400 ms. Had the timer gone on, the hint would show 300 ms into the
    // following 1000.
    wait(400);
    focusAway();
    wait(1000);
    EXPECT_EQ(snack(), "");
    // Back in the field: the wait starts again.
    focusField();
    // The two stays of 400 ms add up to 800, so a hint here would mean that they were summed. The
    // next 300 ms complete 700 in one stay.
    wait(400);
    EXPECT_EQ(snack(), "");
    wait(300);
    ASSERT_TRUE(waitFor([&] { return snack() == "Con un pedal conectado, Android oculta el teclado en pantalla."; }));
    EXPECT_EQ(named<Gtk::Button>("snack_bar_action").get_label(), "Ajustes");
    shoot("hidden_keyboard_hint_es_wide_dark");
    // After 8000 ms without a press the hint goes by itself, and that counts as one ignored;
    // "done" stays unwritten, as only accepting sets it.
    wait(8000);
    EXPECT_EQ(snack(), "");
    ASSERT_TRUE(waitFor([&] { return ignoredCount() == 1; }));
    EXPECT_FALSE(preferences->containsKey("pedal_hidden_keyboard_done"));
}

TEST_F(HiddenKeyboardHintTest, NothingShowsWhenThePlatformOrTheCountersSayNo) {
    struct Case {
        const char* name;
        std::optional<bool> keyboard;
        std::optional<int> ignored;
        bool done;
    };
    const Case cases[] = {
        {"the desktop: no answer about a hardware keyboard", std::nullopt, std::nullopt, false},
        {"no hardware keyboard", false, std::nullopt, false},
        {"let go three times", true, 3, false},
        {"accepted once", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, filled before start(), so the counters are in place when
        // the app first reads them and nothing carries over.
        auto store = std::make_shared<test::MemoryPreferencesStore>();
        if (c.ignored) store->setInt("pedal_hidden_keyboard_ignored", *c.ignored);
        if (c.done) store->setBool("pedal_hidden_keyboard_done", true);
        calls.clear();
        auto channels = std::make_shared<PlatformChannels>(
            [this, c](const std::string& channel, engine::MethodCall call, engine::MethodReply reply) {
                if (channel == "app.bramet/keyboard") calls.push_back(call.method);
                if (c.keyboard && channel == "app.bramet/keyboard" && call.method == "hasHardKeyboard") {
                    reply(engine::MethodResponse::success(*c.keyboard));
                } else {
                    reply(engine::MethodResponse::notImplemented());
                }
            });
        start({timerSourceProvider.overrideWithValue(timers), platformChannelsProvider.overrideWithValue(channels)},
              store);
        openSearch();
        // Drops what opening the page asked, so the "hasHardKeyboard" looked for below can only
        // come from this focus.
        calls.clear();
        focusField();
        wait(700);
        settle();
        EXPECT_EQ(snack(), "");
        // Silence alone would also pass if the focus had gone unnoticed. The question must reach
        // the platform in all four cases, even when the counters already rule the hint out.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "hasHardKeyboard"), calls.end())
            << "the field was looked at";
        // The other two cases put one of these keys in the store themselves, so only the untouched
        // stores can show that nothing was written.
        if (!c.ignored && !c.done) {
            EXPECT_FALSE(store->containsKey("pedal_hidden_keyboard_ignored"));
            EXPECT_FALSE(store->containsKey("pedal_hidden_keyboard_done"));
        }
        // Closes this case's app before the next start(). The test framework calls TearDown() once
        // more after the last case, so it has to bear being called twice in a row.
        TearDown();
    }
}

}  // namespace
}  // namespace bramet

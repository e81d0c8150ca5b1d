/*
 * Drives the coaching overlay above a plain label in an offscreen window, checking what each step
 * shows, how the tutorial ends and which flag it leaves behind. The Tutorial fixture supplies a
 * preferences folder of its own, a theme and a counter raised by the dismiss callback. Tests press
 * named buttons, tap the dim layer or call the overlay directly, then let the main loop run before
 * they look. The flag test uses the overlay's static calls on a store alone, without building a
 * tutorial.
 */
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/overlay.h>

#include <unistd.h>

#include <filesystem>

#include "core/data/preferences/json_preferences_store.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "l10n/app_messages.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

struct Tutorial {
    Tutorial(std::vector<GestureCoachingStep> steps, const std::string& language = "en", bool darkApp = false)
        : messages(language) {
        static int count = 0;
        // The process id separates test programs running at once, and the counter separates
        // fixtures within one. The folder is still cleared first, since a reused process id could
        // find flags from an earlier run.
        folder = std::filesystem::temp_directory_path() /
                 ("bramet_coaching_" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        preferences = std::make_shared<JsonPreferencesStore>(folder);
        ThemeInputs inputs;
        inputs.brightness = darkApp ? Brightness::dark : Brightness::light;
        theme = AppTheme::theme(inputs);
        // The overlay is handed the preferences, messages and theme, so all three must be ready
        // before this point.
        overlay = std::make_unique<GestureCoachingOverlay>(std::move(steps), GestureCoachingOverlay::kScoreKey,
                                                           preferences, messages.current(), *theme,
                                                           [this] { ++dismissed; });
        screen.add(*Gtk::make_managed<Gtk::Label>("The song"));
        screen.add_overlay(*overlay);
        window.set_size_request(400, 640);
        window.add(screen);
        window.show_all();
        test::settle();
    }
    // The overlay is owned by the unique_ptr, not by the screen, so it is taken out of its
    // container before it is destroyed. The folder goes last, once the overlay is gone.
    ~Tutorial() {
        static_cast<Gtk::Container&>(screen).remove(*overlay);
        overlay.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    bool has(const char* name) { return test::findByName(*overlay, name) != nullptr; }
    // Returns the text of the last label found inside the named button, walking its children depth
    // first. Labels of one character or none are passed over. A missing button gives an empty
    // string, so a comparison fails instead of crashing.
    std::string label(const char* name) {
        auto* button = dynamic_cast<Gtk::Button*>(test::findByName(*overlay, name));
        if (!button) return {};
        std::string text;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text().size() > 1) text = l->get_text();
            if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
                for (auto* child : c->get_children()) walk(*child);
            }
        };
        walk(*button);
        return text;
    }
    // Needs a "coaching_text" label in the overlay: the lookup is not checked for null.
    std::string sentence() { return static_cast<Gtk::Label*>(test::findByName(*overlay, "coaching_text"))->get_text(); }
    // Emits the button's clicked signal directly, without pointer events, then settles so the next
    // step is in place. The named button must exist.
    void press(const char* name) {
        static_cast<Gtk::Button*>(test::findByName(*overlay, name))->clicked();
        test::settle();
    }
    // Returns at once if the overlay has already been dismissed. The wait reports nothing, so
    // callers compare the counter themselves afterwards.
    void waitForDismiss() {
        test::pumpMainContextUntil(nullptr, [&] { return dismissed > 0; }, 5);
    }

    AppMessages messages;
    std::filesystem::path folder;
    std::shared_ptr<JsonPreferencesStore> preferences;
    std::shared_ptr<const ThemeData> theme;
    Gtk::OffscreenWindow window;
    Gtk::Overlay screen;
    std::unique_ptr<GestureCoachingOverlay> overlay;
    // Raised through a callback that holds `this`, so the fixture must stay at the address where
    // it was built.
    int dismissed = 0;
};

TEST(GestureCoachingOverlayTest, ButtonsOfEachStep) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        std::vector<GestureCoachingStep> steps;
        int advanceTo;
        bool marks, back, skip;
        const char* next;  // the filled button's name
        const char* label;
        const char* sentence;
    };
    // Marks appear only when there is more than one step, Back only after the first, and Skip only
    // while another step follows. The filled button reads Done on the last step, which for a
    // single step is also the first.
    const Case cases[] = {
        {"one step", GestureCoachingOverlay::liveSteps(), 0, false, false, false, "coaching_done", "Done",
         "Swipe left or right to change song"},
        {"first of two", GestureCoachingOverlay::scoreSteps(), 0, true, false, true, "coaching_next", "Next",
         "Tap to show or hide controls"},
        {"second of two", GestureCoachingOverlay::scoreSteps(), 1, true, true, false, "coaching_done", "Done",
         "Double tap for focus mode"},
    };
    for (const auto& c : cases) {
        Tutorial t(c.steps);
        // A single press is enough because the highest step in the table is 1. A case that starts
        // further on would need one press for each step.
        if (c.advanceTo > 0) t.press("coaching_next");
        EXPECT_EQ(t.overlay->currentStep(), c.advanceTo) << c.name;
        EXPECT_EQ(t.has("coaching_marks"), c.marks) << c.name;
        EXPECT_EQ(t.has("coaching_back"), c.back) << c.name;
        EXPECT_EQ(t.has("coaching_skip"), c.skip) << c.name;
        EXPECT_EQ(t.label(c.next), c.label) << c.name;
        EXPECT_EQ(t.sentence(), c.sentence) << c.name;
        if (c.back) EXPECT_EQ(t.label("coaching_back"), "Back") << c.name;
    }
}

TEST(GestureCoachingOverlayTest, BackTapOnTheLastStepAndSkipSetTheFlag) {
    BRAMET_REQUIRE_GTK();
    {
        Tutorial t(GestureCoachingOverlay::scoreSteps());
        t.press("coaching_next");
        t.press("coaching_back");
        EXPECT_EQ(t.overlay->currentStep(), 0);
        t.overlay->back();  // nothing before the first step
        EXPECT_EQ(t.overlay->currentStep(), 0);
        // A tap on the dim layer is Next; on the last step it finishes.
        test::click(*t.overlay, 10, 10);
        test::settle();
        EXPECT_EQ(t.overlay->currentStep(), 1);
        EXPECT_EQ(t.dismissed, 0);
        // Stamped 500, after the first tap's 100 to 120, so event time moves forward between the
        // two taps.
        test::click(*t.overlay, 10, 10, 1, 500);
        t.waitForDismiss();
        EXPECT_EQ(t.dismissed, 1);
        EXPECT_EQ(t.preferences->getBool(GestureCoachingOverlay::kScoreKey), true);
        t.overlay->dismiss();  // a second finish does nothing more
        test::settle();
        EXPECT_EQ(t.dismissed, 1);
    }
    {
        Tutorial t(GestureCoachingOverlay::scoreSteps());
        // Skipping from the first step must store the same flag as finishing, or the tutorial
        // would come back.
        t.press("coaching_skip");
        t.waitForDismiss();
        EXPECT_EQ(t.dismissed, 1);
        EXPECT_EQ(t.preferences->getBool(GestureCoachingOverlay::kScoreKey), true);
    }
}

TEST(GestureCoachingOverlayTest, ShouldShowMarkShownAndResetAll) {
    BRAMET_REQUIRE_GTK();
    auto folder = std::filesystem::temp_directory_path() / ("bramet_coaching_flags_" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    auto preferences = std::make_shared<JsonPreferencesStore>(folder);
    // Runs the main loop until the task is done, then hands the task back so its result can be
    // read. Waiting for markShown matters too: the next shouldShow must see the stored flag.
    auto await = [](auto task) {
        test::pumpMainContextUntil(nullptr, [&] { return task.done(); }, 5);
        return task;
    };
    // A key that was never stored counts as not yet shown.
    EXPECT_TRUE(await(GestureCoachingOverlay::shouldShow(preferences, "live_gesture_coaching_v1")).result());
    await(GestureCoachingOverlay::markShown(preferences, "live_gesture_coaching_v1"));
    EXPECT_FALSE(await(GestureCoachingOverlay::shouldShow(preferences, "live_gesture_coaching_v1")).result());
    preferences->setBool("score_gesture_coaching_v1", false);  // false still shows
    EXPECT_TRUE(await(GestureCoachingOverlay::shouldShow(preferences, "score_gesture_coaching_v1")).result());

    const char* hints[] = {"score_gesture_coaching_v1",  "live_gesture_coaching_v1",  "live_scrub_powerup_v1",
                           "live_autoscroll_powerup_v1", "live_metronome_powerup_v1", "setlist_swipe_hint_shown",
                           "editor_modes_intro_v1"};
    for (const char* key : hints) preferences->setBool(key, true);
    // A flag outside the list of hints shows that resetAll removes chosen keys and does not empty
    // the whole store.
    preferences->setBool("some_other_flag", true);
    await(GestureCoachingOverlay::resetAll(preferences));
    // Asks for the key itself, not its value: a flag merely set to false would still be present
    // and fail here.
    for (const char* key : hints) EXPECT_FALSE(preferences->containsKey(key)) << key;
    EXPECT_TRUE(preferences->containsKey("some_other_flag"));
    EXPECT_TRUE(await(GestureCoachingOverlay::shouldShow(preferences, "score_gesture_coaching_v1")).result());
    std::filesystem::remove_all(folder, ignored);
}

TEST(GestureCoachingOverlayTest, APressWhileAStepFadesIsIgnored) {
    BRAMET_REQUIRE_GTK();
    Tutorial t(GestureCoachingOverlay::scoreSteps());
    // The test setup turns animations off, which would end the fade at once. They must be on
    // before advance() for there to be a fade to interrupt.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
    t.overlay->advance();
    ASSERT_TRUE(t.overlay->isFading());
    // Both calls must be dropped. From step 1 a second advance would finish the tutorial and raise
    // the counter, while a step back would end at 0; the last two checks rule out each.
    t.overlay->advance();
    t.overlay->back();
    test::pumpMainContextUntil(nullptr, [&] { return !t.overlay->isFading(); }, 5);
    // The setting belongs to the whole process, so it is put back for the tests that follow.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    EXPECT_EQ(t.overlay->currentStep(), 1);
    EXPECT_EQ(t.dismissed, 0);
}

TEST(GestureCoachingOverlayTest, Screenshots) {
    BRAMET_REQUIRE_GTK();
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    // Three languages, two brightnesses and two steps make twelve pictures, with names such as
    // step1_en_dark. They are written to be looked at; no expectation compares them.
    for (const char* language : {"en", "es", "it"}) {
        for (bool dark : {false, true}) {
            ProviderScope scope;
            AppearanceInputs appearance;
            appearance.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
            scope.get(themeControllerProvider).apply(appearance);
            // Takes the same `dark` value as the appearance applied above, so the overlay's theme
            // and the app-wide one agree.
            Tutorial t(GestureCoachingOverlay::scoreSteps(), language, dark);
            const std::string suffix = std::string(language) + (dark ? "_dark" : "_light");
            test::writeWindowPng(t.window, "coaching", "step1_" + suffix);
            t.press("coaching_next");
            test::writeWindowPng(t.window, "coaching", "step2_" + suffix);
        }
    }
}

}  // namespace
}  // namespace bramet

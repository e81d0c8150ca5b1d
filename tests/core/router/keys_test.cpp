// The window's key router itself: its events are made here and handed to it,
// as the window would hand them, so each rule is seen without a screen.

#include "core/router/keys.hpp"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "app/presentation/app_root.hpp"
#include "app/presentation/start_up.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/navigator_view.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Runs the app's real start-up in a small window and hands key events straight to its key router.
// A key that was pressed and not released counts as held, so a test has to call release() before
// it presses the same key again and expects an effect.
class KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // The real start-up over a temp folder: the pages these keys move
        // between are real screens that read the library.
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(360, 560);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        // A Gtk::Window holds a single child, so what is shown now must be taken out before the
        // next widget goes in.
        options.show = [this](Gtk::Widget& shown) {
            if (window->get_child()) window->remove();
            window->add(shown);
            window->show_all();
        };
        options.maintenance = false;
        options.overrides.push_back(
            preferencesStoreProvider.overrideWithValue(std::make_shared<test::MemoryPreferencesStore>()));
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        // Start-up finishes from the main loop, so the loop is turned until the running phase and
        // root is read only after that. If the phase is not reached, the assertion ends SetUp,
        // GoogleTest leaves out the test body, and root stays null.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        root = startUp->root();
        test::pumpIdle();
    }
    void TearDown() override {
        // The widget comes from the start-up object, so it leaves the window before that object is
        // destroyed. TearDown also runs after a skipped SetUp, when window is still null.
        if (window && window->get_child()) window->remove();
        startUp.reset();
        window.reset();
    }

    Router& router() { return startUp->scope()->get(appRouterProvider); }
    WindowKeys& keys() { return startUp->scope()->get(windowKeysProvider); }
    // Returns whether the router took the key. The loop is pumped before returning, so page
    // changes set off by the key are done when the caller looks. The default code is the same as
    // in release(), so a plain press and release name the same key.
    bool press(guint keyval, guint state = 0, guint16 code = 9) {
        bool handled = keys().press(test::keyEvent(keyval, state, code));
        test::pumpIdle();
        return handled;
    }
    void release(guint keyval, guint16 code = 9) {
        auto e = test::keyEvent(keyval, 0, code);
        e.type = GDK_KEY_RELEASE;
        keys().release(e);
    }

    test::TempDir dir;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<AppStartUp> startUp;
    AppRoot* root = nullptr;
};

TEST_F(KeysTest, EscClosesTheTopPageOnceWhileHeld) {
    EXPECT_EQ(router().location(), "/");
    router().push("/settings");
    router().push("/settings/about");
    test::pumpIdle();
    // The tab shell with the two pushed pages above it.
    EXPECT_EQ(root->widget().rootNavigator().pageKeys().size(), 3u);
    EXPECT_TRUE(press(GDK_KEY_Escape));
    EXPECT_EQ(router().location(), "/settings");
    // Held down: the repeats do nothing.
    EXPECT_FALSE(press(GDK_KEY_Escape));
    EXPECT_EQ(router().location(), "/settings");
    release(GDK_KEY_Escape);
    EXPECT_TRUE(press(GDK_KEY_Escape));
    release(GDK_KEY_Escape);
    EXPECT_EQ(router().location(), "/");
    // The first page never closes.
    EXPECT_TRUE(press(GDK_KEY_Escape));
    release(GDK_KEY_Escape);
    EXPECT_EQ(router().location(), "/");
    EXPECT_EQ(root->widget().rootNavigator().pageKeys(), std::vector<std::string>{"shell:tabShell"});
}

TEST_F(KeysTest, EscWithModifiersDoesNothing) {
    router().push("/settings");
    for (guint mod : {GDK_SHIFT_MASK, GDK_CONTROL_MASK, GDK_MOD1_MASK}) {
        EXPECT_FALSE(press(GDK_KEY_Escape, mod));
        // Released after each try, so that a false answer comes from the modifier and not from the
        // rule about held keys.
        release(GDK_KEY_Escape);
    }
    EXPECT_EQ(router().location(), "/settings");
}

TEST_F(KeysTest, EscLeavesAPopupToItself) {
    router().push("/settings");
    test::pumpIdle();
    auto* popup = Gtk::manage(new Gtk::Entry());
    // The mark sits on the widget that has the focus. With it the router answers false and leaves
    // the page alone, so the key can go on to the popup.
    markAsPopup(*popup);
    root->widget().addLayer(*popup);
    popup->grab_focus();
    EXPECT_FALSE(press(GDK_KEY_Escape));
    EXPECT_EQ(router().location(), "/settings");
}

TEST_F(KeysTest, ShortcutsFireOnlyWhileTheirScreenIsInFront) {
    router().go("/settings");
    test::pumpIdle();
    Page* settings = root->widget().rootNavigator().topPage();
    ASSERT_NE(settings, nullptr);
    int fired = 0, typedN = 0;
    // Both shortcuts use the same key, one with Ctrl and one bare, so the two counters show that
    // the modifiers decide which of them fires.
    attachDesktopShortcuts(settings->screen(), keys(), router(),
                           {{GDK_KEY_n, GDK_CONTROL_MASK, [&] { ++fired; }}, {GDK_KEY_n, (GdkModifierType)0, [&] { ++typedN; }}});
    EXPECT_TRUE(press(GDK_KEY_n, GDK_CONTROL_MASK, 57));
    release(GDK_KEY_n, 57);
    EXPECT_EQ(fired, 1);
    // Held down: once.
    EXPECT_TRUE(press(GDK_KEY_N, GDK_CONTROL_MASK, 58));
    // The same code 58 arrives again with no release between, so it is taken as a repeat. The
    // press before it shows that an upper-case N without Shift, as Caps Lock gives, still matches
    // the shortcut declared with n.
    EXPECT_FALSE(press(GDK_KEY_N, GDK_CONTROL_MASK, 58));
    release(GDK_KEY_n, 58);
    EXPECT_EQ(fired, 2);
    // Ctrl+Shift+N is another shortcut.
    EXPECT_FALSE(press(GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 59));
    release(GDK_KEY_n, 59);
    // Covered by another page: nothing.
    router().push("/settings/about");
    test::pumpIdle();
    EXPECT_FALSE(press(GDK_KEY_n, GDK_CONTROL_MASK, 60));
    release(GDK_KEY_n, 60);
    EXPECT_EQ(fired, 2);
    router().pop();
    test::pumpIdle();
    // A plain key goes to a text field being typed in; Ctrl shortcuts still fire.
    auto* entry = Gtk::manage(new Gtk::Entry());
    // The pointer was taken before the push and is still good, because a covered page is kept and
    // not built anew.
    static_cast<Gtk::Box&>(*settings).pack_start(*entry, Gtk::PACK_SHRINK);
    entry->show();
    entry->grab_focus();
    ASSERT_TRUE(isTypingText(window.get()));
    EXPECT_FALSE(press(GDK_KEY_n, 0, 61));
    release(GDK_KEY_n, 61);
    EXPECT_EQ(typedN, 0);
    EXPECT_TRUE(press(GDK_KEY_n, GDK_CONTROL_MASK, 62));
    EXPECT_EQ(fired, 3);
}

TEST_F(KeysTest, NavigatorViewKeepsCoveredPagesAndDropsPoppedOnes) {
    auto& nav = root->widget().rootNavigator();
    router().push("/score/a");
    test::pumpIdle();
    Page* song = nav.topPage();
    ASSERT_NE(song, nullptr);
    // The #p1 marks the first pushed page; the same address opened with go() has the bare path as
    // its key.
    EXPECT_EQ(song->pageKey(), "/score/a#p1");
    Page* shell = nav.pageFor("shell:tabShell");
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(shell->get_mapped());  // covered: alive, unmapped
    EXPECT_TRUE(song->get_mapped());
    router().pop();
    test::pumpIdle();
    // Asked by key, because song may point to a destroyed page by now and must not be used.
    EXPECT_EQ(nav.pageFor("/score/a#p1"), nullptr);
    // Beside the shell, only a page kept between visits (hidden) may stay.
    std::size_t others = 0;
    for (auto* child : nav.get_children()) {
        auto* page = dynamic_cast<Page*>(child);
        // A child that is not a Page casts to null and is counted. So is a page other than the
        // shell, unless it is both marked as kept and hidden.
        if (page != shell && !(page && page->kept() && !page->get_visible())) ++others;
    }
    EXPECT_EQ(others, 0u);
    EXPECT_TRUE(shell->get_mapped());
}

}  // namespace
}  // namespace bramet

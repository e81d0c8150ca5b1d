/*
 * Runs the app's real widget tree inside a Gtk window and gives tests the handles to drive it.
 * Construction opens the library and builds the provider scope. A test then usually seeds songs,
 * calls show() to build and attach the root, and openTab() to reach the list. Input goes in as X
 * clicks and keys, and the waits turn the main loop until a condition holds. Results are read from
 * the widgets or straight from the database, so the stored state and the screen can be checked
 * apart.
 */
#pragma once

// The real root over a small library on disk, with hand-moved timers, for
// the setlist screens: the Setlists tab from the first window, the store,
// the top sheet's widgets and the snack bar, in a shown window the tests
// press through the X server.

#include <chrono>
#include <memory>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/views/setlists_view.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

template <typename Window>
struct BasicSetlistsRoot {
    // Member order matters: `scope` is initialised by overridesWith(), which reads `db` and
    // `timers`, and `db` is built from `lib`. All three must therefore stay declared above
    // `scope`.
    ScoreLibrary lib;
    FakeTimerSource timers;
    // Shares the library's database without owning it: the empty deleter leaves the lifetime to
    // `lib`, so no copy of this pointer may outlive the fixture.
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    ProviderScope scope;
    std::unique_ptr<AppRoot> root;
    Window window;

    // `extra` overrides more providers (a fake save-as, a recording analytics).
    explicit BasicSetlistsRoot(ProviderScope::Overrides extra = {}) : scope(overridesWith(std::move(extra))) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    }
    // Called while members are still being initialised, so it may touch only what is declared
    // above `scope`. The caller's overrides are appended after the fixture's own.
    ProviderScope::Overrides overridesWith(ProviderScope::Overrides extra) {
        ProviderScope::Overrides all{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
                                     timerSourceProvider.overrideWithValue(
                                         std::shared_ptr<TimerSource>(&timers, [](TimerSource*) {}))};
        for (auto& o : extra) all.push_back(std::move(o));
        return all;
    }
    // Takes the root's widget out of the window before the root is destroyed. Left to member
    // order, the window would go first with that widget still inside.
    ~BasicSetlistsRoot() {
        window.remove();
        root.reset();
    }

    // Builds the root, shows it, then applies look and language, and returns once the current
    // collection is loaded so that a test's first step doesn't race that load. Songs are best
    // added before this call and setlists after it.
    void show(int width = 480, int height = 860, const char* locale = "en", bool dark = false) {
        root = std::make_unique<AppRoot>(scope);
        window.set_size_request(width, height);
        window.resize(width, height);
        window.add(root->widget());
        window.show_all();
        AppearanceInputs look;
        look.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        scope.get(themeControllerProvider).apply(look);
        scope.get(appMessagesProvider).setLocale(locale);
        waitFor([&] { return scope.get(currentCollectionUuidProvider).value().hasData(); });
    }
    void setLook(const char* locale, bool dark) {
        AppearanceInputs look;
        look.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        scope.get(themeControllerProvider).apply(look);
        scope.get(appMessagesProvider).setLocale(locale);
        pumpIdle();
    }
    void resize(int width, int height) {
        // The size request is a lower bound for the window, so it must change first: otherwise a
        // resize to something smaller would stop at the old minimum.
        window.set_size_request(width, height);
        window.resize(width, height);
        for (int i = 0; i < 5; ++i) pumpIdle();
    }

    // A timeout fails the test but returns only from this helper. The calling test runs on, so a
    // later failure may be a mere consequence of this one.
    void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(pumpMainContextUntil(nullptr, done));
        pumpIdle();
    }

    // A real click through the X server at the button's place.
    void pressButton(Gtk::Button& button) { EXPECT_TRUE(clickAt(button)) << button.get_name(); }

    // The bottom bar's Setlists tab, pressed as a person would.
    SetlistsView& openTab() {
        auto* tab = findNamedWidget<Gtk::Button>(window, "nav_setlists");
        EXPECT_NE(tab, nullptr);
        if (tab) pressButton(*tab);
        SetlistsView* view = nullptr;
        // The tab counts as open only when it is on screen and past its loading state; a press
        // alone promises neither. EXPECT is used because ASSERT needs a function returning void.
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            view = findNamedWidget<SetlistsView>(window, "setlists_view");
            return view != nullptr && view->get_mapped() && view->bodyState() != "loading";
        }));
        pumpIdle();
        return *view;
    }
    SetlistsView& view() { return *findNamedWidget<SetlistsView>(window, "setlists_view"); }

    SetlistRepository& store() { return scope.get(setlistRepositoryProvider); }
    // Reads the stored setlists and blocks until the answer is there. The list on screen catches
    // up separately, so tests wait for rows on their own.
    std::vector<Setlist> setlists() {
        return db->run([](DatabaseSession& s) { return SqliteSetlistRepository::readSetlists(s); }).get();
    }
    std::vector<SetlistItem> items(const std::string& uuid) {
        // Capturing `uuid` by reference works because get() blocks until the read has ended.
        return db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, uuid); }).get();
    }
    Setlist create(const std::string& name, CreateSetlistOptions options = {}) {
        return lib.await<Setlist>([&](auto done) { store().createSetlist(name, options, done); });
    }
    void run(std::function<void(SetlistRepository::Done)> call) { lib.await<std::monostate>(std::move(call)); }
    // A song with one version of `seconds` (none: no duration).
    std::string addSong(const std::string& uuid, const std::string& title, std::optional<int> seconds) {
        // Song and version get the same uuid, which lets the returned string be passed on where a
        // setlist wants a score.
        auto song = lib.addSong({.uuid = uuid, .title = title});
        VersionSpec v{.uuid = uuid, .text = std::string("{title: ") + title + "}"};
        if (seconds) v.durationSec = *seconds;
        lib.addVersion(song, v);
        return uuid;
    }

    SheetHost& sheets() { return scope.get(sheetHostProvider); }
    SnackBarHost& snackBars() { return scope.get(snackBarHostProvider); }
    // Looks in the topmost sheet only, and gives null when no sheet is open or the name isn't
    // there. A sheet covered by another is thus not found until the upper one closes.
    template <typename T>
    T* topSheet(const std::string& name) {
        auto* top = sheets().topSheet();
        return top ? findNamedWidget<T>(*top, name) : nullptr;
    }
    template <typename T>
    T& waitForSheet(const std::string& name) {
        T* found = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return (found = topSheet<T>(name)) != nullptr; }));
        pumpIdle();
        return *found;
    }
    void press(Gtk::Widget& within, const std::string& name) {
        auto* button = findNamedWidget<Gtk::Button>(within, name);
        ASSERT_NE(button, nullptr) << name;
        // A greyed button swallows a click silently, so the check makes the failure show here with
        // the button's name and not in some later wait.
        ASSERT_TRUE(button->is_sensitive()) << name;
        pressButton(*button);
        pumpIdle();
    }
    void pressInSheet(const std::string& name) {
        auto* top = sheets().topSheet();
        ASSERT_NE(top, nullptr);
        press(*top, name);
    }
    void typeInSheet(const std::string& name, const std::string& text) {
        auto* entry = topSheet<Gtk::Entry>(name);
        ASSERT_NE(entry, nullptr) << name;
        // Typed over what the field holds, key by key.
        ASSERT_TRUE(clickAt(*entry)) << name;
        // The click has put the focus in the entry; Ctrl+A selects its whole text so that the
        // first typed key replaces it.
        pressKey(GDK_KEY_a, GDK_CONTROL_MASK);
        typeText(text);
        pumpIdle();
    }
    void waitForNoSheet() { waitFor([&] { return !sheets().hasOpenSheet(); }); }
    std::string location() { return scope.get(appRouterProvider).location(); }
    void shoot(const std::string& name) {
        pumpIdle();
        writeWindowPng(window, "setlists", name);
    }
};

using SetlistsRoot = BasicSetlistsRoot<Gtk::Window>;
using ShownSetlistsRoot = SetlistsRoot;

}  // namespace bramet::test

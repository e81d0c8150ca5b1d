#pragma once

// The real root over a small library on disk, with hand-moved timers, for
// the collection sheets and the home selection: helpers to wait for the
// database, find the top sheet's widgets and press snack bar actions.

#include <chrono>
#include <memory>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/offline_cover_art.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

struct CollectionsRoot {
    ScoreLibrary lib;
    FakeTimerSource timers;
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    // No duration lookups: the root's cover check would ask the network.
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
                         timerSourceProvider.overrideWithValue(
                             std::shared_ptr<TimerSource>(&timers, [](TimerSource*) {}))}};
    std::unique_ptr<AppRoot> root;
    // A shown window on the test's X server, so the tests can click through it.
    Gtk::Window window;

    CollectionsRoot() { registerAppFonts(FileAssetBundle().assetsDir() / "fonts"); }
    ~CollectionsRoot() {
        window.remove();
        root.reset();
    }

    void show(int width = 480, int height = 800, const char* locale = "en", bool dark = false) {
        root = std::make_unique<AppRoot>(scope);
        window.set_size_request(width, height);
        window.add(root->widget());
        window.show_all();
        AppearanceInputs look;
        look.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        scope.get(themeControllerProvider).apply(look);
        scope.get(appMessagesProvider).setLocale(locale);
        waitFor([&] { return collections().hasData() && currentUuid().hasData(); });
    }

    void waitFor(const std::function<bool()>& done) {
        ASSERT_TRUE(pumpMainContextUntil(nullptr, done));
        pumpIdle();
    }

    CollectionRepository& repo() { return scope.get(collectionRepositoryProvider); }
    const AsyncValue<std::vector<CollectionSummary>>& collections() { return scope.get(collectionsProvider).value(); }
    const AsyncValue<std::string>& currentUuid() { return scope.get(currentCollectionUuidProvider).value(); }
    std::string current() { return currentUuid().value().value_or(""); }
    std::size_t collectionCount() { return collections().value() ? collections().value()->size() : 0; }

    Collection create(const std::string& name, bool numbered = false) {
        auto made = lib.await<Collection>([&](auto done) { repo().createCollection(name, numbered, done); });
        waitFor([&] { return collectionCount() > 0 && collections().value()->back().collection.uuid() == made.uuid(); });
        return made;
    }
    void makeCurrent(const std::string& uuid) {
        lib.await<std::monostate>([&](auto done) { repo().setCurrentCollection(uuid, done); });
        waitFor([&] { return current() == uuid; });
    }

    SheetHost& sheets() { return scope.get(sheetHostProvider); }
    SnackBarHost& snackBars() { return scope.get(snackBarHostProvider); }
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
    // A real click through the X server at the widget's place, as a person
    // presses it (or at the one of its name, when a rebuilt list dropped it).
    void click(Gtk::Widget& widget) {
        ASSERT_TRUE(clickAtNamedSibling(widget, window));
        pumpIdle();
    }
    void waitForNoSheet() { waitFor([&] { return !sheets().hasOpenSheet(); }); }
    void pressSnackBarAction() {
        auto* action = findNamedWidget<Gtk::Button>(snackBars(), "snack_bar_action");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(clickAt(*action));
        pumpIdle();
    }
    void shoot(const std::string& name) {
        pumpIdle();
        writeWindowPng(window, "collections", name);
    }
};

}  // namespace bramet::test

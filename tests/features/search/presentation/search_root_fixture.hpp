#pragma once

// The real root over a library file of its own, with a fake clock, for the
// search screen. `Window` is an off-screen window for tests that look, a
// shown one for tests that press through the X server.

#include <gtest/gtest.h>

#include <set>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>
#include <gtkmm/stack.h>

#include "core/data/database_test_support.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/wide_form.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/search/presentation/search_providers.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

template <typename Window>
struct BasicSearchOnRoot {
    BasicSearchOnRoot(int width, int height, const char* locale = "en", AppThemeMode mode = AppThemeMode::light)
        : db(file.openMain()) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            timerSourceProvider.overrideWithValue(timers)});
        look.mode = mode;
        this->locale = locale;
        window.set_size_request(width, height);
    }
    ~BasicSearchOnRoot() {
        window.remove();
        root.reset();
    }
    void show() {
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window.add(root->widget());
        window.show_all();
    }
    bool pump(const std::function<bool()>& until) {
        using namespace std::chrono_literals;
        // The fake clock moves only while the loop turns: a tick keeps it turning
        // while the database worker answers.
        const guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        const bool done = pumpMainContextUntil(nullptr, [&] {
            timers->advance(20ms);
            return until();
        });
        g_source_remove(tick);
        return done;
    }
    void saveSong(const std::string& uuid, const std::string& title, const std::string& artist,
                  ScoreContent content, std::optional<std::string> collection = std::nullopt) {
        auto t = std::chrono::system_clock::time_point{};
        Score s({.uuid = uuid, .title = title, .artist = artist, .content = std::move(content),
                 .collectionUuid = collection, .createdAt = t, .updatedAt = t});
        bool done = false;
        scope->get(scoreRepositoryProvider).saveScore(s, [&](auto) { done = true; });
        pump([&] { return done; });
    }
    std::string saveSetlist(const std::string& name) {
        std::string uuid;
        bool done = false;
        scope->get(setlistRepositoryProvider).createSetlist(name, {}, [&](Outcome<Setlist> o) {
            if (o.ok()) uuid = o.value().uuid;
            done = true;
        });
        pump([&] { return done; });
        return uuid;
    }
    template <typename T = Gtk::Widget>
    T* find(const std::string& name) {
        return findNamedWidget<T>(root->widget(), name);
    }
    Gtk::Stack* body() { return find<Gtk::Stack>("search_body"); }
    bool showing(const std::string& page) {
        return pump([&] {
            auto* b = body();
            return b && b->get_mapped() && b->get_visible_child_name() == page;
        });
    }
    void type(const std::string& text) {
        auto* field = find<Gtk::Entry>("search_field");
        ASSERT_NE(field, nullptr);
        field->set_text(text);
    }
    Router& router() { return scope->get(appRouterProvider); }
    Gtk::Widget* focus() { return window.get_focus(); }
    // What a screen reader hears for a row of the song list.
    std::string rowName(VirtualList& list, std::size_t row) {
        list.setCursor(std::nullopt);
        list.setCursor(row);
        return list.get_accessible()->get_name();
    }
    // Until the row's text has been read and its quoted line is there.
    bool snippetShown(VirtualList& list, std::size_t row) {
        return pump([&] { return rowName(list, row).find("\u201C") != std::string::npos; });
    }
    // A key through the X server to the shown window, which hands it to
    // its focused widget (or its shortcuts), as a person's key goes.
    void key(guint keyval, guint modifiers = 0) {
        focusWindowOf(window);
        pressKey(keyval, modifiers);
        pumpIdle();
    }

    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::unique_ptr<ProviderScope> scope;
    AppearanceInputs look;
    const char* locale = "en";
    std::unique_ptr<AppRoot> root;
    Window window;
};

inline const char* kHarbourLyrics =
    "{title: Lantern}\n[G]Lantern on the harbour, [D]burning through the night\n"
    "Every boat comes home to follow the light\n";

template <typename Root>
void seedLibrary(Root& app) {
    app.saveSong("v-lantern", "Lantern", "North Pier", TextContent{kHarbourLyrics});
    app.saveSong("v-harbour", "Harbour Lights", "North Pier", TextContent{"{title: Harbour Lights}\n[A]Sea\n"});
    app.saveSong("v-cafe", "Café", "Élodie Marín", TextContent{"{title: Café}\nCanción del [C]café al amanecer\n"});
    app.saveSetlist("Friday at the harbour");
}

}  // namespace bramet::test

#pragma once

// The real app root over a temp library, with fake timers and a fake song
// clock, the song screen's gesture coaching already seen: the ink GUI tests
// save their songs, show it, then open a song from the library, in a shown
// window, with clicks through the X server.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/data/database_test_support.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/annotations/data/sqlite_annotation_repository.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/list_row_clicks.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

template <typename WindowType>
struct InkRootScreenIn {
    // `more` replaces further parts of the app (a store that fails).
    explicit InkRootScreenIn(std::vector<ProviderOverride> more = {}) : db(file.openMain()) {
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;
        auto clock = std::make_shared<SteadyClock>();
        clock->now = [this] { return now; };
        std::vector<ProviderOverride> overrides{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            preferencesStoreProvider.overrideWithValue(preferences), timerSourceProvider.overrideWithValue(timers),
            steadyClockProvider.overrideWithValue(clock)};
        for (auto& o : more) overrides.push_back(std::move(o));
        scope = std::make_unique<ProviderScope>(std::move(overrides));
    }
    ~InkRootScreenIn() {
        window.remove();
        root.reset();
    }

    void save(const Score& song) {
        bool done = false;
        scope->get(scoreRepositoryProvider).saveScore(song, [&](auto) { done = true; });
        pump([&] { return done; });
    }

    // The root in the window, in `locale` and `mode`.
    void show(int width, int height, const char* locale, AppThemeMode mode) {
        AppearanceInputs look;
        look.mode = mode;
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window.set_size_request(width, height);
        window.resize(width, height);
        window.add(root->widget());
        window.show_all();
    }

    bool pump(const std::function<bool()>& until) {
        return pumpMainContextUntil(nullptr, [&] {
            timers->advance(std::chrono::milliseconds(20));
            now += std::chrono::milliseconds(20);
            return until();
        });
    }

    // The first library song opened, once its screen has the song.
    ScoreDetailView* openFirstSong() {
        VirtualList* songs = nullptr;
        EXPECT_TRUE(pump([&] {
            songs = findNamedWidget<VirtualList>(root->widget(), "library_songs");
            return songs != nullptr && songs->rowCount() >= 1;
        }));
        EXPECT_TRUE(clickListRow(*songs, 0));
        ScoreDetailView* view = nullptr;
        EXPECT_TRUE(pump([&] {
            view = findNamedWidget<ScoreDetailView>(root->widget(), "score_detail_view");
            return view && view->score();
        }));
        return view;
    }

    template <typename T = Gtk::Widget>
    T& find(const std::string& name) {
        auto* w = findNamedWidget<T>(root->widget(), name);
        if (!w) throw std::runtime_error("no widget " + name);
        return *w;
    }
    // A real click at the button's place.
    void press(const std::string& name) {
        auto& button = find<Gtk::Button>(name);
        EXPECT_TRUE(clickAt(button)) << name;
        pumpIdle();
    }

    StrokeList stored(const std::string& uuid) {
        return db->run([uuid](DatabaseSession& s) { return SqliteAnnotationRepository::read(s, uuid); }).get();
    }
    // Rows of the ink table, whatever they hold (an empty list is no row).
    std::size_t inkRows() {
        return db->run([](DatabaseSession& s) { return s.select("SELECT score_id FROM annotations").size(); }).get();
    }

    LibraryFile file;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>();
    std::shared_ptr<MemoryPreferencesStore> preferences = notesSeenPreferences();
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    WindowType window;
    int clicks = 0;
};

using InkRootScreen = InkRootScreenIn<Gtk::Window>;

}  // namespace bramet::test

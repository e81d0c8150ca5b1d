#pragma once

// Live mode on the real root over a small library on disk, with hand-moved
// timers and clocks: the setlist, its entries, the route in and the keys.
// `Window` is an off-screen window for tests that look, a shown one for
// tests that press through the X server.

#include <gtkmm/offscreenwindow.h>
#include <gtkmm/window.h>

#include <any>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/analytics_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/setlists/presentation/setlists_root_fixture.hpp"
#include "features/setlists/presentation/views/live_mode_view.hpp"
#include "features/stats/application/play_session_tracker.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/x_input.hpp"

namespace bramet::test {

// A song long enough to need a second page at 860 px.
inline std::string longSong(const std::string& title) {
    std::string text = "{title: " + title + "}\n{key: C}\n";
    for (int i = 0; i < 40; ++i) text += "[C]Line " + std::to_string(i + 1) + " of the [G]song and [Am]more\n";
    return text;
}

template <typename Window>
struct BasicLiveRoot {
    ScoreLibrary lib;
    FakeTimerSource timers;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::shared_ptr<MemoryPreferencesStore> preferences = notesSeenPreferences();
    std::shared_ptr<RecordingAnalyticsService> analytics = std::make_shared<RecordingAnalyticsService>();
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    std::shared_ptr<SteadyClock> clock = [this] {
        auto c = std::make_shared<SteadyClock>();
        c->now = [this] { return now; };
        return c;
    }();
    std::chrono::system_clock::time_point wallNow = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    std::shared_ptr<PlaySessionClock> wall = [this] {
        auto c = std::make_shared<PlaySessionClock>();
        c->now = [this] { return wallNow; };
        return c;
    }();
    ProviderScope scope;
    std::unique_ptr<AppRoot> root;
    Window window;
    std::string setlist;

    // `extra` overrides more providers (a store that fails).
    explicit BasicLiveRoot(ProviderScope::Overrides extra = {}) : scope(overridesWith(std::move(extra))) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    }
    ProviderScope::Overrides overridesWith(ProviderScope::Overrides extra) {
        ProviderScope::Overrides all{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            timerSourceProvider.overrideWithValue(std::shared_ptr<TimerSource>(&timers, [](TimerSource*) {})),
            preferencesStoreProvider.overrideWithValue(preferences), steadyClockProvider.overrideWithValue(clock),
            analyticsServiceProvider.overrideWithValue(analytics), playSessionClockProvider.overrideWithValue(wall)};
        for (auto& o : extra) all.push_back(std::move(o));
        return all;
    }
    ~BasicLiveRoot() {
        window.remove();
        root.reset();
    }

    void show(int width, int height) {
        root = std::make_unique<AppRoot>(scope);
        window.set_size_request(width, height);
        window.add(root->widget());
        window.show_all();
        setLook("en", false);
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return scope.get(currentCollectionUuidProvider).value().hasData(); }));
    }
    void setLook(const char* locale, bool dark) {
        AppearanceInputs look;
        look.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        scope.get(themeControllerProvider).apply(look);
        scope.get(appMessagesProvider).setLocale(locale);
        pumpIdle();
    }
    SetlistRepository& store() { return scope.get(setlistRepositoryProvider); }
    std::string addSong(const std::string& uuid, const std::string& title, const std::string& text,
                        std::optional<std::string> key = std::nullopt) {
        auto song = lib.addSong({.uuid = uuid, .title = title, .artist = std::string("The Band")});
        lib.addVersion(song, VersionSpec{.uuid = uuid, .key = key, .text = text});
        return uuid;
    }
    SetlistItem addItem(const std::string& version) {
        return lib.await<SetlistItem>([&](auto done) { store().addScoreToSetlist(setlist, version, done); });
    }
    SetlistItem addOther(SetlistItemKind kind, std::optional<int> seconds, std::optional<std::string> label) {
        return lib.await<SetlistItem>(
            [&](auto done) { store().addNonSongToSetlist(setlist, seconds, kind, label, done); });
    }
    void update(SetlistItem item) {
        lib.await<std::monostate>([&](auto done) { store().updateSetlistItem(item, done); });
    }
    std::vector<SetlistItem> items() {
        return db->run([&](DatabaseSession& s) { return SqliteSetlistRepository::readItems(s, setlist); }).get();
    }

    // A setlist of song, break, song, note, song.
    void fiveItems() {
        setlist = lib.await<Setlist>([&](auto done) { store().createSetlist("Friday", {}, done); }).uuid;
        addSong("a", "Harbour Lights", longSong("Harbour Lights"), "C");
        addSong("b", "Blue Morning", "{title: Blue Morning}\n[D]Short [A]one\n", "D");
        addSong("c", "Last Call", "{title: Last Call}\n{capo: 2}\n[Em]End\n", "Em");
        auto first = addItem("a");
        first.transposition = 2;
        first.notes = "Piano intro, 4 bars";
        update(first);
        addOther(SetlistItemKind::pause, 600, std::nullopt);
        addItem("b");
        addOther(SetlistItemKind::note, std::nullopt, std::string("Thank the venue"));
        addItem("c");
    }

    LiveModeView& openLive(std::any extra = {}) {
        scope.get(appRouterProvider).push("/setlists/" + setlist + "/live", std::move(extra));
        LiveModeView* view = nullptr;
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            view = findNamedWidget<LiveModeView>(window, "live_mode_view");
            return view && view->get_mapped() && view->bodyState() != "loading";
        })) << scope.get(appRouterProvider).location() << " view " << (view != nullptr) << " mapped "
            << (view && view->get_mapped()) << " state " << (view ? view->bodyState() : "");
        // The loaded items show the counter and the pages: lay them out before a test taps them.
        settleLayout(window);
        return *view;
    }
    LiveModeView* live() { return findNamedWidget<LiveModeView>(window, "live_mode_view"); }
    // A key pressed on the window through the X server, as a pedal that
    // types keys sends it; the window takes the focus first.
    void key(guint keyval) {
        // Apart by more than a bouncing pedal's 200 ms.
        now += std::chrono::seconds(1);
        focusWindowOf(window);
        pressKey(keyval);
        pumpIdle();
    }
    void shoot(const std::string& name) {
        pumpIdle();
        writeWindowPng(window, "live", name);
    }
};

}  // namespace bramet::test

// The playlist import on the real app, from the first window: the hint card
// on the web import screen, Paste with a playlist link, the playlist screen,
// a run with its statuses and the leave sheet, the new setlist, failures and
// the hint card's own notices. Ultimate Guitar's pages come from a scripted
// page loader, the clipboard and the address opener are fakes, the clock is
// a fake one. Pictures go to <build>/screenshots/ug_playlist_*.png.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "app/presentation/start_up.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/theme/theme_selection.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/setlists/data/setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_providers.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"
#include "features/ug_import/presentation/views/ug_playlist_import_view.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_hint_card.hpp"
#include "l10n/app_messages_provider.hpp"
#include "core/presentation/widgets/search_field.hpp"
#include "features/ug_import/presentation/views/ug_search_view.hpp"
#include "support/fake_timer_source.hpp"
#include "support/started_root_test.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/recording_analytics_service.hpp"
#include "support/test_paths.hpp"
#include "support/offline_cover_art.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Song addresses are this prefix plus a path; the playlists and the song pages must be built from
// the same one, or the loader answers 404.
const std::string kRootTabs = "https://tabs.ultimate-guitar.com/tab/";
// The two link forms a shared playlist can have, with the token at the end. A playlist that is
// gone is worded differently for each.
const std::string kSiteLink = "https://www.ultimate-guitar.com/user/playlist/shared?h=";
const std::string kAppLink = "https://www.ultimate-guitar.com/playlist/shared/";

// Wraps the data in store, page, data, the nesting the import reads, and hands it over as JSON
// text as the loader's result.
std::string pageData(json data) { return json{{"store", {{"page", {{"data", std::move(data)}}}}}}.dump(); }

json playlistEntry(const std::string& song, const std::string& type, const std::string& path) {
    return {{"song_name", song}, {"artist_name", "Coldplay"}, {"type", type}, {"tab_url", kRootTabs + path}};
}

// A song page with just the fields a chord sheet needs: type and names under "tab", the marked-up
// text under "tab_view". The song name here is the one that ends up as the stored title.
std::string playlistSongPage(const std::string& song) {
    return pageData({{"tab", {{"type", "Chords"}, {"song_name", song}, {"artist_name", "Coldplay"}}},
                     {"tab_view", {{"wiki_tab", {{"content", "[ch]G[/ch]\nLook at the stars\n"}}}}}});
}

// Ultimate Guitar's pages by address; an address in `hold` stays loading
// until cancelled or released.
class ScriptedLoader final : public UGWebViewService {
public:
    std::map<std::string, std::string> pages;
    // Looked up before `pages`, so an address listed in both fails until its entry here is
    // removed.
    std::map<std::string, int> failures;  // address → HTTP status
    std::set<std::string> hold;
    std::vector<std::string> asked;
    // Loads left open, by address. Tests wait on its size or on a key to know that the app has
    // really asked.
    std::map<std::string, Completer<std::string>> held;
    int cancels = 0;

    Task<std::string> loadAndExtract(std::string url) override {
        asked.push_back(url);
        // erase returns how many were removed, so this both tests for a hold and uses it up: a
        // second request for the address is answered at once.
        if (hold.erase(url)) {
            held[url] = Completer<std::string>();
            return held[url].task();
        }
        Completer<std::string> done;
        if (const auto failure = failures.find(url); failure != failures.end()) {
            done.fail(std::make_exception_ptr(UgImportException::fromHttpStatus(failure->second)));
        } else if (const auto page = pages.find(url); page != pages.end()) {
            done.complete(page->second);
        } else {
            // An address nobody scripted behaves like a missing page, which is how the tests get a
            // playlist that is gone.
            done.fail(std::make_exception_ptr(UgImportException::fromHttpStatus(404)));
        }
        return done.task();
    }
    void cancel() override {
        ++cancels;
        // The map is emptied before the loads are failed, because failing one wakes the waiting
        // code, and a new load started from there would otherwise change the map during the loop.
        auto waiting = std::exchange(held, {});
        for (auto& [url, done] : waiting) done.fail(std::make_exception_ptr(std::runtime_error("Cancelled")));
    }
    void release(const std::string& url) {
        auto it = held.find(url);
        ASSERT_NE(it, held.end()) << url;
        // A copy still completes the same task, so the entry can be removed first. Completing it
        // runs the waiting code, which may ask for the next page.
        auto done = it->second;
        held.erase(it);
        done.complete(pages.at(url));
    }
    int countFor(const std::string& url) const { return static_cast<int>(std::count(asked.begin(), asked.end(), url)); }
};

// Walks the widget tree depth first and appends matches in child order, so an index into the
// result follows the order of the containers. A widget with the right name but another type is
// passed over, though its children are still searched.
template <typename T>
void findAllNamed(Gtk::Widget& root, const std::string& name, std::vector<T*>& out) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) out.push_back(typed);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) findAllNamed<T>(*child, name, out);
    }
}

// Starts the real app in a window with the outside world replaced: page loader, clipboard, address
// opener, preferences, timers, analytics and cover art. Tests act through widgets and the router
// and wait on conditions, since storage answers arrive later through the main loop.
class UgPlaylistImportRootTest : public test::StartedRootTest {
protected:
    void SetUp() override {
        // A skip in SetUp also skips the test body, so a machine without a display reports no
        // false failure.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // Four entries with one "Pro" at index 2, so three can be imported and indices 0, 1 and 3
        // start out selected.
        loader->pages[kSiteLink + "domenica"] = pageData(
            {{"songbook", {{"name", "Concerto di domenica"}}},
             {"songbookTabs",
              {{{"tab", playlistEntry("Yellow", "Chords", "coldplay/yellow-chords-101")}},
               {{"tab", playlistEntry("Fix You", "Chords", "coldplay/fix-you-chords-102")}},
               {{"tab", playlistEntry("Clocks", "Pro", "coldplay/clocks-pro-103")}},
               {{"tab", playlistEntry("Trouble", "Tabs", "coldplay/trouble-tabs-104")}}}}});
        // An empty name, to be filled in by the screen, and a second song whose page fails, so a
        // run over these three stops in the middle.
        loader->pages[kAppLink + "guasta"] = pageData(
            {{"songbook", {{"name", ""}}},
             {"songbookTabs",
              {{{"tab", playlistEntry("Yellow", "Chords", "coldplay/yellow-chords-101")}},
               {{"tab", playlistEntry("Rotta", "Chords", "coldplay/rotta-chords-105")}},
               {{"tab", playlistEntry("Trouble", "Tabs", "coldplay/trouble-tabs-104")}}}}});
        for (const char* path : {"coldplay/yellow-chords-101", "coldplay/fix-you-chords-102",
                                 "coldplay/trouble-tabs-104", "coldplay/rotta-chords-105"}) {
            const std::string url = kRootTabs + path;
            // The song name is cut from the path: "coldplay/yellow-chords-101" becomes
            // "yellow-chords-101", then "yellow", then "Yellow". For "fix-you-chords-102" the cut
            // leaves "Fix", which is put right when the page is built.
            std::string song = path;
            song = song.substr(song.find('/') + 1);
            song = song.substr(0, song.find('-'));
            song[0] = static_cast<char>(std::toupper(song[0]));
            loader->pages[url] = playlistSongPage(song == "Fix" ? "Fix You" : song);
        }
        // The page for this address exists too but is hidden behind the failure. Clearing
        // `failures` is enough to bring the song back.
        loader->failures[kRootTabs + "coldplay/rotta-chords-105"] = 503;

        // Reads the member when called, so a test can change the clipboard between two presses.
        platform->readClipboard = [this]() -> Task<std::optional<std::string>> {
            Completer<std::optional<std::string>> done;
            done.complete(clipboard);
            return done.task();
        };
        // Records the address with the way it was asked for, " app" or " any", then answers with
        // `opens`, so the order of attempts can be checked.
        platform->open = [this](std::string url, bool outsideBrowser) -> Task<bool> {
            opened.push_back(url + (outsideBrowser ? " app" : " any"));
            Completer<bool> done;
            done.complete(opens);
            return done.task();
        };

        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 780);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        // A Gtk::Window holds a single child, so an earlier root has to be removed before the new
        // one is added.
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        options.overrides.push_back(test::offlineCoverArt());
        // Shared with the fixture, so a test can still script pages and read the counters after
        // the app has started.
        options.overrides.push_back(ugWebViewServiceProvider.overrideWithValue(loader));
        options.overrides.push_back(preferencesStoreProvider.overrideWithValue(preferences));
        // The pause between songs, the typing delay and the notice's time run on this clock, so
        // they pass when a test advances it and not by real waiting.
        options.overrides.push_back(timerSourceProvider.overrideWithValue(timers));
        options.overrides.push_back(analyticsServiceProvider.overrideWithValue(analytics));
        options.overrides.push_back(ugPlaylistHintPlatformProvider.overrideWithValue(platform));
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        // The start goes on through the main loop, so it is pumped until the app is running; the
        // root's widgets are not looked for before that.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        settle();
    }

    // A missing label and an empty one both give "", so a check for text also covers that the
    // label is there.
    std::string text(const std::string& name) {
        auto* label = find<Gtk::Label>(name);
        return label ? std::string(label->get_text()) : "";
    }
    // Null while the import screen is not shown. The controller belongs to the view, so the
    // pointer must be fetched again after navigation and not kept.
    UgPlaylistImportController* controller() {
        auto* view = find<UGPlaylistImportView>("ug_playlist_import_view");
        return view ? &view->controller() : nullptr;
    }
    // Also says loading when there is no screen at all; to tell the two apart, check controller()
    // as well.
    UgPlaylistImportPhase phase() { return controller() ? controller()->current().phase : UgPlaylistImportPhase::loading; }
    // The index counts rows as listed, unsupported ones included, so 2 is the Pro entry of the
    // first playlist. The row is looked up anew on each tap.
    void tapEntry(std::size_t index) {
        std::vector<Gtk::EventBox*> all;
        findAllNamed<Gtk::EventBox>(root(), "ug_playlist_entry", all);
        ASSERT_LT(index, all.size());
        // Zeroed first, then given just what a release of the main button needs. The event window
        // stays null for a row that is not realized.
        GdkEventButton event{};
        event.type = GDK_BUTTON_RELEASE;
        event.button = 1;
        event.window = all[index]->get_window() ? all[index]->get_window()->gobj() : nullptr;
        gboolean handled = FALSE;
        // The signal returns a boolean, so the emit call needs a place to write it, even though
        // the value is not used here.
        g_signal_emit_by_name(all[index]->gobj(), "button-release-event", &event, &handled);
        settle();
    }
    std::string actionLabel(const std::string& name) { return text(name + "_label"); }
    // Switches theme, language and width on the running app. The width is accepted within 10
    // pixels, because the resize is carried out later and need not be exact.
    void look(AppThemeMode mode, const char* locale, int width) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        window->resize(width, 780);
        settle();
        ASSERT_TRUE(waitFor([&] { return std::abs(window->get_allocated_width() - width) < 10; }));
    }
    // Draws the window into an image instead of grabbing the screen. The pictures are written for
    // people to look at; nothing is compared. Without BRAMET_BINARY_DIR they land under the
    // current folder.
    void shoot(const std::string& name) {
        settle();
        const auto folder =
            std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR") : ".") /
            "screenshots";
        std::filesystem::create_directories(folder);
        // Carries out a pending resize first, so the size read below is the one the widgets are
        // laid out for.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        const int w = window->get_allocated_width();
        const int h = window->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / ("ug_playlist_" + name + ".png")).string());
    }
    // From the first window to the idle web import screen (Ultimate Guitar).
    void openWebImport() {
        // Each step waits for its widget before clicking, since the screens and the sheet appear
        // through the main loop. The sheet has to be accepted and gone before the card can be
        // used.
        ASSERT_TRUE(waitFor([&] { return has("home_welcome_add"); }));
        click("home_welcome_add");
        ASSERT_TRUE(waitFor([&] { return has("card_web"); }));
        click("card_web");
        ASSERT_TRUE(waitFor([&] { return has("ug_disclaimer_sheet"); }));
        click("ug_disclaimer_accept");
        ASSERT_TRUE(waitFor([&] { return !has("ug_disclaimer_sheet"); }));
        // Either form will do: which one shows depends on the stored collapsed setting.
        ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint") || showing("ug_playlist_hint_compact"); }));
    }
    void openPlaylist(const std::string& link) {
        // Stored beforehand so that the notice does not come up over the playlist screen and hold
        // back the load.
        preferences->setBool("ug_disclaimer_accepted", true);
        router().push("/web-import/playlist", link);
        // Returns once the load has an outcome, ready or failed; the caller checks which.
        ASSERT_TRUE(waitFor([&] { return phase() != UgPlaylistImportPhase::loading && controller(); }));
    }
    // Reads a setlist through its watch and returns the titles in order. The subscription lives
    // until the function returns, since its callback writes to a local. A failed outcome is
    // ignored, so the wait runs out and the check fails. An entry without a score shows as "?".
    std::vector<std::string> setlistSongs(const std::string& uuid) {
        std::optional<std::vector<std::string>> titles;
        auto subscription = scope().get(setlistRepositoryProvider).watchSetlistItems(uuid, [&](auto outcome) {
            if (!outcome.ok()) return;
            std::vector<std::string> out;
            for (const auto& item : outcome.value()) out.push_back(item.score ? item.score->title() : "?");
            titles = out;
        });
        EXPECT_TRUE(waitFor([&] { return titles.has_value(); }));
        return titles.value_or(std::vector<std::string>{});
    }
    // Counts the finished-import events so far, over the whole test and not per run.
    int importDoneCount() {
        int n = 0;
        for (const auto& e : analytics->events) n += e.event == AnalyticsEvent::importDone ? 1 : 0;
        return n;
    }

    test::TempDir dir;
    std::shared_ptr<ScriptedLoader> loader = std::make_shared<ScriptedLoader>();
    // This version's notes seen: a song the test saves would open What's new over its screen.
    std::shared_ptr<test::MemoryPreferencesStore> preferences = test::notesSeenPreferences();
    std::shared_ptr<test::RecordingAnalyticsService> analytics = std::make_shared<test::RecordingAnalyticsService>();
    std::shared_ptr<UgPlaylistHintPlatform> platform = std::make_shared<UgPlaylistHintPlatform>();
    // Unset stands for a clipboard without text.
    std::optional<std::string> clipboard;
    bool opens = true;
    std::vector<std::string> opened;
};

TEST_F(UgPlaylistImportRootTest, APastedPlaylistBecomesSongsAndASetlist) {
    openWebImport();
    EXPECT_TRUE(showing("ug_playlist_hint"));
    shoot("card_full_en_light_narrow");

    // The link sits in the middle of other text and carries an extra parameter. The page is
    // scripted under the bare address, so both have to be stripped before loading.
    clipboard = "our set: " + kSiteLink + "domenica&utm=share";
    // Set before the press, so the loading state stays on screen long enough to be checked.
    loader->hold.insert(kSiteLink + "domenica");
    click("ug_playlist_hint_paste");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import/playlist"; }));
    // The read starts once the stored notice answer is back from its worker.
    ASSERT_TRUE(waitFor([&] { return loader->held.count(kSiteLink + "domenica") == 1; }));
    EXPECT_TRUE(showing("ug_playlist_loading"));
    shoot("loading_en_light_narrow");
    loader->release(kSiteLink + "domenica");
    ASSERT_TRUE(waitFor([&] { return phase() == UgPlaylistImportPhase::ready; }));
    EXPECT_EQ(text("ug_playlist_title"), "Concerto di domenica");
    EXPECT_EQ(text("ug_playlist_line"), "Ultimate Guitar playlist  ·  4 songs");
    EXPECT_EQ(text("ug_playlist_list_label"), "3 selected");
    EXPECT_EQ(actionLabel("ug_playlist_import"), "Import 3 songs");
    EXPECT_EQ(find<Gtk::Button>("ug_playlist_select_all")->get_label(), "Deselect all");

    // With everything selected the button clears the selection, and pressed again it picks the
    // importable entries: index 2 stays out.
    click("ug_playlist_select_all");
    EXPECT_EQ(actionLabel("ug_playlist_import"), "No songs selected");
    EXPECT_FALSE(find<Gtk::Button>("ug_playlist_import")->get_sensitive());
    EXPECT_EQ(text("ug_playlist_list_label"), "0 selected");
    click("ug_playlist_select_all");
    EXPECT_EQ(controller()->current().selected, (std::set<int>{0, 1, 3}));

    tapEntry(2);  // the Pro entry cannot be chosen
    tapEntry(3);  // Trouble is left out
    EXPECT_EQ(controller()->current().selected, (std::set<int>{0, 1}));
    EXPECT_EQ(actionLabel("ug_playlist_import"), "Import 2 songs");
    EXPECT_EQ(find<Gtk::Button>("ug_playlist_select_all")->get_label(), "Select all");
    shoot("ready_en_light_narrow");

    loader->hold.insert(kRootTabs + "coldplay/fix-you-chords-102");
    click("ug_playlist_import");
    // Yellow's page answers at once, but Fix You is not requested until the fake clock moves, so
    // the pause can be observed here.
    ASSERT_TRUE(waitFor([&] { return controller()->current().statusAt(0) == UgPlaylistItemStatus::imported; }));
    EXPECT_EQ(loader->countFor(kRootTabs + "coldplay/fix-you-chords-102"), 0);  // waiting out the pause
    // The length of the controller's pause between songs; after it the held load of Fix You
    // begins.
    timers->advance(2s);
    ASSERT_TRUE(waitFor([&] { return loader->held.size() == 1; }));
    EXPECT_EQ(text("ug_playlist_list_label"), "1 of 2");
    EXPECT_TRUE(has("ug_playlist_stop"));
    EXPECT_FALSE(find<Gtk::Switch>("ug_playlist_create_setlist_switch")->get_sensitive());
    shoot("running_en_light_narrow");

    // Back during the run asks first; keeping on lets it finish.
    click("ug_playlist_back");
    ASSERT_TRUE(waitFor([&] { return has("ug_playlist_leave_sheet"); }));
    shoot("leave_sheet_en_light_narrow");
    click("ug_playlist_leave_keep");
    ASSERT_TRUE(waitFor([&] { return !has("ug_playlist_leave_sheet"); }));
    EXPECT_EQ(phase(), UgPlaylistImportPhase::running);
    // Finishes the run that went on behind the leave sheet; asking the question neither stopped
    // nor cancelled it.
    loader->release(kRootTabs + "coldplay/fix-you-chords-102");
    ASSERT_TRUE(waitFor([&] { return phase() == UgPlaylistImportPhase::done; }));
    EXPECT_EQ(text("ug_playlist_list_label"), "2 songs imported");
    EXPECT_EQ(actionLabel("ug_playlist_open_setlist"), "Open the setlist");
    ASSERT_TRUE(waitFor([&] { return importDoneCount() == 1; }));
    shoot("done_en_light_narrow");

    // Read now, since the controller goes away with the screen once the setlist opens.
    const std::string setlist = controller()->current().setlistUuid.value_or("");
    ASSERT_FALSE(setlist.empty());
    EXPECT_EQ(setlistSongs(setlist), (std::vector<std::string>{"Yellow", "Fix You"}));
    click("ug_playlist_open_setlist");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/setlists/" + setlist; })) << router().location();
    // Back from the setlist lands on the web import, not on the finished playlist, so the setlist
    // took that screen's place in the history.
    router().back();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import"; })) << router().location();
    // A run that brought songs leaves the card compact.
    ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_compact"); }));
    // Checked apart from the card, because the setting is stored later than the screen changes.
    EXPECT_TRUE(waitFor([&] { return preferences->getBool("ug_playlist_hint_collapsed") == std::optional<bool>(true); }));
    shoot("card_compact_en_light_narrow");
    router().back();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/"; })) << router().location();
}

// Typed key by key, a playlist link opens only once the typing pauses, not
// at the first prefix that already reads as a link.
TEST_F(UgPlaylistImportRootTest, ATypedLinkWaitsForThePause) {
    openWebImport();
    auto& entry = find<BrametSearchField>("ug_search_field")->entry();
    const std::string link = kSiteLink + "domenica";
    for (char c : link) {
        // insert_text takes the position by reference and moves it on, so it needs a variable.
        // Starting from the text length appends the character at the end.
        int at = entry.get_text_length();
        entry.insert_text(std::string(1, c), 1, at);
        settle();
        // Holds for each prefix, as the fake clock stands still while typing. Some prefixes
        // already read as a link, and opening one would load a cut-off token.
        ASSERT_EQ(router().location(), "/web-import") << "opened at " << entry.get_text();
    }
    // Exactly the typing delay, counted from the last key.
    timers->advance(UGSearchView::kDebounce);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import/playlist"; }));
    ASSERT_TRUE(waitFor([&] { return phase() != UgPlaylistImportPhase::loading && controller(); }));
    // A shortened token has no scripted page and would answer 404, so this title proves that the
    // full link was used.
    EXPECT_EQ(text("ug_playlist_title"), "Concerto di domenica") << "the whole token was read";
}

TEST_F(UgPlaylistImportRootTest, AStoppingFailureWaitsForAResumeAndLeavingMidRunStops) {
    look(AppThemeMode::dark, "es", 1280);
    openPlaylist(kAppLink + "guasta");
    ASSERT_EQ(phase(), UgPlaylistImportPhase::ready);
    // A playlist without a name takes the source's name, here and for its setlist.
    EXPECT_EQ(text("ug_playlist_title"), "Playlist de Ultimate Guitar");
    shoot("ready_es_dark_wide");
    click("ug_playlist_import");
    ASSERT_TRUE(waitFor([&] { return phase() == UgPlaylistImportPhase::interrupted; }, 500ms));
    // Yellow is stored, Rotta meets the 503 and Trouble is left untouched: the site being
    // unavailable ends the run instead of failing song after song.
    EXPECT_EQ(controller()->current().statuses,
              (std::vector{UgPlaylistItemStatus::imported, UgPlaylistItemStatus::failed, UgPlaylistItemStatus::waiting}));
    EXPECT_EQ(controller()->current().failure, UgImportFailure::siteUnavailable);
    EXPECT_TRUE(showing("ug_playlist_hint_notice"));
    EXPECT_EQ(actionLabel("ug_playlist_resume"), "Reanudar");
    // The failed song counts as processed, so the label says 2 of 3 with just one song stored.
    EXPECT_EQ(text("ug_playlist_list_label"), "2 de 3");
    // An interrupted run that brought a song is reported as well, without waiting for the resume.
    EXPECT_EQ(importDoneCount(), 1);
    shoot("interrupted_es_dark_wide");

    // Resumed with the site back, the third song is held; back and Stop leave.
    loader->failures.clear();
    // Rotta is retried first and succeeds, so the run comes to rest on the open load of Trouble,
    // with work in hand when the user leaves.
    loader->hold.insert(kRootTabs + "coldplay/trouble-tabs-104");
    click("ug_playlist_resume");
    ASSERT_TRUE(waitFor([&] { return loader->held.size() == 1; }, 500ms));
    // Back through the router has to ask as well, not just the screen's own button.
    router().back();
    ASSERT_TRUE(waitFor([&] { return has("ug_playlist_leave_sheet"); }));
    shoot("leave_sheet_es_dark_wide");
    click("ug_playlist_leave_stop");
    ASSERT_TRUE(waitFor([&] { return router().location() != "/web-import/playlist"; }));
    // Stop cancels the load of Trouble once; its page therefore does not arrive after the screen
    // is gone.
    EXPECT_EQ(loader->cancels, 1);
    // The resumed run brought Rotta: only that one is reported.
    EXPECT_EQ(importDoneCount(), 2);
    // What was stored stays: Yellow and Rotta.
    std::optional<std::int64_t> songs;
    // A failed count becomes -1, so it ends the wait and fails the comparison, in place of looking
    // like an answer that has not come.
    scope().get(scoreRepositoryProvider).countSongs([&](auto outcome) { songs = outcome.ok() ? outcome.value() : -1; });
    ASSERT_TRUE(waitFor([&] { return songs.has_value(); }));
    EXPECT_EQ(*songs, 2);
}

TEST_F(UgPlaylistImportRootTest, WideTheSetlistOpensInItsPaneInPlaceOfTheImport) {
    look(AppThemeMode::light, "en", 1280);
    openPlaylist(kSiteLink + "domenica");
    click("ug_playlist_import");
    ASSERT_TRUE(waitFor([&] { return phase() == UgPlaylistImportPhase::done; }, 500ms));
    const std::string setlist = controller()->current().setlistUuid.value_or("");
    // All three importable songs in playlist order; the Pro entry between the last two leaves no
    // gap.
    EXPECT_EQ(setlistSongs(setlist), (std::vector<std::string>{"Yellow", "Fix You", "Trouble"}));
    click("ug_playlist_open_setlist");
    // Compared by its ending, since in the wide layout the setlist opens in a pane and the
    // location may have more in front.
    ASSERT_TRUE(waitFor([&] { return router().location().ends_with("/setlists/" + setlist); })) << router().location();
    EXPECT_FALSE(has("ug_playlist_import_view"));
}

// Neither address is scripted, so both loads answer 404. The difference in wording comes from the
// link's form alone.
TEST_F(UgPlaylistImportRootTest, AGonePlaylistIsWordedByItsLinksForm) {
    struct Case { std::string link; std::string title; };
    const Case cases[] = {
        {kAppLink + "sparita", "This link no longer works"},
        {kSiteLink + "sparita", "Playlist not found"},
    };
    for (const auto& c : cases) {
        openPlaylist(c.link);
        ASSERT_EQ(phase(), UgPlaylistImportPhase::loadFailed) << c.link;
        EXPECT_EQ(text("ug_playlist_failed_title"), c.title);
        EXPECT_TRUE(has("ug_playlist_retry"));
        // The old screen must be gone before the next case, or phase() would read its loadFailed
        // and the wait in openPlaylist would end too early.
        router().pop();
        ASSERT_TRUE(waitFor([&] { return !has("ug_playlist_import_view"); }));
    }
    int failed = 0;
    for (const auto& e : analytics->events) failed += e.event == AnalyticsEvent::importFailed ? 1 : 0;
    // One per failed load; counted before the Italian load below, which fails as well.
    EXPECT_EQ(failed, 2);
    look(AppThemeMode::light, "it", 420);
    openPlaylist(kSiteLink + "sparita");
    EXPECT_EQ(text("ug_playlist_failed_title"), "Playlist non trovata");
    shoot("load_failed_it_light_narrow");
}

TEST_F(UgPlaylistImportRootTest, TheHintCardsPasteAndOpen) {
    openWebImport();
    // No link: the notice for 4 s after the last press.
    clipboard = "just some words";
    click("ug_playlist_hint_paste");
    EXPECT_EQ(text("ug_playlist_hint_notice"), "There is no Ultimate Guitar playlist or song link in the clipboard.");
    // The second press comes 3 s after the first and restarts the time. At 6 s the notice is still
    // up, which it would not be if it still ended at 4 s; one second later, 4 s after the second
    // press, it is gone.
    timers->advance(3s);
    // An unset clipboard gets the same notice as text without a link.
    clipboard.reset();
    click("ug_playlist_hint_paste");
    timers->advance(3s);
    settle();
    auto* card = find<UgPlaylistHintCard>("ug_playlist_hint");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->notice().has_value());
    shoot("card_notice_en_light_narrow");
    timers->advance(1s);
    settle();
    EXPECT_FALSE(card->notice().has_value());

    // Nothing opens the site: the app is asked first, then any handler.
    opens = false;
    click("ug_playlist_hint_open");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.ultimate-guitar.com/ app",
                                                "https://www.ultimate-guitar.com/ any"}));
    EXPECT_EQ(card->notice(), std::optional<std::string>("Can't open Ultimate Guitar."));

    // Collapsed, the card stays compact when the screen opens again.
    click("ug_playlist_hint_collapse");
    ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_compact"); }));
    look(AppThemeMode::dark, "en", 1280);
    shoot("card_compact_en_dark_wide");
    click("ug_playlist_hint_expand");
    ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint"); }));
    shoot("card_full_en_dark_wide");
    look(AppThemeMode::light, "it", 420);
    // Leaves the screen and opens it anew, so the card is built again from the stored setting; it
    // was expanded last and comes back full, now in Italian.
    router().pop();
    router().push("/web-import");
    ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint"); }));
    EXPECT_EQ(find<Gtk::Button>("ug_playlist_hint_open")->get_label(), "Apri Ultimate Guitar");
    shoot("card_full_it_light_narrow");

    // A song link wins over a playlist link and is fetched on this screen.
    clipboard = kAppLink + "domenica " + kRootTabs + "coldplay/yellow-chords-101";
    click("ug_playlist_hint_paste");
    // The request shows that the song was really taken up; the location alone would also pass if
    // the paste had done nothing.
    ASSERT_TRUE(waitFor([&] { return loader->countFor(kRootTabs + "coldplay/yellow-chords-101") == 1; }));
    EXPECT_NE(router().location(), "/web-import/playlist");
}

}  // namespace
}  // namespace bramet

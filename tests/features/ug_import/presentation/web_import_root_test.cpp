// The web import on the real app, from the first window, against a loopback
// Accordi e Spartiti: add-song sheet, From the web, the legal notice, typing
// and pausing, the results, a song to the editor as a draft; Retry after a
// 503; a pasted link fetched at once; the lyrics-only and same-song sheets;
// the site sheet and the no-results page; Chordie and Classic Country searched,
// fetched and pasted. Pictures go to
// <build>/screenshots/web_import_*.png.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/settings.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#include "core/data/network/soup_http_client.hpp"
#include "app/presentation/start_up.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/theme/theme_selection.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "features/viewer/presentation/versions/version_tabs.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/ug_import/data/repositories/accordi_spartiti_repository.hpp"
#include "features/ug_import/data/repositories/chordie_repository.hpp"
#include "features/ug_import/data/repositories/classic_country_repository.hpp"
#include "features/ug_import/data/services/classic_country_index_store.hpp"
#include "features/ug_import/data/repositories/web_view_ug_repository.hpp"
#include "features/ug_import/data/repositories/worship_together_repository.hpp"
#include "features/editor/presentation/editor_version_session.hpp"
#include "features/ug_import/presentation/providers/headless_site_page_reader.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"
#include "features/ug_import/presentation/providers/ug_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_http_server.hpp"
#include "support/fake_timer_source.hpp"
#include "support/started_root_test.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/test_paths.hpp"
#include "support/offline_cover_art.hpp"

namespace bramet {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;

const std::string kSongUrl = "https://www.accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/";

// Builds a reply from a fixture page. The status is independent of the body, so a results page or
// an empty page can also be sent as a 503 or a 404. A fixture that cannot be read becomes an empty
// body, not a test failure at this point: a mistyped name shows up later, as a wait that is not
// met.
FakeReply importPage(const std::string& name, int status = 200) {
    FakeReply reply;
    reply.status = status;
    reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/accordi_e_spartiti" / name).value_or("");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Collects every widget with the name, since the rows of a list share one. The walk is depth first
// and takes children in container order, so the indexes in `out` follow the order on the screen. A
// widget with the right name but another type is left out, though its children are still visited.
// Results are appended, so callers pass an empty vector.
template <typename T>
void findAllImportNamed(Gtk::Widget& root, const std::string& name, std::vector<T*>& out) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) out.push_back(typed);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) findAllImportNamed<T>(*child, name, out);
    }
}

// Starts the whole app in a window of its own, with the song sites, the preferences, the cover art
// and the clock replaced. SetUp calls makeRegistry through the virtual table, when the derived
// fixture's fields already exist, so a derived class changes the sites by overriding that one
// method. The tests then work by widget name through click, type and tapRow, and read the outcome
// from the router, the controller, the preferences or the requests the servers recorded.
class WebImportRootTest : public test::StartedRootTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so nothing below
        // runs without a display.
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // The site's search answers by query: "vita" finds songs, "errore" fails
        // (503 until `searchFails` is cleared), "lento" never answers.
        site.route("/", [this](const test::RecordedRequest& request) {
            // The query is compared in lower case, so a search for "Vita Nessuno", made from a
            // saved song's title and artist, finds the same songs as a typed "vita".
            std::string asked = request.queryValue("s");
            std::transform(asked.begin(), asked.end(), asked.begin(), [](unsigned char c) { return std::tolower(c); });
            // This check has to come before the one for results. While searchFails is true
            // "errore" ends here with a 503; once a test clears it, the same word falls through to
            // the line that serves search_vita.html, and Retry gets three songs for an unchanged
            // query.
            if (asked == "errore" && searchFails) return importPage("search_empty.html", 503);
            if (asked == "lento") return FakeReply::never();
            if (asked.find("vita") != std::string::npos || asked == "errore") return importPage("search_vita.html");
            return importPage("search_empty.html");
        });
        site.script("/accordi/italiani/lucio-mare/la-vita-nuova/", {importPage("song_la_vita_nuova.html")});
        site.script("/accordi/italiani/coro-alpino/solo-testo/", {importPage("song_solo_testo.html")});
        site.script("/accordi/italiani/banda-del-porto/vita-di-paese/", {importPage("song_vita_di_paese.html")});
        auto registry = makeRegistry();

        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 760);
        StartUpOptions options;
        // The folder is copied into the lambda, so the app's data goes to the test's own temporary
        // directory and one test's songs do not reach another.
        options.appDataFolder = [folder = dir.path()] { return folder; };
        // A Gtk::Window holds a single child, so the previous root has to be taken out before the
        // new one is added. Without this a second call would leave the old root in place.
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        options.overrides.push_back(test::offlineCoverArt());
        options.overrides.push_back(songSiteRegistryProvider.overrideWithValue(registry));
        options.overrides.push_back(preferencesStoreProvider.overrideWithValue(preferences));
        // With the fake clock the pause after typing does not end by itself: a search starts only
        // when the test moves the time, so a slow machine cannot start one early.
        options.overrides.push_back(timerSourceProvider.overrideWithValue(timers));
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        // startApp returns before the app is ready, so the main loop is run until the running
        // phase. Looking for widgets or providers before that would be a race.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        settle();
    }
    // The sites the app will know, here Accordi e Spartiti alone. That is why the site sheet in
    // these tests offers no other site, and why its notice is the first one shown. An override
    // must point each repository at a loopback server through SongSiteEndpoints, or the test would
    // ask the real site.
    virtual std::shared_ptr<SongSiteRegistry> makeRegistry() {
        auto registry = std::make_shared<SongSiteRegistry>();
        // "lento" must stay loading while the test looks, however slow the machine.
        registry->add(std::make_shared<AccordiSpartitiRepository>(
            std::make_shared<SoupHttpClient>(), SongSiteEndpoints({{"accordi_e_spartiti", site.baseUrl()}}),
            SitePageOptions{.timeout = std::chrono::hours(1)}));
        return registry;
    }

    // Names the part of the search screen now showing, taking the first of the four that does. The
    // result is empty when the screen is not there or when none of the four shows, so callers
    // compare with one name inside a wait instead of testing for a non-empty answer.
    std::string body() {
        auto* stack = find<Gtk::Widget>("ug_search_view");
        if (!stack) return "";
        for (const char* child : {"ug_idle", "ug_loading", "ug_error", "ug_results_list"}) {
            if (showing(child)) return child;
        }
        return "";
    }
    UGImportController& controller() { return scope().get(ugImportProvider); }
    // Sets theme, language and width together for the pictures. The inputs are made afresh, so
    // everything but the mode takes its default. The height stays at 760, and the call settles but
    // does not check that the window took the new width.
    void look(AppThemeMode mode, const char* locale, int width) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        window->resize(width, 760);
        settle();
    }
    // Draws the window's widget tree into an image of the window's own size, so nothing else on
    // the display can get into the picture. It compares nothing: the PNG is for a person to look
    // at, and a second call with the same name overwrites the first.
    void shoot(const std::string& name) {
        settle();
        const auto folder =
            std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR") : ".") /
            "screenshots";
        std::filesystem::create_directories(folder);
        // Carries out any pending resize now, so that the sizes read below belong to the present
        // contents and not to the layout before the last change.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        const int w = window->get_allocated_width();
        const int h = window->get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / ("web_import_" + name + ".png")).string());
    }
    // From the first window to the web import screen with its notice accepted.
    void openFromAddSongSheet() {
        ASSERT_TRUE(waitFor([&] { return has("home_welcome_add"); }));
        click("home_welcome_add");
        ASSERT_TRUE(waitFor([&] { return has("card_web"); }));
        click("card_web");
        ASSERT_TRUE(waitFor([&] { return has("ug_disclaimer_sheet"); }));
        // The notice lies over the import screen, so the route is already /web-import before
        // anything is accepted. Declining has to navigate away again.
        EXPECT_EQ(router().location(), "/web-import");
    }
    // Waits only until the sheet has closed. The stored choice may arrive later, so a test that
    // reads the preference needs a wait of its own.
    void acceptNotice() {
        click("ug_disclaimer_accept");
        ASSERT_TRUE(waitFor([&] { return !has("ug_disclaimer_sheet"); }));
    }
    // A site picked in the sheet is taken once its notice is written, off the
    // main loop: until the button names it, a search still goes to the old one.
    void waitForSite(SongSite chosen) {
        // The separator is part of the comparison, so a site whose name merely ends with the
        // chosen one's name does not match.
        const std::string named = ": " + std::string(chosen.displayName());
        ASSERT_TRUE(waitFor([&] {
            auto* button = find<Gtk::Button>("song_site_button");
            return button && std::string(button->get_accessible()->get_name()).ends_with(named);
        })) << chosen.id();
    }
    // Replaces the whole text of the field at once instead of sending keys. The app sees it as one
    // change, so the pause before a search starts again with each call, while a recognised link is
    // fetched without that pause.
    void type(const std::string& text) {
        auto* field = find<Gtk::Entry>("search_entry");
        ASSERT_NE(field, nullptr);
        field->set_text(text);
        settle();
    }
    // Looks the rows up afresh at each call. A new search or a return to the list may rebuild
    // them, so the pointers should not be kept across such a step.
    std::vector<Gtk::ListBoxRow*> rows() {
        std::vector<Gtk::ListBoxRow*> out;
        findAllImportNamed<Gtk::ListBoxRow>(root(), "ug_result_row", out);
        return out;
    }
    // Clicks a result by its place in the list, counted from 0. The bound is asserted before the
    // row is used, which is why this returns void: gtest's ASSERT macros leave the function they
    // stand in with a plain return, and the calling test goes on.
    void tapRow(std::size_t index) {
        auto all = rows();
        ASSERT_LT(index, all.size());
        ASSERT_TRUE(test::clickAt(*all[index])) << "result row " << index;
        settle();
    }
    // The draft travels as the extra value of the top route. The pointer form of any_cast gives
    // null for another type instead of throwing, so the answer is nullopt both without a page and
    // on a page that carries no draft. Tests use it as a condition to wait for. The draft is
    // copied, so it stays valid after router().pop().
    std::optional<ScoreDraft> draftOnTop() {
        const auto top = router().topState();
        if (!top) return std::nullopt;
        if (const auto* draft = std::any_cast<ScoreDraft>(&top->extra)) return *draft;
        return std::nullopt;
    }
    std::string snack() { return scope().get(snackBarHostProvider).currentText(); }

    FakeHttpServer site;
    // Read by the search route at each request, so a test can change it between two searches and
    // the next answer follows.
    bool searchFails = true;
    test::TempDir dir;
    // This version's notes seen: the song a test saves would open What's new over its screen.
    std::shared_ptr<test::MemoryPreferencesStore> preferences = test::notesSeenPreferences();
};

// Follows one song all the way: notice, pause after typing, results, draft. It also pins down when
// the search is sent and which fields the draft takes from the page.
TEST_F(WebImportRootTest, FromTheAddSongSheetASearchedSongReachesTheEditorAsADraft) {
    openFromAddSongSheet();
    shoot("notice_en_light_narrow");
    acceptNotice();
    // The choice is written by the preference queue's worker: wait for it.
    EXPECT_TRUE(waitFor([&] {
        return preferences->getBool("site_disclaimer_accepted_accordi_e_spartiti") == std::optional<bool>(true);
    }));
    ASSERT_TRUE(waitFor([&] { return body() == "ug_idle"; }));
    EXPECT_TRUE(has("song_site_button"));
    shoot("idle_en_light_narrow");

    // A pause of 500 ms searches once; a keystroke within it starts the wait again.
    type("vit");
    timers->advance(400ms);
    type("vita");
    timers->advance(400ms);
    settle();
    // By now 800 ms have passed since "vit" but only 400 since "vita". Had the second change not
    // restarted the wait, a search would have gone out at 500 ms and the count would be 1.
    EXPECT_EQ(site.countFor("/"), 0);
    // A further 100 ms is needed to complete the pause. The step given to this wait moves the fake
    // clock on, which a plain wait does not do.
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 50ms));
    EXPECT_EQ(site.countFor("/"), 1);
    EXPECT_EQ(site.requests().back().queryValue("s"), "vita");
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_FALSE(has("no_exact_match_banner"));  // a typed search names no known song
    shoot("results_en_light_narrow");

    tapRow(0);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.title(), "La vita nuova");
    EXPECT_EQ(draft->score.artist(), std::optional<std::string>("Lucio Mare"));
    EXPECT_EQ(draft->score.sourceUrl(), std::optional<std::string>(kSongUrl));
    EXPECT_EQ(draft->score.musicalKey(), std::optional<std::string>("G"));
    ASSERT_NE(chordProTextOf(draft->score.content()), nullptr);
    // rfind with position 0 can match only at the start, so this is a "starts with" check: the
    // song must begin with its first line, with the chords set inline and nothing left over from
    // the page before it.
    EXPECT_EQ(chordProTextOf(draft->score.content())->rfind("[G]Sotto il cielo di [D]sera", 0), 0u);
    // Back from the editor, the results are there again.
    EXPECT_TRUE(std::holds_alternative<UGImportSearchResults>(controller().current()));
}

// Covers a search replaced while it is still running, the wording of a 503 in two languages, and
// Retry with the same query.
TEST_F(WebImportRootTest, AFailedSearchSaysWhyAndRetryRunsItAgain) {
    openFromAddSongSheet();
    acceptNotice();
    type("lento");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_loading"; }, 100ms));
    shoot("loading_en_light_narrow");
    // Typed while "lento" is still waiting for an answer that does not come. The newer search has
    // to take over the screen without the older one finishing.
    type("errore");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_error"; }, 100ms));
    // The code is the kind of failure followed by the HTTP status. Only the word before it is
    // translated, so the same failure reads "Código siteUnavailable:503" in Spanish.
    EXPECT_EQ(find<Gtk::Label>("ug_error_code")->get_text(), "Code siteUnavailable:503");
    EXPECT_EQ(find<Gtk::Label>("ug_error_title")->get_text(), "Accordi e Spartiti is not responding");
    shoot("error_en_light_narrow");
    look(AppThemeMode::dark, "es", 1280);
    // Clears the error first; otherwise the wait below would be met at once by the error page of
    // the earlier search.
    controller().reset();
    type("errore ");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_error"; }, 100ms));
    EXPECT_EQ(find<Gtk::Label>("ug_error_code")->get_text(), "Código siteUnavailable:503");
    shoot("error_es_dark_wide");

    searchFails = false;
    click("ug_retry");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }));
    EXPECT_EQ(rows().size(), 3u);
    shoot("results_es_dark_wide");
}

// Checks that a link is recognised inside other words, brought to its usual form and opened
// without the pause or the search.
TEST_F(WebImportRootTest, APastedLinkIsFetchedAtOnceWithoutASearch) {
    openFromAddSongSheet();
    acceptNotice();
    type("guarda qui http://accordiespartiti.it/accordi/italiani/lucio-mare/la-vita-nuova/?ref=x");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    // The site's searches go to "/" with the words in the parameter s, so a count of 0 there means
    // that no search was made.
    EXPECT_EQ(site.countFor("/"), 0);
    EXPECT_EQ(site.countFor("/accordi/italiani/lucio-mare/la-vita-nuova/"), 1);
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.sourceUrl(), std::optional<std::string>(kSongUrl));
    router().pop();
    settle();
    // The link left the field: nothing is searched when the clock moves on.
    timers->advance(1s);
    settle();
    EXPECT_EQ(site.countFor("/"), 0);
}

TEST_F(WebImportRootTest, ASongWithoutChordsAsksFirstAndRemembersIt) {
    // The test taps the row again quicker than a person could go back and
    // do it: within GTK's double-click time the second press would count as
    // the second of a double-click, which a list takes as no new tap.
    auto settings = Gtk::Settings::get_default();
    const int doubleClickTime = settings->property_gtk_double_click_time();
    settings->property_gtk_double_click_time() = 1;
    // A scope guard rather than an owner: the deleter puts the old double-click time back and
    // frees nothing, since the RefPtr above holds the settings. It runs even when an ASSERT leaves
    // the test early, so later tests in the same process keep the normal value.
    const std::unique_ptr<Gtk::Settings, std::function<void(Gtk::Settings*)>> restore(
        settings.get(), [doubleClickTime](Gtk::Settings* s) { s->property_gtk_double_click_time() = doubleClickTime; });
    openFromAddSongSheet();
    acceptNotice();
    type("vita");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 100ms));
    tapRow(2);  // "Una vita in montagna": lyrics only
    ASSERT_TRUE(waitFor([&] { return has("lyrics_only_sheet"); }));
    shoot("lyrics_only_en_light_narrow");
    click("lyrics_only_back");
    ASSERT_TRUE(waitFor([&] { return !has("lyrics_only_sheet"); }));
    EXPECT_EQ(router().location(), "/web-import");
    // The tag appears after the page was read once and its song turned down. It only marks the
    // row: the second tap below still brings up the question.
    ASSERT_TRUE(waitFor([&] { return has("lyrics_only_tag"); }));
    shoot("results_lyrics_only_pill_en_light_narrow");

    tapRow(2);
    ASSERT_TRUE(waitFor([&] { return has("lyrics_only_sheet"); }));
    click("lyrics_only_import");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    // The whole text is compared, not just its beginning, so anything else of the page that got
    // into the lyrics would fail here.
    EXPECT_EQ(*chordProTextOf(draft->score.content()), "Sulle cime innevate\ncanta il coro alpino");
}

// The saved song and the site's differ in case, "La Vita Nuova" against "La vita nuova", and must
// still be taken as the same song. Choosing to add a version then leads to the editor of the saved
// song, not to a new one.
TEST_F(WebImportRootTest, ASongTheLibraryHasAsksWhereItGoes) {
    bool saved = false;
    Score mine = Score::create(TextContent{"[C]Mia"}, "La Vita Nuova", {.artist = "Lucio Mare"});
    // Saving is asynchronous and the callback writes to a local variable, so the wait that follows
    // is needed both to have the song in the library before the search and to keep the variable
    // alive until it is written.
    scope().get(scoreRepositoryProvider).saveScore(mine, [&](auto) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    look(AppThemeMode::light, "it", 1280);
    // The query goes along as the route's extra value. Nothing is typed in this test, and the
    // search has to start from that value once the notice is accepted.
    router().push("/web-import", std::string("vita"));
    ASSERT_TRUE(waitFor([&] { return has("ug_disclaimer_sheet"); }));
    shoot("notice_it_light_wide");
    acceptNotice();
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 100ms));
    shoot("results_it_light_wide");
    tapRow(0);
    ASSERT_TRUE(waitFor([&] { return has("same_song_sheet"); }));
    shoot("same_song_it_light_wide");
    click("same_song_add_version");
    // Wide, the editor opens in the library pane.
    ASSERT_TRUE(waitFor([&] { return router().location().ends_with("/score/" + mine.uuid() + "/edit"); }))
        << router().location();
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    // Sharing the song's id while having an id of its own is what makes the draft another version
    // of the saved song and not a replacement for it.
    EXPECT_EQ(draft->score.songUuid(), mine.songUuid());
    EXPECT_NE(draft->score.uuid(), mine.uuid());
    EXPECT_EQ(draft->score.sourceUrl(), std::optional<std::string>(kSongUrl));
}

TEST_F(WebImportRootTest, TheSiteSheetAndThePageOfNoResults) {
    openFromAddSongSheet();
    acceptNotice();
    type("zzz");
    ASSERT_TRUE(waitFor([&] { return showing("ug_no_results"); }, 100ms));
    shoot("no_results_en_light_narrow");
    click("ug_search_another_site");
    ASSERT_TRUE(waitFor([&] { return has("song_site_sheet"); }));
    // Only the sites whose pages are read are offered.
    EXPECT_TRUE(has("song_site_accordi_e_spartiti"));
    EXPECT_FALSE(has("song_site_ultimate_guitar"));
    shoot("site_sheet_en_light_narrow");
    click("song_site_accordi_e_spartiti");  // the site already chosen: nothing changes
    ASSERT_TRUE(waitFor([&] { return !has("song_site_sheet"); }));
    // Choosing the current site again must neither clear the query nor search anew, so the page of
    // no results is still there.
    EXPECT_TRUE(showing("ug_no_results"));
    look(AppThemeMode::dark, "en", 420);
    click("song_site_button");
    ASSERT_TRUE(waitFor([&] { return has("song_site_sheet"); }));
    shoot("site_sheet_en_dark_narrow");
}

TEST_F(WebImportRootTest, TheEditorsNewVersionFromTheWebComesBackAsAVersion) {
    // The editor's first-use sheet would cover the version tabs this test presses.
    EditorModesIntroSheet::markShown(*preferences);
    bool saved = false;
    Score mine = Score::create(TextContent{"[C]Mia"}, "Vita", {.artist = "Nessuno"});
    scope().get(scoreRepositoryProvider).saveScore(mine, [&](auto) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return saved; }));
    router().push("/score/" + mine.uuid() + "/edit");
    ScoreEditorView* editor = nullptr;
    // The view can exist before its song is loaded, so the wait also asks for an active session.
    // The pointer is used again after the import, which relies on the editor staying in place
    // under the import screen.
    ASSERT_TRUE(waitFor([&] {
        editor = find<ScoreEditorView>("score_editor_view");
        return editor && editor->get_mapped() && editor->activeSession() != nullptr;
    }));
    click("editor_add_version");
    ASSERT_TRUE(waitFor([&] { return has("new_version_web"); }));
    click("new_version_web");
    ASSERT_TRUE(waitFor([&] { return has("ug_disclaimer_sheet"); }));
    acceptNotice();
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 100ms));
    // The search is made from the title and artist of the song being edited, joined by a blank.
    EXPECT_EQ(site.requests().back().queryValue("s"), "Vita Nessuno");
    ASSERT_NE(find<Gtk::Label>("ug_search_version_of"), nullptr);
    EXPECT_EQ(find<Gtk::Label>("ug_search_version_of")->get_text(), "New version of Vita");
    // None of the hits is the song itself: the banner says so, above the rows.
    ASSERT_EQ(rows().size(), 3u);
    ASSERT_TRUE(has("no_exact_match_banner"));
    shoot("banner_en_light_narrow");

    tapRow(1);  // "Vita di paese": no same-song question while adding a version
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/" + mine.uuid() + "/edit"; }))
        << router().location();
    EXPECT_FALSE(has("same_song_sheet"));
    // The route alone does not show that the version has arrived, since it is the editor's own
    // address again. The new version is placed after the original, at index 1, and is the active
    // one.
    ASSERT_TRUE(waitFor([&] { return editor->versionOrder().size() == 2u; }));
    const std::string added = editor->versionOrder()[1];
    EXPECT_EQ(editor->activeSession()->score.sourceUrl(),
              std::optional<std::string>("https://www.accordiespartiti.it/accordi/italiani/banda-del-porto/vita-di-paese/"));
    EXPECT_EQ(editor->activeSession()->score.songUuid(), mine.songUuid());
    ASSERT_NE(editor->versionTabs()->tab(added), nullptr);
    EXPECT_EQ(editor->versionTabs()->tab(added)->get_accessible()->get_name(), "Accordi e Spartiti");
}

TEST_F(WebImportRootTest, ARowThatFailsToOpenSaysSoOverTheListItKeeps) {
    // Replaces the reply SetUp gave this path, after the app has started but before the page is
    // asked for. The search still lists the song; only opening it fails.
    site.script("/accordi/italiani/banda-del-porto/vita-di-paese/", {importPage("song_no_text.html", 404)});
    openFromAddSongSheet();
    acceptNotice();
    type("vita");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 100ms));
    tapRow(1);
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(snack().rfind("Import is not working. The page loaded but Bramet could not read it.", 0), 0u) << snack();
    EXPECT_EQ(router().location(), "/web-import");
    EXPECT_EQ(body(), "ug_results_list");
    EXPECT_EQ(rows().size(), 3u);
    // The error and the address being fetched must both leave the state while the results stay, so
    // the list is back to rest and not stuck on the failed row.
    ASSERT_TRUE(waitFor([&] {
        const auto* r = std::get_if<UGImportSearchResults>(&controller().current());
        return r && !r->fetchError && !r->fetchingUrl;
    }));
    shoot("fetch_error_en_light_narrow");
}

TEST_F(WebImportRootTest, DecliningTheNoticeLeavesTheScreen) {
    openFromAddSongSheet();
    click("ug_disclaimer_decline");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/"; }));
    // Nothing is stored on a refusal: the value is absent, not false. The next check adds that no
    // request reached the site before consent.
    EXPECT_EQ(preferences->getBool("site_disclaimer_accepted_accordi_e_spartiti"), std::nullopt);
    EXPECT_EQ(site.requests().size(), 0u);
}

// Ultimate Guitar, the default site, against a loopback stand-in: its pages
// load in the real headless browser page (polled every few milliseconds).
class UltimateGuitarRootTest : public WebImportRootTest {
protected:
    static FakeReply ugPage(const std::string& name, int status = 200) {
        FakeReply reply;
        reply.status = status;
        reply.body =
            test::readFile(test::sourceDir() / "tests/fixtures/song_sites/ultimate_guitar" / name).value_or("");
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }

    void SetUp() override {
        // The editor's first-time sheet would stay over the pages this test goes back to.
        EditorModesIntroSheet::markShown(*preferences);
        WebImportRootTest::SetUp();
    }

    std::shared_ptr<SongSiteRegistry> makeRegistry() override {
        // Answers by query and by type: type 200, which the Tab chip sends, gets the list of tabs
        // only. The value is compared as sent, hence both spellings of "yellow". "errore" is
        // tested first, so it fails under any type.
        ug.route("/search.php", [](const test::RecordedRequest& request) {
            const std::string value = request.queryValue("value");
            if (value == "errore") return ugPage("search_empty.html", 503);
            if (value.find("Yellow") == std::string::npos && value.find("yellow") == std::string::npos) {
                return ugPage("search_empty.html");
            }
            return ugPage(request.queryValue("type") == "200" ? "search_yellow_tabs.html" : "search_yellow.html");
        });
        for (const auto& [path, file] : std::vector<std::pair<std::string, std::string>>{
                 {"/tab/coldplay/yellow-chords-101", "tab_yellow_chords.html"},
                 {"/tab/coldplay/yellow-tabs-102", "tab_yellow_tabs.html"},
                 {"/tab/coldplay/yellow-bass-104", "tab_yellow_bass.html"}}) {
            ug.script(path, {ugPage(file)});
        }
        // The loader polls a real browser page that runs in its own process, so it gets real GLib
        // timers; on the fake clock its polling would stand still. 300 rounds of 100 ms give the
        // page up to 30 s.
        auto loader = std::make_shared<WebViewUGService>(
            SongSiteEndpoints({{"ultimate_guitar", ug.baseUrl()}}), std::make_shared<GlibTimerSource>(),
            // A first page may take seconds while the web process starts, far
            // more on a loaded machine: as long as the app's own 30 s, polled faster.
            UgPageLoaderTiming{.pollInterval = 100ms, .rounds = 300, .probeTimeout = 3000ms});
        auto registry = std::make_shared<SongSiteRegistry>();
        registry->add(std::make_shared<WebViewUGRepository>(loader));
        registry->add(std::make_shared<AccordiSpartitiRepository>(
            std::make_shared<SoupHttpClient>(), SongSiteEndpoints({{"accordi_e_spartiti", site.baseUrl()}})));
        return registry;
    }

    std::vector<Gtk::ListBoxRow*> versions() {
        std::vector<Gtk::ListBoxRow*> out;
        findAllImportNamed<Gtk::ListBoxRow>(root(), "ug_variant_row", out);
        return out;
    }
    // Types and lets the full 500 ms pause pass, so the search is already on its way when this
    // returns.
    void searchFor(const std::string& query) {
        type(query);
        timers->advance(500ms);
    }

    FakeHttpServer ug;
};

// Yellow has several versions, so its row leads to the page of versions and not straight to the
// editor. One version is imported with its capo, then another is opened that cannot be.
TEST_F(UltimateGuitarRootTest, AChordsVersionWithCapoReachesTheEditorMovedUpAndAProPageSaysSo) {
    openFromAddSongSheet();
    acceptNotice();
    // This site's consent is kept under a key of its own, without the "site_disclaimer_accepted_"
    // prefix the other sites use.
    EXPECT_TRUE(waitFor([&] { return preferences->getBool("ug_disclaimer_accepted") == std::optional<bool>(true); }));
    EXPECT_EQ(controller().currentSite(), SongSite::ultimateGuitar);
    searchFor("Yellow");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 50ms));
    ASSERT_EQ(rows().size(), 2u);  // Yellow (its Pro version dropped) and Fix You

    tapRow(0);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import/variants"; }));
    ASSERT_TRUE(waitFor([&] { return versions().size() == 3u; }));
    EXPECT_EQ(find<Gtk::Label>("ug_variants_title")->get_text(), "Yellow");
    EXPECT_TRUE(has("ug_variant_acoustic"));
    EXPECT_EQ(find<Gtk::Label>("ug_variant_version")->get_text(), "Ver. 2");  // the first version's "1" shows none
    EXPECT_EQ(find<Gtk::Label>("ug_variant_rating_value")->get_text(), "4.7");  // 4.74
    EXPECT_EQ(find<Gtk::Label>("ug_variant_votes")->get_text(), "(120)");
    shoot("versions_en_light_narrow");

    ASSERT_TRUE(test::clickAt(*versions()[0]));
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.title(), "Yellow");
    EXPECT_EQ(draft->score.sourceUrl(),
              std::optional<std::string>("https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-101"));
    ASSERT_TRUE(draft->settings);
    EXPECT_EQ(draft->settings->capo, std::optional<int>(2));
    const std::string* text = chordProTextOf(draft->score.content());
    ASSERT_NE(text, nullptr);
    // G and D played with capo 2 sound as A and E.
    EXPECT_NE(text->find("[A]Look at the stars, [E]look how they shine"), std::string::npos) << *text;
    EXPECT_NE(text->find("{c: Verse 1}"), std::string::npos) << *text;

    router().pop();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import/variants"; }));
    ASSERT_TRUE(test::clickAt(*versions()[2]));
    ASSERT_TRUE(waitFor([&] { return !snack().empty(); }));
    EXPECT_EQ(router().location(), "/web-import/variants");
    // The message is kept and compared after the loop has settled, so a second message replacing
    // the first would be noticed.
    const std::string told = snack();
    settle();
    EXPECT_EQ(snack(), told);
    shoot("versions_pro_error_en_light_narrow");
}

TEST_F(UltimateGuitarRootTest, TheTabChipAsksTheSiteForTabsOnlyAndAFailedSearchSaysWhy) {
    // Pages are built in the language of the moment: this one is Spanish, dark and wide throughout.
    look(AppThemeMode::dark, "es", 1280);
    openFromAddSongSheet();
    acceptNotice();
    searchFor("Yellow");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 50ms));
    click("ug_filter_button");
    auto* chip = find<Gtk::ToggleButton>("ug_type_chip_Tab");
    ASSERT_NE(chip, nullptr);
    ASSERT_FALSE(chip->get_active());
    click("ug_type_chip_Tab");
    // Both conditions are needed: the last request shows that the site itself was asked for tabs,
    // and the single row shows that its answer has replaced the two rows of before.
    ASSERT_TRUE(waitFor([&] { return ug.requests().back().queryValue("type") == "200" && rows().size() == 1u; }, 50ms));
    tapRow(0);
    ASSERT_TRUE(waitFor([&] { return versions().size() == 1u; }));
    EXPECT_EQ(find<Gtk::Label>("ug_variant_type")->get_text(), "Tablaturas");
    shoot("versions_es_dark_wide");
    ASSERT_TRUE(test::clickAt(*versions()[0]));
    // Waits for the draft instead of a fixed address, because in a wide window the editor opens
    // inside the library pane.
    ASSERT_TRUE(waitFor([&] { return draftOnTop().has_value(); })) << router().location();
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    const std::string* text = chordProTextOf(draft->score.content());
    ASSERT_NE(text, nullptr);
    // The strings of a tablature stay together as one block between the two directives, with the
    // line breaks kept. The repeat mark is set after the block and not inside it.
    EXPECT_NE(text->find("{start_of_tab}\ne|-----------|\nB|-3-------3-|"), std::string::npos) << *text;
    EXPECT_NE(text->find("{end_of_tab}\n[* x2]"), std::string::npos) << *text;
    ASSERT_TRUE(draft->settings);
    EXPECT_EQ(draft->settings->instrumentMode, std::optional<InstrumentMode>(InstrumentMode::guitar));

    // Two steps back, from the editor to the versions and from there to the results. The chip must
    // still be active then, which shows that the filter outlives the visit.
    router().pop();
    router().pop();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import"; }));
    ASSERT_NE(find<Gtk::ToggleButton>("ug_type_chip_Tab"), nullptr);
    ASSERT_TRUE(find<Gtk::ToggleButton>("ug_type_chip_Tab")->get_active());
    click("ug_type_chip_Tab");
    look(AppThemeMode::dark, "it", 420);
    controller().reset();
    searchFor("errore");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_error"; }, 50ms))
        << "shown: " << body() << ", searches asked: " << ug.countFor("/search.php");
    shoot("ug_error_it_dark_narrow");
    look(AppThemeMode::light, "en", 1280);
    shoot("ug_error_en_light_wide");

    // A pasted link on any of the site's hosts is fetched from the tabs host at once.
    type("see http://www.ultimate-guitar.com/tab/coldplay/yellow-chords-101");
    ASSERT_TRUE(waitFor([&] { return draftOnTop().has_value(); }, 50ms)) << router().location();
    EXPECT_EQ(draftOnTop()->score.sourceUrl(),
              std::optional<std::string>("https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-101"));
}

}  // namespace
}  // namespace bramet

namespace bramet {
namespace {

// Chordie and Classic Country beside Accordi e Spartiti, each on a loopback
// stand-in; Classic Country searches its own small index, whose weekly
// refresh waits on a sitemap that never comes.
class ChordieClassicCountryRootTest : public WebImportRootTest {
protected:
    static FakeReply sitePage(const std::string& site, const std::string& name, int status = 200) {
        FakeReply reply;
        reply.status = status;
        reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites" / site / name).value_or("");
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }

    void SetUp() override {
        EditorModesIntroSheet::markShown(*preferences);
        WebImportRootTest::SetUp();
    }

    std::shared_ptr<SongSiteRegistry> makeRegistry() override {
        chordie.route("/result.php", [](const test::RecordedRequest& request) {
            // Only the page that starts at 0 holds the songs. Any later page is empty, so asking
            // for more ends there and does not bring the same hits again.
            const bool river = request.queryValue("q").find("river") != std::string::npos &&
                               request.queryValue("from") == "0";
            return sitePage("chordie", river ? "search_river.html" : "search_empty.html");
        });
        chordie.script("/source-songs/1001/", {sitePage("chordie", "song_shady_river.html")});
        chordie.script("/source-songs/1002/", {sitePage("chordie", "song_removed.html", 451)});
        country.script("/V5nxhVw7.xml", {FakeReply::never()});
        country.script("/red_river_valley_lyrics_chords.html",
                       {sitePage("classic_country", "red_river_valley_lyrics_chords.html")});

        // The index is the app's own asset, not a fixture, so the rows the test expects depend on
        // that file: adding a song with "river" in its title there can change them.
        auto assets = std::make_shared<MemoryAssetBundle>();
        assets->put("assets/sites/classic_country.txt",
                    test::readFile(test::sourceDir() / "assets/sites/classic_country.txt").value_or(""));
        auto client = std::make_shared<SoupHttpClient>();
        const SongSiteEndpoints endpoints({{"accordi_e_spartiti", site.baseUrl()},
                                           {"chordie", chordie.baseUrl()},
                                           {"classic_country", country.baseUrl()}});
        ClassicCountryIndexStore::Options options;
        options.client = client;
        options.assets = assets;
        options.dataFolder = [folder = dir.path() / "cc"] { return folder; };
        options.endpoints = endpoints;
        // The sitemap that never comes must not give up while the test looks
        // at the running refresh, however slow the machine.
        options.pageOptions.timeout = std::chrono::hours(1);
        // Kept in the fixture as well as in the repository, so that a test can ask whether the
        // refresh is still running.
        countryIndex = std::make_shared<ClassicCountryIndexStore>(std::move(options));

        auto registry = std::make_shared<SongSiteRegistry>();
        registry->add(std::make_shared<AccordiSpartitiRepository>(client, endpoints));
        registry->add(std::make_shared<ClassicCountryRepository>(countryIndex, client, endpoints));
        registry->add(std::make_shared<ChordieRepository>(client, endpoints));
        return registry;
    }

    void searchFor(const std::string& query) {
        type(query);
        timers->advance(500ms);
    }
    // "Title, Artist" of every row, as a screen reader names it.
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        for (auto* row : rows()) out.push_back(row->get_accessible()->get_name());
        return out;
    }

    FakeHttpServer chordie;
    FakeHttpServer country;
    std::shared_ptr<ClassicCountryIndexStore> countryIndex;
};

// Chooses another site in the sheet, which brings up that site's own notice, and then opens a hit
// directly, without a page of versions in between.
TEST_F(ChordieClassicCountryRootTest, AChordieHitOpensStraightInTheEditor) {
    look(AppThemeMode::light, "en", 420);
    openFromAddSongSheet();
    acceptNotice();
    ASSERT_TRUE(waitFor([&] { return body() == "ug_idle"; }));
    click("song_site_button");
    ASSERT_TRUE(waitFor([&] { return has("song_site_sheet"); }));
    for (const char* id : {"accordi_e_spartiti", "classic_country", "chordie"}) EXPECT_TRUE(has(std::string("song_site_") + id)) << id;
    shoot("sites_sheet_en_light_narrow");
    click("song_site_chordie");
    ASSERT_TRUE(waitFor([&] { return has("ug_disclaimer_sheet"); }));
    shoot("chordie_notice_en_light_narrow");
    acceptNotice();
    EXPECT_TRUE(waitFor([&] {
        return preferences->getBool("site_disclaimer_accepted_chordie") == std::optional<bool>(true);
    }));
    // Searching before this could still send the words to Accordi e Spartiti, and the Chordie
    // server would have no request to look at.
    waitForSite(SongSite::chordie);

    searchFor("river");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 50ms));
    ASSERT_FALSE(chordie.requests().empty());
    EXPECT_EQ(chordie.requests().front().queryValue("from"), "0");
    ASSERT_EQ(rows().size(), 3u);
    shoot("chordie_results_en_light_narrow");
    tapRow(0);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.title(), "Shady River");
    EXPECT_EQ(draft->score.artist(), std::optional<std::string>("The Porch Pickers"));
    EXPECT_EQ(draft->score.sourceUrl(), std::optional<std::string>("https://www.chordie.com/source-songs/1001/"));
    ASSERT_NE(chordProTextOf(draft->score.content()), nullptr);
    EXPECT_NE(chordProTextOf(draft->score.content())->find("[G]Down by the [C]shady river"), std::string::npos);
}

TEST_F(ChordieClassicCountryRootTest, APastedChordieLinkIsReadFromChordieWhateverTheSiteAndARemovedSongSaysSo) {
    openFromAddSongSheet();
    acceptNotice();
    ASSERT_TRUE(waitFor([&] { return body() == "ug_idle"; }));
    // The notice accepted is Accordi e Spartiti's: that is the chosen site.
    EXPECT_TRUE(waitFor([&] {
        return preferences->getBool("site_disclaimer_accepted_accordi_e_spartiti") == std::optional<bool>(true);
    }));
    type("from a friend: http://chordie.com/source-songs/1001?ref=mail");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    // The pasted address had no www and no closing slash and carried a query. It is fetched in its
    // full form, from Chordie, although Accordi e Spartiti is the chosen site.
    EXPECT_EQ(chordie.countFor("/source-songs/1001/"), 1);
    EXPECT_EQ(site.countFor("/"), 0);
    EXPECT_EQ(draftOnTop()->score.sourceUrl(), std::optional<std::string>("https://www.chordie.com/source-songs/1001/"));
    router().pop();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import"; }));

    look(AppThemeMode::dark, "it", 420);
    type("https://www.chordie.com/source-songs/1002/");
    // With no result list to return to, the failure takes the body of the screen. A row that fails
    // to open from a list is told in the snack bar instead.
    ASSERT_TRUE(waitFor([&] { return body() == "ug_error"; }));
    EXPECT_EQ(find<Gtk::Label>("ug_error_title")->get_text(), "Brano non disponibile");
    EXPECT_EQ(find<Gtk::Label>("ug_error_code")->get_text(), "Codice songRemoved:451");
    shoot("chordie_removed_it_dark_narrow");
}

TEST_F(ChordieClassicCountryRootTest, ClassicCountryAnswersFromItsIndexWhileTheRefreshRuns) {
    look(AppThemeMode::dark, "es", 1280);
    openFromAddSongSheet();
    acceptNotice();
    ASSERT_TRUE(waitFor([&] { return body() == "ug_idle"; }));
    click("song_site_button");
    ASSERT_TRUE(waitFor([&] { return has("song_site_sheet"); }));
    shoot("sites_sheet_es_dark_wide");
    click("song_site_classic_country");
    ASSERT_TRUE(waitFor([&] { return has("ug_disclaimer_sheet"); }));
    acceptNotice();
    waitForSite(SongSite::classicCountry);

    searchFor("river");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 50ms));
    EXPECT_TRUE(countryIndex->refreshing());  // the sitemap never answers
    // "river" also matches inside "Riverside". The artist here comes from the index, while the
    // draft below has "Prairie Trio", so the page's own artist takes precedence once it is read.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Down By The Riverside, Traditional", "Red River Valley, Traditional",
                                                    "Shall We Gather At The River, Traditional"}));
    shoot("country_results_es_dark_wide");
    look(AppThemeMode::light, "en", 420);
    shoot("country_results_en_light_narrow");

    tapRow(1);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.title(), "Red River Valley");
    EXPECT_EQ(draft->score.artist(), std::optional<std::string>("Prairie Trio"));
    const std::string* text = chordProTextOf(draft->score.content());
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->find("[G]From this valley they say you are [D7]going"), std::string::npos) << *text;
}

// Worship Together against a loopback stand-in: its search page loads in the
// real headless browser page, whose own script writes the hits a moment later.
class WorshipTogetherRootTest : public WebImportRootTest {
protected:
    static FakeReply wtPage(const std::string& name) {
        FakeReply reply;
        reply.body =
            test::readFile(test::sourceDir() / "tests/fixtures/song_sites/worship_together" / name).value_or("");
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }

    void SetUp() override {
        EditorModesIntroSheet::markShown(*preferences);
        WebImportRootTest::SetUp();
    }

    std::shared_ptr<SongSiteRegistry> makeRegistry() override {
        // The same page is served for any query; its script adds the hits after loading. A reader
        // that looked at the plain HTML only would find none.
        wt.route("/search-results/", [](const test::RecordedRequest&) { return wtPage("search_results.html"); });
        wt.route("/songs/river-song/", [](const test::RecordedRequest&) { return wtPage("song_river_song.html"); });
        wt.route("/songs/quiet-water/", [](const test::RecordedRequest&) { return wtPage("song_lyrics_only.html"); });
        const SongSiteEndpoints endpoints({{"accordi_e_spartiti", site.baseUrl()}, {"worship_together", wt.baseUrl()}});
        // Like the browser page of Ultimate Guitar, this one lives in real time and needs GLib's
        // timers instead of the fake clock. 200 polls of 100 ms make 20 s.
        auto reader = std::make_shared<HeadlessSitePageReader>(
            endpoints, std::make_shared<GlibTimerSource>(),
            // A first page may take seconds while the web process starts, far
            // more on a loaded machine: as long as the app's own 20 s, polled faster.
            SitePageReaderTiming{.pollInterval = 100ms, .polls = 200, .probeTimeout = 3000ms});
        auto client = std::make_shared<SoupHttpClient>();
        auto registry = std::make_shared<SongSiteRegistry>();
        // The order of adding does not decide which site is chosen at first: Worship Together is
        // added last here, and yet its notice is the one the test meets.
        registry->add(std::make_shared<AccordiSpartitiRepository>(client, endpoints));
        registry->add(std::make_shared<WorshipTogetherRepository>(reader, client, endpoints));
        return registry;
    }

    void searchFor(const std::string& query) {
        type(query);
        timers->advance(500ms);
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> out;
        for (auto* row : rows()) out.push_back(row->get_accessible()->get_name());
        return out;
    }

    FakeHttpServer wt;
};

TEST_F(WorshipTogetherRootTest, ASongOpensWithItsKeyAndTempoAndALyricsOnlySongAsksFirst) {
    look(AppThemeMode::light, "en", 420);
    // The first of the sites read in their fixed order is the one chosen at first.
    openFromAddSongSheet();
    shoot("wt_notice_en_light_narrow");
    acceptNotice();
    EXPECT_TRUE(waitFor([&] {
        return preferences->getBool("site_disclaimer_accepted_worship_together") == std::optional<bool>(true);
    }));
    ASSERT_TRUE(waitFor([&] { return body() == "ug_idle"; }));
    click("song_site_button");
    ASSERT_TRUE(waitFor([&] { return has("song_site_worship_together"); }));
    shoot("wt_sites_sheet_en_light_narrow");
    click("song_site_worship_together");
    ASSERT_TRUE(waitFor([&] { return !has("song_site_sheet"); }));
    // Picking the site that is already chosen, with its notice accepted, must not ask for consent
    // again.
    EXPECT_FALSE(has("ug_disclaimer_sheet"));

    searchFor("river song");
    ASSERT_TRUE(waitFor([&] { return body() == "ug_results_list"; }, 50ms));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"River Song, Sam Lowell", "Quiet Water - Dana Brooks, Dana Brooks",
                                                    "Still Waters, Sam Lowell"}));
    shoot("wt_results_en_light_narrow");
    look(AppThemeMode::dark, "es", 1280);
    shoot("wt_results_es_dark_wide");
    look(AppThemeMode::light, "en", 420);

    tapRow(0);
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.title(), "River Song");
    EXPECT_EQ(draft->score.artist(), std::optional<std::string>("Sam Lowell"));
    EXPECT_EQ(draft->score.sourceUrl(), std::optional<std::string>("https://www.worshiptogether.com/songs/river-song/"));
    // What the editor shows: the key and the tempo filled in.
    ScoreEditorView* editor = nullptr;
    // The key and tempo buffers belong to the active session, so it has to exist before they are
    // read.
    ASSERT_TRUE(waitFor([&] {
        editor = find<ScoreEditorView>("score_editor_view");
        return editor && editor->get_mapped() && editor->activeSession() != nullptr;
    }));
    EXPECT_EQ(editor->activeSession()->keyBuffer->get_text(), "G");
    EXPECT_EQ(editor->activeSession()->bpmBuffer->get_text(), "72");
    ASSERT_TRUE(has("editor_tempo_chip"));
    shoot("wt_editor_en_light_narrow");

    router().pop();
    // Waits for the route and the list together, as the row tapped next must be on the screen and
    // not still under the editor.
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import" && body() == "ug_results_list"; }));
    tapRow(1);
    ASSERT_TRUE(waitFor([&] { return has("lyrics_only_sheet"); }));
    shoot("wt_lyrics_only_en_light_narrow");
    click("lyrics_only_back");
    ASSERT_TRUE(waitFor([&] { return !has("lyrics_only_sheet"); }));
    // Back to results keeps the list, now with the song marked.
    EXPECT_EQ(rows().size(), 3u);
    ASSERT_TRUE(waitFor([&] { return has("lyrics_only_tag"); }));
    // Coming back from the editor and from the sheet uses the results already held: the search
    // page has been loaded only once.
    EXPECT_EQ(wt.countFor("/search-results/"), 1);

    look(AppThemeMode::dark, "it", 1280);
    tapRow(1);
    ASSERT_TRUE(waitFor([&] { return has("lyrics_only_sheet"); }));
    shoot("wt_lyrics_only_it_dark_wide");
    click("lyrics_only_import");
    ASSERT_TRUE(waitFor([&] { return draftOnTop().has_value(); })) << router().location();
    // A song without chords can still have a key. The page's key is taken over, while a missing
    // tempo stays empty and is not replaced by a default.
    EXPECT_EQ(draftOnTop()->score.musicalKey(), std::optional<std::string>("Bb"));
    EXPECT_EQ(draftOnTop()->score.bpm(), std::nullopt);
    ASSERT_NE(chordProTextOf(draftOnTop()->score.content()), nullptr);
    EXPECT_EQ(chordProTextOf(draftOnTop()->score.content())->rfind("{c: Chorus}\n\nQuiet water", 0), 0u);
}

TEST_F(WorshipTogetherRootTest, APastedSongLinkIsReadFromTheSiteWithoutASearch) {
    openFromAddSongSheet();
    acceptNotice();
    ASSERT_TRUE(waitFor([&] { return body() == "ug_idle"; }));
    // Scheme and host are in mixed case, the closing slash is missing, and there are a query and a
    // fragment. All of it has to come down to the one address asked for below.
    type("sent to me: HTTP://WorshipTogether.com/songs/river-song?ref=mail#top");
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    EXPECT_EQ(wt.countFor("/songs/river-song/"), 1);
    EXPECT_EQ(wt.countFor("/search-results/"), 0);
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->score.sourceUrl(), std::optional<std::string>("https://www.worshiptogether.com/songs/river-song/"));
    // Key and tempo come from the song page itself, so a link gives the same draft data as a song
    // found by searching.
    EXPECT_EQ(draft->score.musicalKey(), std::optional<std::string>("G"));
    EXPECT_EQ(draft->score.bpm(), std::optional<int>(72));
}

}  // namespace
}  // namespace bramet

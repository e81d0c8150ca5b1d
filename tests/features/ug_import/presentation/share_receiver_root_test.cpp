// Shared texts and links on the real app, from the first window: a dropped
// Spotify link searches its song on a loopback Accordi e Spartiti and the
// saved song keeps the link; chord text from the Ultimate Guitar app opens
// the editor with the link hint, whose Paste opens the web import of a
// copied song link, or says there is none; an edited draft asks first; a
// text given on the command line with nothing to import says so. Pictures
// go to <build>/screenshots/share_*.png.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>

#include "core/data/network/soup_http_client.hpp"
#include "core/platform/platform_channels.hpp"
#include "core/presentation/root_overlay.hpp"
#include "app/presentation/share_receiver.hpp"
#include "app/presentation/start_up.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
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
#include "features/ug_import/data/repositories/accordi_spartiti_repository.hpp"
#include "features/ug_import/data/services/shared_music_link_resolver.hpp"
#include "features/ug_import/presentation/providers/ug_import_providers.hpp"
#include "features/ug_import/presentation/widgets/ug_link_hint.hpp"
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

// Chords over words under a section name, with no link and no song title: text like this must open
// the editor with the link hint instead of starting a search.
const char* kUgAppText = "[Verse 1]\nC        G\nHello harbor lights\nAm       F\nCarry me home\n";
// Already in the form the app fetches, since expectLinkOpened compares the fetched address with it
// character by character.
const std::string kTabLink = "https://tabs.ultimate-guitar.com/tab/jo-lane/blue-road-chords-1";

// A fixture that cannot be read gives an empty body without a failure here; it would show up later
// as a wait for a result or a song that never comes.
FakeReply page(const std::string& name) {
    FakeReply reply;
    reply.body = test::readFile(test::sourceDir() / "tests/fixtures/song_sites/accordi_e_spartiti" / name).value_or("");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Ultimate Guitar without its hidden page loader: the fetched addresses are
// kept and a small song comes back.
class FakeUgSite : public SongSiteRepository {
public:
    SongSite site() const override { return SongSite::ultimateGuitar; }
    // Finds nothing on purpose: the tests reach this site through a link, so a search sent here by
    // mistake ends without a result row.
    Task<std::vector<UGSearchResult>> search(std::string, int, std::optional<std::string>) override {
        return readyTask(std::vector<UGSearchResult>{});
    }
    Task<UGTabContent> fetchSong(std::string url) override {
        // Kept before the song is handed back, so a non-empty list tells a test that the import
        // has got as far as fetching.
        fetched.push_back(url);
        UGTabContent content;
        content.content = "[Verse]\n[ch]C[/ch]\nBlue road\n";
        content.songName = "Blue Road";
        content.artistName = "Jo Lane";
        content.type = "Chords";
        content.pageUrl = url;
        return readyTask(std::move(content));
    }
    std::vector<std::string> fetched;
};

// Runs the whole app in a real window, with the outside world replaced: loopback servers for the
// song site and the music service, preferences in memory and a clock moved by hand. Each test gets
// a fresh app, already on its home screen.
class ShareReceiverRootTest : public test::StartedRootTest {
protected:
    // The order matters: routes, preferences and overrides must be in place before startApp,
    // because the app may use them as soon as it starts.
    void SetUp() override {
        if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // The search answers by its s parameter. "La vita nuova Lucio Mare" contains "vita" and
        // gets the page with hits; the match is case sensitive and other queries get the empty
        // page.
        site.route("/", [](const test::RecordedRequest& request) {
            return request.queryValue("s").find("vita") != std::string::npos ? page("search_vita.html")
                                                                            : page("search_empty.html");
        });
        site.script("/accordi/italiani/lucio-mare/la-vita-nuova/", {page("song_la_vita_nuova.html")});
        FakeReply spotify;
        spotify.contentType = "text/html; charset=utf-8";
        // &#183; is a middle dot, so the description reads "Lucio Mare · Song · 2015". The artist
        // has to be taken from the part before the first dot.
        spotify.body = R"(<html><head><meta property="og:title" content="La vita nuova">)"
                       R"(<meta property="og:description" content="Lucio Mare &#183; Song &#183; 2015"></head></html>)";
        music.script("/track/4uLU6hMC", {spotify});

        preferences->setBool("site_disclaimer_accepted_accordi_e_spartiti", true);
        preferences->setBool("ug_disclaimer_accepted", true);
        // Makes Accordi e Spartiti the site searched for a shared song; the Ultimate Guitar fake
        // would return no hits.
        preferences->setString("web_import_site", "accordi_e_spartiti");
        // The editor's first-use sheet would race the sheets these tests open.
        EditorModesIntroSheet::markShown(*preferences);
        auto registry = std::make_shared<SongSiteRegistry>();
        // The fixture keeps its own pointer to this fake, so the tests can read which addresses
        // were fetched.
        registry->add(ug);
        registry->add(std::make_shared<AccordiSpartitiRepository>(
            std::make_shared<SoupHttpClient>(), SongSiteEndpoints({{"accordi_e_spartiti", site.baseUrl()}})));
        auto resolver = std::make_shared<SharedMusicLinkResolver>(
            musicClient(), SongSiteEndpoints({{"open.spotify.com", music.baseUrl()}}));

        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 760);
        StartUpOptions options;
        options.appDataFolder = [folder = dir.path()] { return folder; };
        // A GTK window holds a single child, so a root shown earlier has to be removed before the
        // next one is added.
        options.show = [this](Gtk::Widget& root) {
            if (window->get_child()) window->remove();
            window->add(root);
            window->show_all();
        };
        options.maintenance = false;
        options.overrides.push_back(test::offlineCoverArt());
        options.overrides.push_back(songSiteRegistryProvider.overrideWithValue(registry));
        options.overrides.push_back(sharedMusicLinkResolverProvider.overrideWithValue(resolver));
        // The app listens on the same channels object the fixture holds, which lets a test deliver
        // a message as the platform would.
        options.overrides.push_back(platformChannelsProvider.overrideWithValue(channels));
        options.overrides.push_back(preferencesStoreProvider.overrideWithValue(preferences));
        // With this clock, timed things such as the notice move on when a test calls advance, not
        // with real time.
        options.overrides.push_back(timerSourceProvider.overrideWithValue(timers));
        startUp = std::make_unique<AppStartUp>(std::move(options));
        startUp->startApp();
        // Running is not enough: the home screen is built after that, so wait for its button too
        // before a test shares anything.
        ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return startUp->phase() == AppStartUp::Phase::running; }));
        ASSERT_TRUE(waitFor([&] { return has("home_welcome_add"); }));
    }
    // Called from SetUp and not from a constructor, so a derived fixture's override is in force
    // and its members already exist.
    virtual std::shared_ptr<HttpClient> musicClient() { return std::make_shared<SoupHttpClient>(); }

    ShareReceiver& receiver() { return scope().get(shareReceiverProvider); }
    // The draft travels as the extra of the top route. The pointer form of any_cast gives null for
    // another type instead of throwing, so a top page that carries no draft gives nullopt.
    std::optional<ScoreDraft> draftOnTop() {
        const auto top = router().topState();
        if (!top) return std::nullopt;
        if (const auto* draft = std::any_cast<ScoreDraft>(&top->extra)) return *draft;
        return std::nullopt;
    }
    // The root pages' locations, bottom first.
    std::vector<std::string> rootPages() {
        std::vector<std::string> out;
        for (const auto& entry : router().stack(NavigatorId::root)) out.push_back(entry.state.location);
        return out;
    }
    // The copied link was fetched through the web import, which then opened
    // the fetched song in an editor of its own.
    void expectLinkOpened() {
        // The fetch comes first and the editor after it, so the waits follow that order. A failed
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(waitFor([&] { return !ug->fetched.empty(); }));
        EXPECT_EQ(ug->fetched.front(), kTabLink);
        ASSERT_TRUE(waitFor([&] { return draftOnTop() && draftOnTop()->score.title() == "Blue Road"; }));
        const auto pages = rootPages();
        ASSERT_GE(pages.size(), 2u);
        // The import stays just below the new editor. With "/", "/web-import" and "/score/new" on
        // the stack, size 3 minus 2 gives index 1.
        EXPECT_EQ(pages[pages.size() - 2], "/web-import");
    }
    // The clipboard works through the main loop, so let it run once before a Paste asks for the
    // text.
    void copy(const std::string& text) {
        Gtk::Clipboard::get()->set_text(text);
        settle();
    }
    // Gives nullopt both when the hint is gone and when it shows no notice; a test that must tell
    // these apart checks for the hint itself.
    std::optional<std::string> notice() {
        auto* hint = find<UgLinkHint>("ug_link_hint");
        return hint ? hint->noticeSlot().notice() : std::nullopt;
    }
    void openHintEditor() {
        ASSERT_TRUE(receiver().dropped({}, kUgAppText));
        // The end of the location is compared because in a wide window the editor sits in the
        // library pane, under a longer path.
        ASSERT_TRUE(waitFor([&] { return router().location().ends_with("/score/new") && showing("ug_link_hint"); }));
    }
    void look(AppThemeMode mode, const char* locale, int width) {
        AppearanceInputs inputs;
        inputs.mode = mode;
        scope().get(themeControllerProvider).apply(inputs);
        scope().get(appMessagesProvider).setLocale(locale);
        // Sets just the width, as that decides between the narrow and the wide layout; the height
        // stays at 760.
        window->resize(width, 760);
        // Wide, the editor moves to the library pane: wait for the move.
        waitFor([&] { return window->get_allocated_width() == width; });
        settle();
    }
    void shoot(const std::string& name) {
        settle();
        // Without BRAMET_BINARY_DIR the pictures go below the current folder.
        const auto folder =
            std::filesystem::path(std::getenv("BRAMET_BINARY_DIR") ? std::getenv("BRAMET_BINARY_DIR") : ".") /
            "screenshots";
        std::filesystem::create_directories(folder);
        // Carries out pending size changes now, so that the picture does not show the layout from
        // before the last change.
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window->get_allocated_width(),
                                                   window->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        // Draws the widgets straight into the image instead of copying the screen, so other
        // windows cannot cover the picture.
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
        surface->write_to_png((folder / ("share_" + name + ".png")).string());
    }

    FakeHttpServer site;
    FakeHttpServer music;
    std::shared_ptr<FakeUgSite> ug = std::make_shared<FakeUgSite>();
    std::shared_ptr<PlatformChannels> channels = std::make_shared<PlatformChannels>();
    test::TempDir dir;
    // This version's notes seen: a song the test saves would open What's new over its screen.
    std::shared_ptr<test::MemoryPreferencesStore> preferences = test::notesSeenPreferences();
};

// Once the window has drawn, links and texts can be dropped on it: the root
// takes URI lists and every form of plain text, and nothing else.
TEST_F(ShareReceiverRootTest, TheDrawnWindowTakesDroppedLinksAndTexts) {
    Gtk::Widget& target = scope().get(rootOverlayProvider);
    // The list is null until the root has been set up as a drop target, which happens some time
    // after the window is shown.
    ASSERT_TRUE(waitFor([&] { return gtk_drag_dest_get_target_list(target.gobj()) != nullptr; }));
    GtkTargetList* list = gtk_drag_dest_get_target_list(target.gobj());
    struct Case {
        const char* target;
        bool taken;
    };
    const Case cases[] = {{"text/uri-list", true}, {"UTF8_STRING", true},  {"text/plain;charset=utf-8", true},
                          {"text/plain", true},    {"image/png", false}, {"application/x-rootwindow-drop", false}};
    for (const Case& c : cases) {
        guint info = 0;
        // GTK answers with a gboolean, which is an int; comparing with FALSE turns it into the
        // bool that taken is.
        EXPECT_EQ(gtk_target_list_find(list, gdk_atom_intern(c.target, FALSE), &info) != FALSE, c.taken) << c.target;
    }
}

TEST_F(ShareReceiverRootTest, ADroppedSpotifyLinkSearchesItsSongAndTheSavedSongKeepsTheLink) {
    EXPECT_FALSE(receiver().dropped({"file:///home/me/song.cho"}, "")) << "files are not taken as shared text";
    ASSERT_TRUE(receiver().dropped({}, "https://open.spotify.com/track/4uLU6hMC?si=abc"));
    ASSERT_TRUE(waitFor([&] { return router().location() == "/web-import"; }));
    EXPECT_EQ(music.countFor("/track/4uLU6hMC"), 1);
    // rfind from position 0 returns 0 just when the text begins with the prefix. A missing header
    // becomes an empty string, gives npos and fails.
    EXPECT_EQ(music.requests().back().header("User-Agent").value_or("").rfind("Mozilla/5.0", 0), 0u);
    auto* field = find<Gtk::Entry>("search_entry");
    ASSERT_NE(field, nullptr);
    // The query is the page's title followed by the artist; "Song" and the year from the
    // description must not get into it.
    EXPECT_EQ(field->get_text(), "La vita nuova Lucio Mare");
    std::vector<Gtk::ListBoxRow*> rows;
    // The row appears when the search has been answered, so it is looked up again on each try and
    // kept from the try that found it.
    ASSERT_TRUE(waitFor([&] {
        auto* row = find<Gtk::ListBoxRow>("ug_result_row");
        if (row) rows = {row};
        return row != nullptr;
    }, 100ms));
    ASSERT_TRUE(test::clickAt(*rows.front()));
    ASSERT_TRUE(waitFor([&] { return router().location() == "/score/new"; }));
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    ASSERT_EQ(draft->score.mediaLinks().size(), 1u);
    // The kept link has lost the ?si=abc of the shared one.
    EXPECT_EQ(draft->score.mediaLinks()[0].url, "https://open.spotify.com/track/4uLU6hMC");
    EXPECT_EQ(draft->score.mediaLinks()[0].kind, ScoreMediaKind::spotify);
    EXPECT_FALSE(has("ug_link_hint")) << "only Ultimate Guitar app text asks for a link";

    // The button may not exist yet or may still be disabled; a click before that would save
    // nothing.
    ASSERT_TRUE(waitFor([&] { return find("editor_save") && find("editor_save")->get_sensitive(); }));
    click("editor_save");
    // "/score/new" begins with "/score/" too, so both conditions are needed to know that the song
    // has been saved and has its own id.
    ASSERT_TRUE(waitFor([&] { return router().location().starts_with("/score/") && router().location() != "/score/new"; }));
    const std::string uuid = router().location().substr(std::string("/score/").size());
    std::optional<Score> stored;
    scope().get(scoreRepositoryProvider).getScoreById(uuid, [&](Outcome<std::optional<Score>> got) {
        // A failed read or an unknown id also fills stored, so the wait below ends and the title
        // check fails instead of a time-out.
        stored = got.ok() && got.value() ? *got.value() : Score::create(TextContent{""}, "missing");
    });
    ASSERT_TRUE(waitFor([&] { return stored.has_value(); }));
    EXPECT_EQ(stored->title(), "La vita nuova");
    // Read back from the repository, so this proves that the link was stored and not just held in
    // the open draft.
    ASSERT_EQ(stored->mediaLinks().size(), 1u);
    EXPECT_EQ(stored->mediaLinks()[0].url, "https://open.spotify.com/track/4uLU6hMC");
}

TEST_F(ShareReceiverRootTest, UltimateGuitarAppTextOpensTheEditorWithTheHintWhosePasteFetchesACopiedLink) {
    look(AppThemeMode::light, "en", 420);
    openHintEditor();
    const auto draft = draftOnTop();
    ASSERT_TRUE(draft);
    EXPECT_TRUE(draft->showLinkHint);
    shoot("hint_en_light_narrow");

    // The link is copied in the middle of a sentence, with a query and a fragment, and must be
    // fetched without any of them.
    copy("Found it: " + kTabLink + "?ref=share#top and more");
    click("ug_link_hint_paste");
    expectLinkOpened();
    // The web import took the shared draft's place: no editor of it is left below.
    const auto pages = rootPages();
    // A shared draft left below would make the count 2, since both editors have the location
    // "/score/new".
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "/score/new"), 1) << "only the fetched song's editor";
}

TEST_F(ShareReceiverRootTest, PasteWithoutALinkShowsTheNoticeForFourSecondsAfterTheLastPress) {
    look(AppThemeMode::dark, "es", 1280);
    openHintEditor();
    shoot("hint_es_dark_wide");
    copy("https://www.ultimate-guitar.com/tab/12345");  // two segments: no song link
    click("ug_link_hint_paste");
    ASSERT_TRUE(waitFor([&] { return notice().has_value(); }));
    EXPECT_EQ(*notice(), "En el portapapeles no hay ningún enlace a una canción de Ultimate Guitar.");
    shoot("hint_notice_es_dark_wide");
    timers->advance(3s);
    click("ug_link_hint_paste");
    // The notice is still up from the first press: wait for the second
    // press's clipboard answer, which starts the 4 s again.
    ASSERT_TRUE(waitFor([&] { return timers->pendingDueIn(UgLinkHint::kNoticeTime); }));
    ASSERT_TRUE(notice().has_value());
    // Counted from the first press this is 6 s, past its 4 s, but only 3 s after the second, so
    // the notice must still be up. The next step brings it to 4.01 s after the second press.
    timers->advance(3s);
    settle();
    EXPECT_TRUE(notice().has_value()) << "the second press started the 4 s again";
    timers->advance(1s + 10ms);
    settle();
    EXPECT_FALSE(notice().has_value());
    EXPECT_EQ(router().location().ends_with("/score/new"), true) << router().location();

    look(AppThemeMode::light, "it", 420);
    // An empty clipboard must give the same notice as a link that is no song. The earlier notice
    // is already gone, so the one awaited below can come only from this press.
    copy("");
    click("ug_link_hint_paste");
    ASSERT_TRUE(waitFor([&] { return notice().has_value(); }));
    EXPECT_EQ(*notice(), "Negli appunti non c'è il link di un brano di Ultimate Guitar.");
    shoot("hint_notice_it_light_narrow");
    click("ug_link_hint_close");
    // Checked without a wait: closing has to remove the hint by the time the click returns.
    EXPECT_FALSE(has("ug_link_hint"));
}

TEST_F(ShareReceiverRootTest, AnEditedDraftAsksBeforeThePastedLinkLeavesIt) {
    openHintEditor();
    auto* editor = find<ScoreEditorView>("score_editor_view");
    // The title field may not be there yet, so the editor is looked up again on each try and the
    // pointer from the last try is used.
    ASSERT_TRUE(waitFor([&] {
        editor = find<ScoreEditorView>("score_editor_view");
        return editor && editor->titleField();
    }));
    // This edit is what makes leaving ask; the tests that paste into an untouched draft go
    // straight to the import.
    editor->titleField()->setText("Harbor lights");
    settle();
    copy(kTabLink);
    click("ug_link_hint_paste");
    ASSERT_TRUE(waitFor([&] { return has("confirm_cancel"); }));
    shoot("leave_en_light_narrow");
    click("confirm_cancel");
    ASSERT_TRUE(waitFor([&] { return !has("confirm_cancel"); }));
    EXPECT_EQ(router().location(), "/score/new");
    // The question has to come before the fetch, so after a cancel the site has not been asked for
    // anything.
    EXPECT_TRUE(ug->fetched.empty());
    // The link is still on the clipboard, so the same button must ask again after a cancel.
    click("ug_link_hint_paste");
    ASSERT_TRUE(waitFor([&] { return has("confirm_ok"); }));
    click("confirm_ok");
    expectLinkOpened();
}

TEST_F(ShareReceiverRootTest, ACommandLineTextWithNothingToImportSaysSo) {
    // Delivered on the app's share channel, the way a text from the command line reaches it. The
    // result is true when a handler took the message.
    ASSERT_TRUE(channels->deliverIncoming(
        "app.bramet/share", engine::MethodCall{"share", {{"text", "See you at the rehearsal tonight."}}}));
    ASSERT_TRUE(waitFor([&] { return !scope().get(snackBarHostProvider).currentText().empty(); }));
    EXPECT_EQ(scope().get(snackBarHostProvider).currentText(), "Nothing to import in this text");
    // The refused text must leave the home screen as it was, with no empty editor or import
    // opened.
    EXPECT_EQ(router().location(), "/");
    // A song link given the same way opens its import.
    ASSERT_TRUE(channels->deliverIncoming("app.bramet/share", engine::MethodCall{"share", {{"text", kTabLink}}}));
    expectLinkOpened();
}

// The music services answer only when the test says so.
class HeldHttpClient : public HttpClient {
public:
    // Each request gets a completer of its own, and the caller waits on its task until a test
    // completes it. Both lists grow in the same call, so held[0] answers requests[0].
    Task<HttpResponse> get(HttpRequest request) override {
        requests.push_back(request.url);
        held.emplace_back();
        return held.back().task();
    }
    std::vector<std::string> requests;
    std::vector<Completer<HttpResponse>> held;
};

class ShareReceiverHeldLookupTest : public ShareReceiverRootTest {
protected:
    // The resolver and the test share this client, so the test can see the request and choose when
    // it is answered.
    std::shared_ptr<HttpClient> musicClient() override { return held; }
    std::shared_ptr<HeldHttpClient> held = std::make_shared<HeldHttpClient>();
};

TEST_F(ShareReceiverHeldLookupTest, ANewerShareWinsOverALookupStillRunning) {
    ASSERT_TRUE(receiver().dropped({}, "https://open.spotify.com/track/4uLU6hMC"));
    settle();
    ASSERT_EQ(held->held.size(), 1u) << "the page of the track is asked for";
    EXPECT_EQ(router().location(), "/") << "nothing opens before the lookup ends";
    // This text has no link and needs no lookup, so it is dealt with while the first share still
    // waits for its page.
    ASSERT_TRUE(receiver().dropped({}, "See you at the rehearsal tonight."));
    ASSERT_TRUE(waitFor([&] { return !scope().get(snackBarHostProvider).currentText().empty(); }));

    HttpResponse page;
    // A good answer on purpose, with status 200 and a title: if nothing opens, it is because a
    // newer share came and not because the lookup failed.
    page.status = 200;
    page.body = R"(<meta property="og:title" content="La vita nuova">)";
    held->held[0].complete(page);
    // Lets the waiting lookup go on with its answer; without this the location would be checked
    // before the older share had a chance to open anything.
    settle();
    EXPECT_EQ(router().location(), "/") << "the older lookup's answer opens nothing";
}

}  // namespace
}  // namespace bramet

// The cover search sheet on screen: it searches by itself once shown, shows
// the ring, the rows with thumbnails fetched from a loopback server (one
// that fails shows the music note), the error banner with Retry, and closes
// with true after a stored cover, none when dismissed. Pictures go to
// <build>/screenshots/cover_search/.

#include "features/song/presentation/cover_search_dialog.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/window.h>

#include "core/data/network/soup_http_client.hpp"
#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/song/presentation/cover_thumbnail.hpp"
#include "features/song/presentation/scripted_cover_service.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_http_server.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// A whole screen for one test: theme, language, window, sheet host, loopback server and scripted
// cover service. Searches and downloads are answered by hand through the service, while thumbnails
// really travel over HTTP, so the two need different kinds of waiting.
struct Screen {
    explicit Screen(bool dark, const char* language) : messages(language) {
        registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
        AppearanceInputs appearance;
        appearance.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
        scope.get(themeControllerProvider).apply(appearance);
        // The request sets the smallest size and resize() the current one; with both at 420 by 760
        // the window can't come out smaller than the layout under test.
        window.set_size_request(420, 760);
        window.resize(420, 760);
        window.add(host);
        window.show_all();
        settle();
        // candidate() joins these paths to the server's address, so the path given to a row
        // decides whether its thumbnail gets a JPEG or a 404.
        server.script("/ok/front-250", {FakeReply::jpeg()});
        server.script("/missing/front-250", {FakeReply::withStatus(404)});
    }
    // Takes the host out while both widgets are whole. Members are then destroyed in reverse
    // order, the host before the window.
    ~Screen() { window.remove(); }

    // Shows the sheet and lets the main loop settle before returning, so callers find its widgets
    // in place. The result stays pending until the sheet closes.
    Pending<std::optional<bool>> open(std::optional<std::string> artist) {
        CoverSearchController::Services services{
            .service = [this] { return readyTask(std::shared_ptr<CoverArtService>(service)); },
            .evictImage = [this](const std::string& path) { log.push_back("evict " + path); },
            .storePath = [this](const std::string&, const std::string& path) -> Task<void> {
                log.push_back("store " + path);
                co_return;
            },
            .invalidateCover = [this](const std::string& uuid) { log.push_back("invalidate " + uuid); }};
        // The HTTP client is passed by address and stays owned by Screen, so the Screen has to
        // outlive any thumbnail load the sheet has started.
        auto result = CoverSearchDialog::show(host, messages.current(), services, &http,
                                              {.versionUuid = "6f1c1a52-3b1e-4e0c-9d7a-1b2c3d4e5f60",
                                               .title = "Harbour Lights",
                                               .artist = std::move(artist)});
        settle();
        return result;
    }
    CoverArtCandidate candidate(const std::string& id, const std::string& path) {
        return CoverArtCandidate{.id = id, .title = "Harbour Lights (" + id + ")", .artist = "The Tide Singers",
                                 .year = "1998", .primaryType = "Album", .status = "Official", .hasFrontArt = true,
                                 .thumbnailUrl = server.baseUrl() + path};
    }
    Gtk::Widget* find(const std::string& name) { return findByName(host, name); }
    // Mapped is stricter than visible: a widget with its visible flag set inside a hidden parent
    // is not mapped. A name that isn't found counts as not visible.
    bool visible(const std::string& name) {
        auto* w = find(name);
        return w && w->get_mapped();
    }
    void shot(const std::string& name) { writeWindowPng(window, "cover_search", name); }

    ProviderScope scope;
    AppMessages messages;
    // Shown on the test's X server, so its rows and buttons take real clicks.
    Gtk::Window window;
    SheetHost host;
    FakeHttpServer server;
    SoupHttpClient http;
    std::shared_ptr<ScriptedCoverService> service = std::make_shared<ScriptedCoverService>();
    std::vector<std::string> log;
};

TEST(CoverSearchDialogTest, SearchesByItselfListsRowsAndStoresTheChoice) {
    BRAMET_REQUIRE_GTK();
    // Three pairings of theme and language rather than every combination. The suffix goes into the
    // picture names, so one look doesn't overwrite another.
    const struct {
        bool dark;
        const char* language;
        const char* suffix;
    } looks[] = {{false, "en", "light_en"}, {true, "es", "dark_es"}, {false, "it", "light_it"}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.suffix);
        Screen screen(look.dark, look.language);
        auto result = screen.open(std::nullopt);
        // Nothing has been clicked at this point; the search arrives by itself once the main loop
        // runs, which is why the test pumps until it is there.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !screen.service->searches.empty(); }));
        EXPECT_EQ(screen.service->searches[0].artist, std::nullopt);  // no artist: by title alone
        EXPECT_TRUE(screen.visible("cover_search_searching"));
        // The button is disabled while a search runs, so a second click can't start another one.
        EXPECT_FALSE(screen.find("cover_search_button")->get_sensitive());
        screen.shot("searching_" + std::string(look.suffix));

        screen.service->searches[0].answer.complete(std::vector<CoverArtCandidate>{
            screen.candidate("ok", "/ok/front-250"), screen.candidate("missing", "/missing/front-250")});
        settle();
        ASSERT_TRUE(screen.visible("cover_search_row_ok"));
        CoverThumbnail* good = nullptr;
        CoverThumbnail* bad = nullptr;
        // The images come from the server through the main loop, so the test waits until neither
        // thumbnail is loading. Each pass looks the widgets up again, taking the first child of
        // each row, and a cast that fails gives null and keeps the wait going until it times out.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            good = dynamic_cast<CoverThumbnail*>(
                dynamic_cast<Gtk::Container*>(screen.find("cover_search_row_ok"))->get_children()[0]);
            bad = dynamic_cast<CoverThumbnail*>(
                dynamic_cast<Gtk::Container*>(screen.find("cover_search_row_missing"))->get_children()[0]);
            return good && bad && good->shown() != CoverThumbnail::Shown::loading &&
                   bad->shown() != CoverThumbnail::Shown::loading;
        }));
        EXPECT_EQ(good->shown(), CoverThumbnail::Shown::picture);
        // A 404 ends as the placeholder for that row alone; the row beside it still has its
        // picture.
        EXPECT_EQ(bad->shown(), CoverThumbnail::Shown::placeholder);
        settle();
        screen.shot("results_" + std::string(look.suffix));

        // A separate flag is needed because an empty answer is itself a valid result, the one a
        // dismissed sheet gives.
        bool closed = false;
        std::optional<bool> answer;
        result.then([&](const std::optional<bool>& v) {
            closed = true;
            answer = v;
        });
        // Dividers are rows of the list too: index 0 is "ok", 1 the divider and 2 "missing".
        auto* list = dynamic_cast<Gtk::ListBox*>(screen.find("cover_search_results"));
        ASSERT_NE(list, nullptr);
        // The second release (rows alternate with dividers), clicked.
        ASSERT_TRUE(clickAt(*list->get_row_at_index(2)));
        settle();
        EXPECT_TRUE(screen.visible("cover_search_downloading"));
        ASSERT_EQ(screen.service->downloads.size(), 1u);
        // The chosen release is the one whose thumbnail failed, so a missing thumbnail doesn't
        // keep a cover from being downloaded.
        EXPECT_EQ(screen.service->downloads[0].releaseId, "missing");
        screen.service->downloads[0].answer.complete(CoverArtResult{.coverPath = "/covers/x.jpg"});
        settle();
        EXPECT_TRUE(closed);
        EXPECT_EQ(answer, std::optional<bool>(true));
        // One entry each for evict, store and invalidate; their order is checked in the
        // controller's own tests.
        EXPECT_EQ(screen.log.size(), 3u);
    }
}

TEST(CoverSearchDialogTest, BannerRetryAndDismiss) {
    BRAMET_REQUIRE_GTK();
    Screen screen(false, "en");
    auto result = screen.open(std::string("The Tide Singers"));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !screen.service->searches.empty(); }));
    // A network error is the kind the controller reports as temporary, and that choice decides the
    // banner text looked for below.
    screen.service->searches[0].answer.fail(
        std::make_exception_ptr(CoverArtException(CoverArtErrorType::networkError, "503", 503)));
    settle();
    ASSERT_TRUE(screen.visible("cover_search_banner"));
    bool found = false;
    // The label is found by its text, so the banner is searched child by child through all nested
    // containers. A std::function is used because the lambda has to call itself by name. The text
    // is compared exactly, which ties this test to the "en" screen.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == "The cover service is temporarily unavailable.") {
            found = true;
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) walk(*child);
        }
    };
    walk(*screen.find("cover_search_banner"));
    EXPECT_TRUE(found);
    screen.shot("banner_light_en");
    ASSERT_TRUE(clickAt(*screen.find("cover_search_retry")));
    settle();
    ASSERT_EQ(screen.service->searches.size(), 2u);
    // The retry carries the artist the sheet was opened with, so the second search asks the same
    // question as the first.
    EXPECT_EQ(screen.service->searches[1].artist, std::optional<std::string>("The Tide Singers"));
    screen.service->searches[1].answer.complete(std::vector<CoverArtCandidate>{});
    settle();
    // An empty answer brings up its own message in place of a bare list.
    EXPECT_TRUE(screen.visible("cover_search_none"));

    bool closed = false;
    // Starts as false so that the check for an empty answer proves something: the callback must
    // have run and overwritten it.
    std::optional<bool> answer = false;
    result.then([&](const std::optional<bool>& v) {
        closed = true;
        answer = v;
    });
    // A true return means the host used the key, so the window need not handle it further.
    EXPECT_TRUE(screen.host.handleEscape());  // Esc, as the window passes it on
    settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer, std::nullopt);
    // Dismissing without a choice leaves the stored cover, the image cache and the shown covers
    // alone.
    EXPECT_TRUE(screen.log.empty());
}

}  // namespace
}  // namespace bramet::test

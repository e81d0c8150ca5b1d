// The ChordPro sheet on the song route, driven through the real root: the
// header and its badges, a key-change proposal answered and undone from the
// snack bar, and fit to screen at two window sizes. Pictures go to
// <build>/screenshots/viewer/.

#include "features/scores/presentation/viewer/widgets/chordpro_viewer.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/offscreenwindow.h>

#include "core/data/database_test_support.hpp"
#include "core/layout/pane_scope.hpp"
#include "core/presentation/app_root.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/scores/data/score_settings_repository.hpp"
#include "features/scores/presentation/library/cover_art/cover_art_providers.hpp"
#include "features/scores/presentation/viewer/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

// A song in G whose chorus moves to A without saying so.
const char* kSong = R"({title: Rise Up}
{c: Verse}
[G]Morning comes, the [C]river [D]wide
[G]Carry me down to the [C]other [D]side
[Em]Morning comes, the [C]river [D]wide [G]

{soc}
[A]Rise up, rise [D]up, the [E]day is [A]here
[A]Rise up, rise [D]up, the [E]sky is [A]clear
[F#m]Rise up, rise [D]up, the [E]road is [A]near
{eoc}
)";

// Walks the widget tree depth first, parent before children, and returns the first widget that has
// both the name and the type T, or nullptr. Callers poll it while the page is still being built,
// so a null result often just means "not yet".
template <typename T>
T* findWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        // A widget with the right name but another type does not end the search; its children are
        // still looked through.
        if (auto* t = dynamic_cast<T*>(&root)) return t;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findWidget<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// True only when one text primitive equals the whole string. A part of a longer run, or a phrase
// split over two runs, does not count, so callers pass the run exactly as the sheet draws it.
bool hasText(const DisplayList& list, const std::string& text) {
    for (const auto& e : list.entries()) {
        for (const auto& p : e.items) {
            if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return true;
        }
    }
    return false;
}

// One song route from stored data to window. The calls go in order: set covers if wanted, then
// store(), open() and close(); after close() the same Route can start again with store() on the
// same database. The member order matters too: db is opened from file in its initializer, so file
// has to be declared above it.
struct Route {
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::OffscreenWindow> window;

    // None: the offline cover service.
    std::shared_ptr<CoverArtService> covers;

    // Builds a fresh scope and writes the song and its settings through it. The overrides are
    // handed over when the scope is constructed, so covers must be set before this call. A failed
    // wait here only leaves store(), because ASSERT returns from the enclosing function alone.
    void store(const std::string& text, ScoreSettings settings, std::optional<std::string> key = "G") {
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db),
            covers ? coverArtServiceProvider.overrideWithValue(covers) : test::offlineCoverArt()});
        // The epoch as a fixed time keeps the stored row the same on every run.
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Rise Up", .artist = "The Tides", .musicalKey = key, .bpm = 96,
                     .content = TextContent{text}, .createdAt = t, .updatedAt = t});
        // Counts the two saves still unanswered. Each callback takes one off whatever its outcome,
        // so the wait below ends at 0 in whichever order they answer.
        int pending = 2;
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
        // settings is a by-value copy, so the caller's object stays as it was. Any scoreId it
        // carried is replaced to match the uuid of the score above.
        settings.scoreId = "v1";
        scope->get(scoreSettingsRepositoryProvider).save(settings, [&](auto) { --pending; });
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
    }

    // Shows the stored song in a window of the given size and returns its viewer. It needs the
    // scope made by store(). As it returns a pointer it cannot use ASSERT, which needs a void
    // function, so callers check the result for null themselves.
    ChordProViewer* open(int width, int height, AppThemeMode mode = AppThemeMode::light,
                         AppColorPalette palette = AppColorPalette::bramet, const char* locale = "en") {
        AppearanceInputs look;
        look.mode = mode;
        look.palette = palette;
        root = std::make_unique<AppRoot>(*scope);
        // Theme and language are set before the window is shown and the route opened, so the sheet
        // does not have to be laid out again for them.
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window = std::make_unique<Gtk::OffscreenWindow>();
        window->set_size_request(width, height);
        window->add(root->widget());
        window->show_all();
        scope->get(appRouterProvider).go("/score/v1");
        ChordProViewer* viewer = nullptr;
        // The viewer appears only while the loop runs, so it is looked up afresh on each turn.
        // Waiting for the "title" region as well means the sheet has drawn its header, not merely
        // that the widget exists.
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] {
            viewer = findWidget<ChordProViewer>(root->widget(), "chordpro_viewer");
            return viewer && viewer->sheet().canvas().displayList().region("title");
        }));
        pumpIdle();
        return viewer;
    }

    // Takes the parts down from the outside in: the root widget leaves the window, then root,
    // window and scope go in that order. The scope comes last because AppRoot was built on a
    // reference to it.
    void close() {
        // The song screen's reads answer on the main loop: let them land while
        // their scope is still there.
        window->remove();
        pumpIdle();
        root.reset();
        window.reset();
        pumpIdle();
        scope.reset();
        pumpIdle();
    }
};

// The verse is in G and the chorus in A, two semitones up, with no directive to say so. The test
// follows the proposal through a full circle: asked, accepted, undone, and the stored text
// compared with the start.
TEST(ChordProViewerTest, ProposalAnsweredAndUndoneFromTheSnackBar) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    // With this notation the badge gives the key as the chord number 1 stands for, hence "1 = G"
    // below and "1 = A" after the change.
    ScoreSettings degrees{.chordNotation = ChordNotation::nashville};
    route.store(kSong, degrees);
    auto* viewer = route.open(900, 800);
    ASSERT_NE(viewer, nullptr);
    const auto& list = viewer->sheet().canvas().displayList();
    ASSERT_NE(list.region("key_badge"), nullptr);
    EXPECT_EQ(list.region("key_badge")->text, "1 = G");
    EXPECT_EQ(list.region("tempo_badge")->text, "96 BPM");
    EXPECT_EQ(list.region("artist")->text, "The Tides");
    Gtk::Button* yes = nullptr;
    // The button must be mapped as well as present, so that the banner is really on screen for the
    // picture.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        yes = findWidget<Gtk::Button>(*viewer, "key_change_yes");
        return yes && yes->get_mapped();
    }));
    auto* question = findWidget<Gtk::Label>(*viewer, "key_change_question");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->get_text(), "Mark the key change?");
    EXPECT_EQ(question->get_tooltip_text(), "The key seems to go up to A here. Mark it?");
    writeWindowPng(*route.window, "viewer", "proposal_900x800_light");

    // Emits the button's signal directly; no pointer event is involved.
    yes->clicked();
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        // The accepted change shows up as a line in the sheet itself, and it arrives only after
        // the loop has run, so the test waits for the text instead of reading it at once.
        return hasText(viewer->sheet().canvas().displayList(), "Key change · 1 = A");
    }));
    EXPECT_TRUE(viewer->sheet().banners().empty());
    // The snack bar host comes from the scope, and the undo button is searched for under it, not
    // under the viewer.
    auto& snackBars = route.scope->get(snackBarHostProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return snackBars.currentText() == "Key change marked"; }));
    pumpIdle();
    writeWindowPng(*route.window, "viewer", "proposal_accepted_900x800_light");
    auto* undo = findWidget<Gtk::Button>(snackBars, "snack_bar_action");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    // A banner coming back shows that the song is again without a marked key change, so the
    // question is open once more.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !viewer->sheet().banners().empty(); }));
    EXPECT_FALSE(hasText(viewer->sheet().canvas().displayList(), "Key change · 1 = A"));
    // Read from the repository, not the viewer, to prove that undo reached the stored song. The
    // optional doubles as the sign that the answer has come.
    std::optional<std::string> text;
    route.scope->get(scoreRepositoryProvider).getScoreById("v1", [&](Outcome<std::optional<Score>> s) {
        text = std::get<TextContent>(s.value()->content()).rawChordPro;
    });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return text.has_value(); }));
    // Compares the characters, so undo must restore the source exactly, blank lines and final
    // newline included.
    EXPECT_EQ(*text, kSong);
    route.close();
}

// Both window sizes use one Route and so one database; each round saves the song again under the
// same uuid and gets its own scope, root and window.
TEST(ChordProViewerTest, FitSongShowsWholeAtTwoWindowSizes) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    // A static call: the hint's state belongs to the class, not to one viewer, so it is reset
    // before the first viewer opens.
    ChordProViewer::resetTooLongHintForTest();
    struct Shot {
        const char* name;
        int width, height;
        AppThemeMode mode;
        AppColorPalette palette;
        const char* locale;
    };
    const Shot shots[] = {
        {"fit_1280x720_dark_es", 1280, 720, AppThemeMode::dark, AppColorPalette::bramet, "es"},
        {"fit_400x700_ink_it", 400, 700, AppThemeMode::light, AppColorPalette::mono, "it"},
    };
    Route route;
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        route.store(kSong, ScoreSettings{.fontSize = 28.0, .fitToScreen = true});
        auto* viewer = route.open(shot.width, shot.height, shot.mode, shot.palette, shot.locale);
        ASSERT_NE(viewer, nullptr);
        // A fit result alone is not enough. The search must also have settled and its size must
        // have reached the settings, since both sides are compared below.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            return viewer->fitResult().has_value() && !viewer->searchPending() &&
                   route.scope->get(viewerSettingsProvider).value().fittedFontSize.has_value();
        }));
        pumpIdle();
        const auto& canvas = viewer->sheet().canvas();
        auto result = *viewer->fitResult();
        EXPECT_FALSE(result.overflows);
        // Whole: nothing left to scroll.
        EXPECT_LE(canvas.maxOffset(), 0.5);
        // The result counts size in half steps: a size of 41 would be stored as 20.5. An empty
        // optional would compare unequal and fail here too.
        EXPECT_EQ(route.scope->get(viewerSettingsProvider).value().fittedFontSize, result.size / 2.0);
        // Only the 1280 wide shot gets here and must use two columns; the 400 wide one makes no
        // demand on the column count.
        if (shot.width > 1000) {
            EXPECT_EQ(result.layout.columns, 2);
        }
        writeWindowPng(*route.window, "viewer", shot.name);
        route.close();
    }
}

// A cover service whose lookups wait until the test answers them.
class HeldCoverService final : public CoverArtService {
public:
    // Hands out the task of the single completer, so the search stays open until the test
    // completes or fails it. The counter lets the test prove how often the service was really
    // asked.
    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string, std::string) override {
        ++lookups;
        return lookup.task();
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string>, std::string) override {
        // The calls the test does not steer answer at once with an empty result, so nothing else
        // is left waiting.
        return readyTask(std::optional<int>());
    }
    Task<std::vector<CoverArtCandidate>> searchCoverCandidates(std::optional<std::string>, std::string) override {
        return readyTask(std::vector<CoverArtCandidate>());
    }
    Task<std::optional<CoverArtResult>> downloadCoverArt(std::string, std::string) override {
        return readyTask(std::optional<CoverArtResult>());
    }
    void deleteCoverArt(const std::string&) override {}

    Completer<std::optional<CoverArtResult>> lookup;
    int lookups = 0;
};

// Has the signature of a GObject notify handler. The user data is the address of an int, which has
// to stay alive for as long as the signal can fire.
void countNameChange(GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }

// A song saved without a cover asks for one: the header shows the search,
// then its failure, each named for screen readers as it changes, in the
// app's language; a cover chosen afterwards takes the mark away.
TEST(ChordProViewerTest, TheCoverSearchAndItsFailureAreShownAndAnnounced) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    auto service = std::make_shared<HeldCoverService>();
    // Set before store(), which picks the cover override when it builds the scope.
    route.covers = service;
    route.store(kSong, ScoreSettings{});
    // The request is placed before the route opens, so it is already there when the page first
    // asks for the cover.
    route.scope->get(coverArtAutoFetchRequestProvider).request("v1");
    auto* viewer = route.open(900, 800, AppThemeMode::dark);
    ASSERT_NE(viewer, nullptr);
    SheetCover* cover = nullptr;
    // The searching state cannot slip past this wait, because the held lookup is not answered
    // until the test fails it below.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        cover = viewer->sheet().cover();
        return cover && cover->get_mapped() && cover->state().searching;
    }));
    EXPECT_EQ(service->lookups, 1);
    EXPECT_EQ(cover->image().showing(), "loading");
    EXPECT_FALSE(cover->failureMarkShown());
    auto accessible = cover->get_accessible();
    EXPECT_EQ(accessible->get_name(), "Searching for cover art...");
    int nameChanges = 0;
    // Connected after the searching name is in place, so the count covers only the step from
    // searching to failed and must end at 1.
    g_signal_connect(accessible->gobj(), "notify::accessible-name", G_CALLBACK(countNameChange), &nameChanges);

    service->lookup.fail(std::make_exception_ptr(CoverArtException(CoverArtErrorType::storageError, "disk full")));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return cover->state().failed; }));
    EXPECT_TRUE(cover->failureMarkShown());
    EXPECT_EQ(cover->image().showing(), "placeholder");
    EXPECT_EQ(accessible->get_name(), "The cover art could not be retrieved.");
    EXPECT_EQ(nameChanges, 1) << "the new state is announced";
    pumpIdle();
    writeWindowPng(*route.window, "viewer", "cover_failed_900x800_dark");

    const std::pair<const char*, const char*> languages[] = {{"es", "No se pudo obtener la portada."},
                                                             {"it", "Non è stato possibile recuperare la copertina."}};
    // The failure stays while the language changes, so its accessible name must follow. The cover
    // is fetched from the sheet again each time instead of relying on the earlier pointer.
    for (const auto& [locale, name] : languages) {
        route.scope->get(appMessagesProvider).setLocale(locale);
        pumpIdle();
        EXPECT_EQ(viewer->sheet().cover()->get_accessible()->get_name(), name) << locale;
    }

    // The cover page stored a picked cover and read the result again.
    int pending = 1;
    route.scope->get(scoreRepositoryProvider).updateCoverArtPath("v1", "/covers/v1.jpg", [&](auto) { --pending; });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
    // The path was written straight to the repository; invalidating the provider makes it read the
    // song again and find that path.
    route.scope->get(coverArtFetchProvider).invalidate("v1");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return viewer->sheet().cover()->state().path == std::optional<std::string>("/covers/v1.jpg");
    }));
    EXPECT_FALSE(viewer->sheet().cover()->failureMarkShown());
    // With a cover in place the name is neither the search nor the failure text but the song's
    // title.
    EXPECT_EQ(viewer->sheet().cover()->get_accessible()->get_name(), "Rise Up");
    EXPECT_EQ(service->lookups, 1) << "a stored cover is not looked up";
    route.close();
}

// In the wide form the song sits in the library's pane. While the pane is
// off screen a change of the settings neither searches a fit nor writes one;
// the search runs when the pane comes back.
TEST(ChordProViewerTest, AMutedPaneWaitsToFitUntilItIsShownAgain) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    route.store(kSong, ScoreSettings{.fontSize = 48.0, .fitToScreen = true});
    auto* viewer = route.open(1280, 720);
    ASSERT_NE(viewer, nullptr);
    auto& settings = route.scope->get(viewerSettingsProvider);
    // True when the search has settled and the settings hold the size of the current result, again
    // in half steps. It reads both live, so the same check serves before hiding and after showing.
    auto fitted = [&] {
        return viewer->fitResult().has_value() && !viewer->searchPending() &&
               settings.value().fittedFontSize == viewer->fitResult()->size / 2.0;
    };
    ASSERT_TRUE(pumpMainContextUntil(nullptr, fitted));
    // A copy, since the viewer's own result is replaced by the later search.
    const FitResult withChords = *viewer->fitResult();
    PaneScope* pane = PaneScope::maybeOf(*viewer);
    ASSERT_NE(pane, nullptr);

    pane->hide();
    ASSERT_TRUE(pane->muted());
    // Turning the chords off changes what has to fit, which would call for a new search if the
    // pane were shown.
    settings.toggleChords();
    pumpIdle();
    EXPECT_FALSE(viewer->searchPending());
    EXPECT_EQ(viewer->fitResult(), withChords);
    EXPECT_EQ(settings.value().fittedFontSize, withChords.size / 2.0);

    pane->show();
    ASSERT_FALSE(pane->muted());
    // fitted() alone would already hold here, as the old result still matches the settings. Asking
    // for a different result makes the wait last until the new search is done.
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return fitted() && viewer->fitResult() != withChords; }));
    EXPECT_GT(viewer->fitResult()->size, withChords.size) << "lyrics alone fit larger";
    route.close();
}

}  // namespace
}  // namespace bramet::test

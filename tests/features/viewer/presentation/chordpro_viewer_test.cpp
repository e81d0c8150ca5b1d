// The ChordPro sheet on the song route, driven through the real root: the
// header and its badges, a key-change proposal answered and undone from the
// snack bar, and fit to screen at two window sizes. Pictures go to
// <build>/screenshots/viewer/.

#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/data/database_test_support.hpp"
#include "core/text/text.hpp"
#include "core/layout/pane_scope.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/worker_gate.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// A song in G whose chorus moves to A without saying so.
const char* kViewerSong = R"({title: Rise Up}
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

template <typename T>
T* findWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* t = dynamic_cast<T*>(&root)) return t;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findWidget<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

bool hasText(const DisplayList& list, const std::string& text) {
    for (const auto& e : list.entries()) {
        for (const auto& p : e.items) {
            if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return true;
        }
    }
    return false;
}

struct Route {
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::Window> window;

    // None: the offline cover service.
    std::shared_ptr<CoverArtService> covers;

    void store(const std::string& text, ScoreSettings settings, std::optional<std::string> key = "G") {
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db),
            covers ? coverArtServiceProvider.overrideWithValue(covers) : test::offlineCoverArt()});
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Rise Up", .artist = "The Tides", .musicalKey = key, .bpm = 96,
                     .content = TextContent{text}, .createdAt = t, .updatedAt = t});
        int pending = 2;
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
        settings.scoreId = "v1";
        scope->get(scoreSettingsRepositoryProvider).save(settings, [&](auto) { --pending; });
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
    }

    ChordProViewer* open(int width, int height, AppThemeMode mode = AppThemeMode::light,
                         AppColorPalette palette = AppColorPalette::bramet, const char* locale = "en") {
        AppearanceInputs look;
        look.mode = mode;
        look.palette = palette;
        // The song screen's first-run tutorial was seen: it covers the screen a person presses on.
        scope->get(preferencesStoreProvider).setBool(GestureCoachingOverlay::kScoreKey, true);
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale(locale);
        window = std::make_unique<Gtk::Window>();
        window->set_size_request(width, height);
        window->resize(width, height);
        window->add(root->widget());
        window->show_all();
        scope->get(appRouterProvider).go("/score/v1");
        ChordProViewer* viewer = nullptr;
        const auto shown = [&] {
            viewer = findWidget<ChordProViewer>(root->widget(), "chordpro_viewer");
            return viewer && viewer->sheet().canvas().displayList().region("title");
        };
        EXPECT_TRUE(pumpMainContextUntil(nullptr, shown));
        pumpIdle();
        // The screen may have built its viewer again meanwhile: hand back the one on screen.
        EXPECT_TRUE(pumpMainContextUntil(nullptr, shown));
        return viewer;
    }

    void close() {
        // A sheet left open holds the pointer for itself: it goes first, so the
        // next window takes the clicks.
        auto& sheets = scope->get(sheetHostProvider);
        for (int i = 0; i < 5 && sheets.hasOpenSheet(); ++i) {
            sheets.handleEscape();
            pumpMainContextUntil(nullptr, [&] { return !sheets.hasOpenSheet(); }, 2);
        }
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

TEST(ChordProViewerTest, ProposalAnsweredAndUndoneFromTheSnackBar) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    ScoreSettings degrees{.chordNotation = ChordNotation::nashville};
    route.store(kViewerSong, degrees);
    auto* viewer = route.open(900, 800);
    ASSERT_NE(viewer, nullptr);
    const auto& list = viewer->sheet().canvas().displayList();
    ASSERT_NE(list.region("key_badge"), nullptr);
    EXPECT_EQ(list.region("key_badge")->text, "1 = G");
    EXPECT_EQ(list.region("tempo_badge")->text, "96 BPM");
    EXPECT_EQ(list.region("artist")->text, "The Tides");
    Gtk::Button* yes = nullptr;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        yes = findWidget<Gtk::Button>(*viewer, "key_change_yes");
        return yes && yes->get_mapped();
    }));
    auto* question = findWidget<Gtk::Label>(*viewer, "key_change_question");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->get_text(), "Mark the key change?");
    EXPECT_EQ(question->get_tooltip_text(), "The key seems to go up to A here. Mark it?");
    writeWindowPng(*route.window, "viewer", "proposal_900x800_light");

    ASSERT_TRUE(clickAt(*yes));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return hasText(viewer->sheet().canvas().displayList(), "Key change · 1 = A");
    }));
    EXPECT_TRUE(viewer->sheet().banners().empty());
    auto& snackBars = route.scope->get(snackBarHostProvider);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return snackBars.currentText() == "Key change marked"; }));
    pumpIdle();
    writeWindowPng(*route.window, "viewer", "proposal_accepted_900x800_light");
    auto* undo = findWidget<Gtk::Button>(snackBars, "snack_bar_action");
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(clickAt(*undo));
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !viewer->sheet().banners().empty(); }));
    EXPECT_FALSE(hasText(viewer->sheet().canvas().displayList(), "Key change · 1 = A"));
    std::optional<std::string> text;
    route.scope->get(scoreRepositoryProvider).getScoreById("v1", [&](Outcome<std::optional<Score>> s) {
        text = std::get<TextContent>(s.value()->content()).rawChordPro;
    });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return text.has_value(); }));
    EXPECT_EQ(*text, kViewerSong);
    route.close();
}

TEST(ChordProViewerTest, FitSongShowsWholeAtTwoWindowSizes) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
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
        route.store(kViewerSong, ScoreSettings{.fontSize = 28.0, .fitToScreen = true});
        auto* viewer = route.open(shot.width, shot.height, shot.mode, shot.palette, shot.locale);
        ASSERT_NE(viewer, nullptr);
        // The screen builds a new viewer when its room changes: look up the one on screen each time.
        const auto fitted = [&] {
            viewer = findWidget<ChordProViewer>(route.root->widget(), "chordpro_viewer");
            return viewer && viewer->fitResult().has_value() && !viewer->searchPending() &&
                   route.scope->get(viewerSettingsProvider).value().fittedFontSize.has_value();
        };
        ASSERT_TRUE(pumpMainContextUntil(nullptr, fitted));
        pumpIdle();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, fitted));
        const auto& canvas = viewer->sheet().canvas();
        auto result = *viewer->fitResult();
        EXPECT_FALSE(result.overflows);
        // Whole: nothing left to scroll.
        EXPECT_LE(canvas.maxOffset(), 0.5);
        EXPECT_EQ(route.scope->get(viewerSettingsProvider).value().fittedFontSize, result.size / 2.0);
        if (shot.width > 1000) {
            EXPECT_EQ(result.layout.columns, 2);
        }
        writeWindowPng(*route.window, "viewer", shot.name);
        route.close();
    }
}

// The room the song screen's bars take counts in a fit: in focus, with the
// bars gone, the same song in the same window fits larger, and back under
// the bars it fits smaller again, whole both times (a fit remembered for
// one room was shown in the other).
TEST(ChordProViewerTest, AFitIsMadeForTheRoomTheBarsLeave) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ChordProViewer::resetTooLongHintForTest();
    FitResultCache::shared().clear();
    Route route;
    route.store(kViewerSong, ScoreSettings{.fontSize = 48.0, .fitToScreen = true});
    ASSERT_NE(route.open(360, 640), nullptr);
    auto& settings = route.scope->get(viewerSettingsProvider);
    // The screen builds a new sheet when the room changes: the one on screen is looked up each time.
    auto fitted = [&]() -> std::optional<FitResult> {
        std::optional<FitResult> shown;
        pumpMainContextUntil(nullptr, [&] {
            auto* viewer = findWidget<ChordProViewer>(route.root->widget(), "chordpro_viewer");
            if (!viewer || !viewer->get_mapped() || !viewer->fitResult() || viewer->searchPending()) return false;
            if (settings.value().fittedFontSize != viewer->fitResult()->size / 2.0) return false;
            if (viewer->sheet().canvas().maxOffset() > 0.5) return false;
            shown = viewer->fitResult();
            return true;
        });
        return shown;
    };
    const auto underBars = fitted();
    ASSERT_TRUE(underBars.has_value()) << "the song never showed whole under the bars";
    ASSERT_FALSE(underBars->overflows);
    auto* screen = findWidget<ScoreDetailView>(route.root->widget(), "score_detail_view");
    ASSERT_NE(screen, nullptr);

    screen->uiState().enterFocusMode();
    const auto inFocus = fitted();
    ASSERT_TRUE(inFocus.has_value()) << "the song never showed whole in focus";
    EXPECT_GT(inFocus->size, underBars->size) << "the room the bars left is not used";

    screen->uiState().exitFocusMode();
    const auto backUnder = fitted();
    ASSERT_TRUE(backUnder.has_value()) << "the song overflows under the bars again";
    EXPECT_EQ(backUnder->size, underBars->size);
    route.close();
}

// A cover service whose lookups wait until the test answers them.
class HeldCoverService final : public CoverArtService {
public:
    Task<std::optional<CoverArtResult>> fetchCoverArt(std::optional<std::string>, std::string, std::string) override {
        ++lookups;
        return lookup.task();
    }
    Task<std::optional<int>> fetchDurationSec(std::optional<std::string>, std::string) override {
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

void countNameChange(GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }

// A song saved without a cover asks for one: the header shows the search,
// then its failure, each named for screen readers as it changes, in the
// app's language; a cover chosen afterwards takes the mark away.
TEST(ChordProViewerTest, TheCoverSearchAndItsFailureAreShownAndAnnounced) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    auto service = std::make_shared<HeldCoverService>();
    route.covers = service;
    route.store(kViewerSong, ScoreSettings{});
    route.scope->get(coverArtAutoFetchRequestProvider).request("v1");
    auto* viewer = route.open(900, 800, AppThemeMode::dark);
    ASSERT_NE(viewer, nullptr);
    SheetCover* cover = nullptr;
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
    for (const auto& [locale, name] : languages) {
        route.scope->get(appMessagesProvider).setLocale(locale);
        pumpIdle();
        EXPECT_EQ(viewer->sheet().cover()->get_accessible()->get_name(), name) << locale;
    }

    // The cover page stored a picked cover and read the result again.
    int pending = 1;
    route.scope->get(scoreRepositoryProvider).updateCoverArtPath("v1", "/covers/v1.jpg", [&](auto) { --pending; });
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
    route.scope->get(coverArtFetchProvider).invalidate("v1");
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return viewer->sheet().cover()->state().path == std::optional<std::string>("/covers/v1.jpg");
    }));
    EXPECT_FALSE(viewer->sheet().cover()->failureMarkShown());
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
    route.store(kViewerSong, ScoreSettings{.fontSize = 48.0, .fitToScreen = true});
    auto* viewer = route.open(1280, 720);
    ASSERT_NE(viewer, nullptr);
    auto& settings = route.scope->get(viewerSettingsProvider);
    auto fitted = [&] {
        return viewer->fitResult().has_value() && !viewer->searchPending() &&
               settings.value().fittedFontSize == viewer->fitResult()->size / 2.0;
    };
    ASSERT_TRUE(pumpMainContextUntil(nullptr, fitted));
    const FitResult withChords = *viewer->fitResult();
    PaneScope* pane = PaneScope::maybeOf(*viewer);
    ASSERT_NE(pane, nullptr);

    pane->hide();
    ASSERT_TRUE(pane->muted());
    settings.toggleChords();
    pumpIdle();
    EXPECT_FALSE(viewer->searchPending());
    EXPECT_EQ(viewer->fitResult(), withChords);
    EXPECT_EQ(settings.value().fittedFontSize, withChords.size / 2.0);

    pane->show();
    ASSERT_FALSE(pane->muted());
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return fitted() && viewer->fitResult() != withChords; }));
    EXPECT_GT(viewer->fitResult()->size, withChords.size) << "lyrics alone fit larger";
    route.close();
}

}  // namespace
}  // namespace bramet::test

namespace bramet::test {
namespace {

// A song in G that moves to D halfway: "5" is D before the change and A after it.
const char* kKeyChangeSong = R"({title: Two Keys}
[G]Morning [C]comes, the [D]river [G]wide
{key: D}
[D]Rise up, the [A]day is [D]here
)";

// The chip buttons the sheet places over its chords, top to bottom, named as the reader sees them.
std::vector<Gtk::Button*> chordChips(Gtk::Widget& root, const std::string& shown) {
    std::vector<Gtk::Button*> out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_visible() &&
                                                       b->get_accessible()->get_name() == shown) {
            out.push_back(b);
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) walk(*child);
        }
    };
    walk(root);
    std::sort(out.begin(), out.end(),
              [](Gtk::Button* a, Gtk::Button* b) { return a->get_allocation().get_y() < b->get_allocation().get_y(); });
    return out;
}

TEST(ChordProViewerTest, ADegreeTappedAfterAKeyChangeOpensTheChordOfThatKey) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    struct Case {
        ChordNotation notation;
        const char* five;
    };
    for (const auto& c : {Case{ChordNotation::nashville, "5"}, Case{ChordNotation::roman, "V"}}) {
        SCOPED_TRACE(c.five);
        Route route;
        route.store(kKeyChangeSong, ScoreSettings{.chordNotation = c.notation});
        auto* viewer = route.open(900, 800);
        ASSERT_NE(viewer, nullptr);
        std::vector<std::pair<std::string, std::string>> tapped;
        viewer->sheet().signalChordTapped().connect(
            [&](const std::string& name, const std::string& shown) { tapped.emplace_back(name, shown); });
        std::vector<Gtk::Button*> fives;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            fives = chordChips(*viewer, c.five);
            return fives.size() == 2 && fives[0]->get_allocation().get_y() < fives[1]->get_allocation().get_y();
        }));
        ASSERT_TRUE(clickAt(*fives[1]));
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !tapped.empty(); }));
        EXPECT_EQ(tapped.back(), std::make_pair(std::string("A"), std::string(c.five)));
        // The sheet that opens names the notes of A.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            auto* body = findWidget<Gtk::Widget>(route.root->widget(), "chord_diagram_body");
            return body && body->get_mapped();
        }));
        if (c.notation == ChordNotation::nashville) writeWindowPng(*route.window, "viewer", "degree_after_key_change_900x800");
        // Before the change "5" is still D.
        auto& sheets = route.scope->get(sheetHostProvider);
        sheets.handleEscape();
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return !sheets.hasOpenSheet(); }));
        // The chips may be laid anew once the sheet is gone: press the one on the screen.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            fives = chordChips(*viewer, c.five);
            return fives.size() == 2 && settles(*fives[0]);
        }));
        ASSERT_TRUE(clickAt(*fives[0]));
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return tapped.size() == 2; }));
        EXPECT_EQ(tapped.back().first, "D");
        route.close();
    }
}

// Two sections in C, a bridge in D, the verse again in C: two proposals.
const char* kTwoChanges =
    "{title: Test}\n"
    "\n"
    "{c: Verse}\n"
    "[C]Hello [F]there [G]my [Am]friend\n"
    "[C]Hello [F]there [G]my [C]friend\n"
    "\n"
    "{c: Bridge}\n"
    "[D]Going [G]up [A]a [Bm]step\n"
    "[D]Going [G]up [A]a [D]step\n"
    "\n"
    "{c: Verse}\n"
    "[C]Back [F]home [G]a[Am]gain\n"
    "[C]Back [F]home [G]a[C]gain\n";

std::vector<Gtk::Button*> namedButtons(Gtk::Widget& root, const std::string& name) {
    std::vector<Gtk::Button*> out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && w.get_name() == name) out.push_back(b);
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) walk(*child);
        }
    };
    walk(root);
    return out;
}

int gtkCriticals = 0;
void countCritical(const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++gtkCriticals; }

// Both proposals answered before the sheet has been rebuilt from the first
// answer: each mark stands right above its own section. The banners are
// laid out narrow, then wide, without a GTK complaint.
TEST(ChordProViewerTest, TwoQuickAnswersLandAboveTheirOwnLines) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    route.store(kTwoChanges, ScoreSettings{.chordNotation = ChordNotation::nashville}, "C");
    auto* viewer = route.open(360, 800);
    ASSERT_NE(viewer, nullptr);
    std::vector<Gtk::Button*> yes;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        yes = namedButtons(*viewer, "key_change_yes");
        return yes.size() == 2 && yes[0]->get_mapped() && yes[1]->get_mapped();
    }));
    writeWindowPng(*route.window, "viewer", "two_proposals_360x800_light");
    const guint handler = g_log_set_handler("Gtk", G_LOG_LEVEL_CRITICAL, countCritical, nullptr);
    gtkCriticals = 0;
    route.window->set_size_request(900, 800);
    route.window->resize(900, 800);
    pumpIdle();
    route.window->set_size_request(360, 800);
    route.window->resize(360, 800);
    pumpIdle();
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(gtkCriticals, 0);
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        yes = namedButtons(route.root->widget(), "key_change_yes");
        return yes.size() == 2 && yes[0]->get_mapped() && yes[1]->get_mapped();
    }));

    // The second answer is given before the first is stored and the sheet is
    // built again: the library's worker is held until both clicks are in.
    WorkerGate gate;
    gate.hold(*route.db);
    // Both still, as a person sees them (the resizes may have built them again).
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        yes = namedButtons(route.root->widget(), "key_change_yes");
        return yes.size() == 2 && settles(*yes[0]) && settles(*yes[1]);
    }));
    ASSERT_TRUE(clickAt(*yes[0]));
    yes = namedButtons(route.root->widget(), "key_change_yes");
    ASSERT_EQ(yes.size(), 2u);
    auto* shown = findWidget<ChordProViewer>(route.root->widget(), "chordpro_viewer");
    ASSERT_NE(shown, nullptr);
    // The second banner lies under the floating buttons at the bottom: the
    // wheel brings it up, as a person would.
    for (int step = 0; step < 20 && screenCentreOf(*yes[1]).y > route.window->get_allocated_height() / 2; ++step) {
        ASSERT_TRUE(scrollAt(*shown, 1));
        yes = namedButtons(route.root->widget(), "key_change_yes");
        ASSERT_EQ(yes.size(), 2u);
        ASSERT_TRUE(settles(*yes[1]));
    }
    ASSERT_TRUE(clickAt(*yes[1]));
    gate.open();
    // Read again until both answers are stored; one read at a time, so the
    // reads do not queue up ahead of the second answer's write.
    std::optional<std::string> text;
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        auto found = std::make_shared<std::optional<std::string>>();
        auto read = std::make_shared<bool>(false);
        route.scope->get(scoreRepositoryProvider).getScoreById("v1", [found, read](Outcome<std::optional<Score>> s) {
            const auto& stored = std::get<TextContent>(s.value()->content()).rawChordPro;
            if (stored.find("{key: C}") != std::string::npos) *found = stored;
            *read = true;
        });
        if (!pumpMainContextUntil(nullptr, [&] { return *read; })) return false;
        text = *found;
        return text.has_value();
    }));
    const auto lines = text::splitLines(*text);
    const auto at = [&](const std::string& line) {
        return static_cast<int>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };
    EXPECT_EQ(at("{key: D}") + 1, at("{c: Bridge}")) << *text;
    EXPECT_EQ(lines[static_cast<std::size_t>(at("{key: C}") + 1)], "{c: Verse}") << *text;
    EXPECT_EQ(lines[static_cast<std::size_t>(at("{key: C}") + 2)], "[C]Back [F]home [G]a[Am]gain") << *text;
    route.close();
}

// A song whose file holds a capo has a settings row with only that capo:
// opened after a song transposed by two, it shows its own key, untransposed.
TEST(ChordProViewerTest, ATranspositionStaysWithItsSong) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    Route route;
    route.store("{title: Capo Song}\n{capo: 3}\n[Bm]Low [G]road\n", ScoreSettings{.capo = 3}, "Bm");
    {
        auto t = std::chrono::system_clock::time_point{};
        Score other({.uuid = "v2", .title = "Raised", .artist = "The Tides", .musicalKey = "G",
                     .content = TextContent{"[G]Up [C]high\n"}, .createdAt = t, .updatedAt = t});
        int pending = 2;
        route.scope->get(scoreRepositoryProvider).saveScore(other, [&](auto) { --pending; });
        route.scope->get(scoreSettingsRepositoryProvider)
            .save(ScoreSettings{.scoreId = "v2", .transposeOffset = 2}, [&](auto) { --pending; });
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
    }
    auto badge = [&](const char* expected) {
        return pumpMainContextUntil(nullptr, [&] {
            auto* viewer = findWidget<ChordProViewer>(route.root->widget(), "chordpro_viewer");
            if (!viewer) return false;
            const auto* region = viewer->sheet().canvas().displayList().region("key_badge");
            return region && region->text == expected;
        });
    };
    ASSERT_NE(route.open(900, 800), nullptr);
    EXPECT_TRUE(badge("Bm"));
    route.scope->get(appRouterProvider).go("/score/v2");
    EXPECT_TRUE(badge("A (+2)"));
    route.scope->get(appRouterProvider).go("/score/v1");
    EXPECT_TRUE(badge("Bm"));
    EXPECT_EQ(route.scope->get(viewerSettingsProvider).value().transposeOffset, 0);
    route.close();
}

// Where `text` is drawn from (its line's left edge when it opens the line).
std::optional<double> textX(const DisplayList& list, const std::string& text) {
    for (const auto& e : list.entries()) {
        for (const auto& p : e.items) {
            if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return t->x;
        }
    }
    return std::nullopt;
}

// Two columns stand 40 px apart from a window 600 px wide, 24 below: the
// window decides, not the pane the sheet has in the wide form (a 900 px
// window gives the song a pane under 600 px).
TEST(ChordProViewerTest, TheColumnGapFollowsTheWindowNotThePane) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    ChordProViewer::resetTooLongHintForTest();
    Route route;
    // Two verses alike: the columns split between them.
    route.store(R"({title: Two Verses}
{c: Verse 1}
[G]Morning comes, the [C]river [D]wide
[G]Carry me down to the [C]other [D]side
[Em]Morning comes, the [C]river [D]wide [G]

{c: Verse 2}
[G]Evening falls, the [C]river [D]wide
[G]Carry me home from the [C]other [D]side
[Em]Evening falls, the [C]river [D]wide [G]
)",
                ScoreSettings{.fontSize = 28.0, .fitToScreen = true});
    auto* viewer = route.open(900, 700);
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(PaneScope::maybeOf(*viewer), nullptr) << "the song shows in the library's pane";
    ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
        return viewer->fitResult().has_value() && !viewer->searchPending() &&
               route.scope->get(viewerSettingsProvider).value().fittedFontSize.has_value();
    }));
    pumpIdle();
    ASSERT_EQ(viewer->fitResult()->layout.columns, 2);
    const auto& list = viewer->sheet().canvas().displayList();
    auto left = textX(list, "Morning ");
    auto right = textX(list, "Evening ");
    ASSERT_TRUE(left && right);
    // The right column starts at the left one's width plus the gap; the
    // left width is a share (0.5, 0.45 or 0.55) of the width less the gap.
    const double inner = list.width() - 2 * *left;
    EXPECT_LT(list.width(), 600) << "the sheet is narrower than the window";
    auto fits = [&](double gap) {
        for (double r : {0.5, 0.45, 0.55}) {
            const double leftWidth = std::round(r * (inner - gap) * 10) / 10;
            if (std::abs(*left + leftWidth + gap - *right) < 0.15) return true;
        }
        return false;
    };
    EXPECT_FALSE(fits(24));
    EXPECT_TRUE(fits(40)) << "left " << *left << " right " << *right << " inner " << inner;
    writeWindowPng(*route.window, "viewer", "gap_900x700_wide_pane");
    route.close();
}

}  // namespace
}  // namespace bramet::test

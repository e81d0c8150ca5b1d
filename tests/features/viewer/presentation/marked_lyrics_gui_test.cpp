// A song of another tool with text markup, on the song screen: the marked
// words are drawn bold, italic, underlined, struck and raised in light and
// dark, and text that only looks like markup is drawn as written.

#include <gtest/gtest.h>
#include <gtkmm/container.h>
#include <gtkmm/offscreenwindow.h>

#include "app/presentation/app_root.hpp"
#include "core/data/database_test_support.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_settings_repository.hpp"
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"

namespace bramet::test {
namespace {

// The tags that are expected to work come first. The last line mixes a span whose colour must have
// no effect with an unknown tag and escaped brackets, both of which must come out character for
// character.
const char* kMarkedSong = R"({title: Harbour Lights}
{c: Verse}
[G]The <b>harbour</b> lights are <i>burning</i> [C]low
<u>Under</u> the [D]bridge the <s>old</s> new tide, x<sup>2</sup> and H<sub>2</sub>O
<span weight="bold" style="italic">Sing</span> it <tt>loud</tt>, <big>big</big> and <small>small</small>
<span foreground="red">not red</span> <script>alert(1)</script> &lt;b&gt;
)";

// Matches a whole piece, spaces included, and returns the first one found in any entry. The
// pointer leads into the display list, so it must not be used after the list changes.
const TextPrim* textOn(const DisplayList& list, const std::string& text) {
    for (const auto& e : list.entries()) {
        for (const auto& p : e.items) {
            if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return t;
        }
    }
    return nullptr;
}

// Holds one running app on its own library file. The root is built on the scope and the window
// shows the root's widget, so the members have to be taken down in the order the destructor gives.
struct MarkedSongScreen {
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<Gtk::OffscreenWindow> window;

    // Stores the song, starts the app in the given mode and goes to the song's route. Returns null
    // when no viewer turns up, which the caller has to check.
    ChordProViewer* open(AppThemeMode mode) {
        // The song screen's gesture tutorial has been seen: nothing stands over the sheet.
        auto preferences = std::make_shared<MemoryPreferencesStore>();
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;
        scope = std::make_unique<ProviderScope>(
            ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
                                     preferencesStoreProvider.overrideWithValue(preferences)});
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Harbour Lights", .artist = "The Tides", .musicalKey = "G",
                     .content = TextContent{kMarkedSong}, .createdAt = t, .updatedAt = t});
        // Counts the two saves still under way. The route is opened only after both have answered,
        // so the screen finds the score and its settings in place.
        int pending = 2;
        scope->get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
        scope->get(scoreSettingsRepositoryProvider).save(ScoreSettings{.scoreId = "v1"}, [&](auto) { --pending; });
        EXPECT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
        AppearanceInputs look;
        look.mode = mode;
        root = std::make_unique<AppRoot>(*scope);
        scope->get(themeControllerProvider).apply(look);
        scope->get(appMessagesProvider).setLocale("en");
        window = std::make_unique<Gtk::OffscreenWindow>();
        window->set_size_request(900, 700);
        window->add(root->widget());
        window->show_all();
        scope->get(appRouterProvider).go("/score/v1");
        ChordProViewer* viewer = nullptr;
        // Looks the viewer up afresh on each poll, and counts it as shown only once its display
        // list has a "title" region, since the widget can exist before its sheet is laid out.
        const auto shown = [&] {
            viewer = findNamedWidget<ChordProViewer>(root->widget(), "chordpro_viewer");
            return viewer && viewer->sheet().canvas().displayList().region("title");
        };
        EXPECT_TRUE(pumpMainContextUntil(nullptr, shown));
        pumpIdle();
        // Work done while idling may have replaced the viewer or its list, so the check runs again
        // and renews the pointer that is returned.
        EXPECT_TRUE(pumpMainContextUntil(nullptr, shown));
        return viewer;
    }
    ~MarkedSongScreen() {
        // The window lets go of the root's widget before the root is destroyed, and the scope goes
        // last because the root was built on it. The pumping in between runs callbacks still
        // queued while the objects that remain are alive.
        if (window) window->remove();
        pumpIdle();
        root.reset();
        window.reset();
        pumpIdle();
        scope.reset();
        pumpIdle();
    }
};

TEST(MarkedLyricsGuiTest, MarkedWordsAreDrawnInTheirLookAndLookalikesAsWritten) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    // Each mode gets a new screen, library included, and the previous one is torn down at the end
    // of its pass.
    for (const auto mode : {AppThemeMode::light, AppThemeMode::dark}) {
        MarkedSongScreen screen;
        auto* viewer = screen.open(mode);
        ASSERT_NE(viewer, nullptr);
        const auto& list = viewer->sheet().canvas().displayList();
        // The space after the word is part of this piece and so of the search. The piece serves as
        // the measure of unmarked text, for its weight here and for its ink below.
        const auto* plain = textOn(list, "lights ");
        const auto* bold = textOn(list, "harbour");
        const auto* italic = textOn(list, "burning");
        const auto* under = textOn(list, "Under");
        const auto* struck = textOn(list, "old");
        const auto* both = textOn(list, "Sing");
        const auto* mono = textOn(list, "loud");
        ASSERT_TRUE(plain && bold && italic && under && struck && both && mono);
        EXPECT_EQ(plain->style.weight, 400);
        EXPECT_EQ(bold->style.weight, 700);
        EXPECT_TRUE(italic->style.italic);
        EXPECT_TRUE(under->style.underline);
        EXPECT_TRUE(struck->style.strikethrough);
        EXPECT_TRUE(both->style.italic && both->style.weight == 700);
        EXPECT_EQ(mono->style.family, FontFamily::monospace);
        // No colour from the file, and what is not a known tag is text.
        const auto* lookalikes = textOn(list, "not red <script>alert(1)</script> &lt;b&gt;");
        // Finding this as one piece shows that the span's tags are gone while the script tags and
        // the entities stayed as text.
        ASSERT_NE(lookalikes, nullptr);
        EXPECT_EQ(lookalikes->ink, plain->ink);
        EXPECT_EQ(lookalikes->style.weight, 400);
        writeWindowPng(*screen.window, "viewer",
                       mode == AppThemeMode::dark ? "marked_lyrics_900x700_dark" : "marked_lyrics_900x700_light");
    }
}

}  // namespace
}  // namespace bramet::test

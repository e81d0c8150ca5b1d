// The song route end to end: the router opens "/score/<uuid>", the page reads
// the version and its stored settings, and the sheet shows chords over their
// syllables, bar measures, section labels and tab staves. Pictures go to
// <build>/screenshots/viewer/.

#include "features/scores/presentation/viewer/widgets/score_stand_in_page.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/offscreenwindow.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "core/data/database_test_support.hpp"
#include "core/presentation/app_root.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/scores/data/score_settings_repository.hpp"
#include "features/scores/presentation/viewer/providers/viewer_providers.hpp"
#include "features/scores/presentation/viewer/widgets/sheet_canvas.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet::test {
namespace {

// The chord inside "be[D]fore" splits the word into the runs "be" and "fore ", and the test looks
// for those exact texts. G stands both over "along" and in the measure line, while D occurs once.
const char* kSong = R"({title: Harbour Lights}
{c: Verse 1}
Sing [G]along be[D]fore the tide
[*|] [G] [C] [*|]
{sot}
e|--0--2--|
B|--1--3--|
G|--0--2--|
{eot}
)";

// Returns the first text primitive that equals the whole string, or nullptr. The pointer leads
// into the list, so it holds only while that list is unchanged.
const TextPrim* textOf(const DisplayList& list, const std::string& text) {
    for (const auto& e : list.entries()) {
        for (const auto& p : e.items) {
            if (const auto* t = std::get_if<TextPrim>(&p); t && t->text == text) return t;
        }
    }
    return nullptr;
}

void writePng(Gtk::OffscreenWindow& window, const std::string& name) {
    writeWindowPng(window, "viewer", name);
}

struct Shot {
    const char* name;
    int width, height;
    AppThemeMode mode;
    AppColorPalette palette;
    const char* locale;
};

// The three shots share one database, but each builds its own scope, root and window. Only the
// first saves anything, so the other two show that the song and its settings are read back from
// the database.
TEST(ScoreStandInPageTest, RouterOpensTheSongWithItsStoredSettings) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    const Shot shots[] = {
        {"song_360x640_light", 360, 640, AppThemeMode::light, AppColorPalette::bramet, "en"},
        {"song_1280x720_dark", 1280, 720, AppThemeMode::dark, AppColorPalette::bramet, "es"},
        {"song_1280x720_ink", 1280, 720, AppThemeMode::light, AppColorPalette::mono, "it"},
    };
    bool saved = false;
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        ProviderScope scope({appDatabaseProvider.overrideWithValue(db)});
        auto t = std::chrono::system_clock::time_point{};
        Score score({.uuid = "v1", .title = "Harbour Lights", .content = TextContent{kSong}, .createdAt = t,
                     .updatedAt = t});
        if (!saved) {
            int pending = 2;
            scope.get(scoreRepositoryProvider).saveScore(score, [&](auto) { --pending; });
            // Lets one save answer before the settings are sent, so the score goes in first. The
            // checked wait for 0 below covers both.
            pumpMainContextUntil(nullptr, [&] { return pending == 1; });
            scope.get(scoreSettingsRepositoryProvider)
                .save(ScoreSettings{.scoreId = "v1", .fontSize = 20.0, .updatedAt = t}, [&](auto) { --pending; });
            ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] { return pending == 0; }));
            saved = true;
        }
        AppearanceInputs look;
        look.mode = shot.mode;
        look.palette = shot.palette;
        AppRoot root(scope);
        scope.get(themeControllerProvider).apply(look);
        // Declared after root, so it is destroyed before it; the root widget is taken out at the
        // end of the round, ahead of both.
        Gtk::OffscreenWindow window;
        window.set_size_request(shot.width, shot.height);
        window.add(root.widget());
        window.show_all();
        // The library tab lists the song; tapping its row opens it.
        VirtualList* songs = nullptr;
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            songs = findNamedWidget<VirtualList>(root.widget(), "library_songs");
            return songs != nullptr && songs->rowCount() >= 1;
        }));
        // Emits the list's activation for row 0, the first row, without a pointer event.
        songs->signalActivated().emit(0);
        // The language is set after the song has been opened, so the section label checked below
        // has to come out in the new one.
        scope.get(appMessagesProvider).setLocale(shot.locale);
        SheetCanvas* sheet = nullptr;
        // "be" exists only as a run of the laid-out lyrics, so finding it means that the song
        // itself is on the sheet and not just an empty canvas.
        ASSERT_TRUE(pumpMainContextUntil(nullptr, [&] {
            sheet = findNamedWidget<SheetCanvas>(root.widget(), "sheet_canvas");
            return sheet && !sheet->displayList().entries().empty() && textOf(sheet->displayList(), "be");
        }));
        pumpIdle();
        // 20.0 is the size saved in the first round, so this shows that the stored settings
        // reached the viewer.
        EXPECT_EQ(scope.get(viewerSettingsProvider).value().fontSize, 20.0);
        const auto& list = sheet->displayList();
        // Chords over their syllables.
        auto* along = textOf(list, "along ");
        // The runs keep their trailing space, and without it the exact match would find nothing.
        auto* fore = textOf(list, "fore ");
        ASSERT_TRUE(along && fore);
        bool gOverAlong = false, dOverFore = false;
        for (const auto& h : list.hits()) {
            // A chord counts as placed when its left edge meets that of its syllable within 0.01.
            // For G the hit must also lie higher than the text, since a smaller y is further up;
            // the G in the measure line is below it.
            if (h.chord == "G" && std::abs(h.rect.x - along->x) < 0.01 && h.rect.y < along->y) gOverAlong = true;
            if (h.chord == "D" && std::abs(h.rect.x - fore->x) < 0.01) dOverFore = true;
        }
        EXPECT_TRUE(gOverAlong);
        EXPECT_TRUE(dOverFore);
        EXPECT_TRUE(list.hasTabStaves());
        // The label is expected translated and in capitals, so "Verse 1" becomes "STROFA 1" in
        // Italian. Wrapping the locale in std::string compares its characters, not pointers.
        std::string label = std::string(shot.locale) == "it" ? "STROFA 1" : std::string(shot.locale) == "es" ? "ESTROFA 1" : "VERSE 1";
        EXPECT_NE(textOf(list, label), nullptr);
        writePng(window, shot.name);
        window.remove();
    }
}

}  // namespace
}  // namespace bramet::test

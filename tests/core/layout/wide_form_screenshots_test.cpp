// Pictures of the tab shell in both forms for people to look at: narrow,
// wide with the empty pane, a song widened over the list, the middle of a
// pane move and of a wide tab switch; light, dark and ink. Written to
// <build>/screenshots/layout/ (run with GDK_SCALE=2 for the @2x pictures).

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <gtkmm/revealer.h>

#include "core/data/database_test_support.hpp"
#include "core/layout/scaffold_with_nav_bar.hpp"
#include "core/layout/two_pane.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/models/score.hpp"
#include "support/gtk_test_support.hpp"
#include "support/offline_cover_art.hpp"
#include "support/main_loop_pump.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Bracketed chords sit inside the lyrics at the syllable they belong to, so one short song puts
// both chords and words on the sheet pictures.
const char* kSong = R"({title: Harbour Lights}
{artist: The Tide}
{c: Verse 1}
Sing [G]along be[D]fore the tide
Lights on the [Em]harbour, [C]lights on the [G]side
)";

// Searches depth first and tests the root before its children, so the first match in
// get_children() order wins, and nullptr means none matched. With T as Gtk::Widget the cast
// succeeds for every widget and the predicate alone decides. The pointer is borrowed from the tree
// and lasts only as long as that widget.
template <typename T>
T* findWideFormWidget(Gtk::Widget& root, const std::function<bool(T&)>& match = [](T&) { return true; }) {
    if (auto* t = dynamic_cast<T*>(&root); t && match(*t)) return t;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findWideFormWidget<T>(*child, match)) return found;
        }
    }
    return nullptr;
}

struct Look {
    const char* name;
    AppThemeMode mode;
    AppColorPalette palette;
};

// Turns GTK animations on for one block. The destructor switches them off instead of restoring an
// earlier value, so code after the block runs without them whatever was set before.
struct ScreenshotAnimationsOn {
    ScreenshotAnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = true; }
    ~ScreenshotAnimationsOn() { Gtk::Settings::get_default()->property_gtk_enable_animations() = false; }
};

TEST(WideFormScreenshots, NarrowWideWidenedAndMidMotion) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    test::LibraryFile file;
    std::shared_ptr<AppDatabase> db = file.openMain();
    // One database serves all six passes (three looks, two widths), while each pass builds its own
    // ProviderScope. The flag makes the first pass alone store the song; the later scopes read it
    // from the shared database.
    bool saved = false;
    for (const Look& look : {Look{"light", AppThemeMode::light, AppColorPalette::bramet},
                             Look{"dark", AppThemeMode::dark, AppColorPalette::bramet},
                             Look{"ink", AppThemeMode::light, AppColorPalette::mono}}) {
        SCOPED_TRACE(look.name);
        for (bool wide : {false, true}) {
            ProviderScope scope({appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt()});
            if (!saved) {
                auto t = std::chrono::system_clock::time_point{};
                Score score({.uuid = "v1", .title = "Harbour Lights", .artist = "The Tide",
                             .content = TextContent{kSong}, .createdAt = t, .updatedAt = t});
                bool done = false;
                scope.get(scoreRepositoryProvider).saveScore(score, [&](auto) { done = true; });
                // The save answers through a callback, so the main loop has to run until it
                // arrives; later passes rely on the song being stored.
                ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] { return done; }));
                saved = true;
            }
            AppearanceInputs inputs;
            inputs.mode = look.mode;
            inputs.palette = look.palette;
            AppRoot root(scope);
            // The look is applied before the window is shown, so the first picture already has its
            // colours.
            scope.get(themeControllerProvider).apply(inputs);
            // Shown on the test's X server, so the tab bar takes a real click.
            Gtk::Window window;
            int width = wide ? 1280 : 360, height = wide ? 800 : 640;
            window.set_size_request(width, height);
            window.add(root.widget());
            window.show_all();
            // The size request takes effect only once the main loop has run. The result is not
            // asserted: if the wait runs out, the picture is still written.
            test::pumpMainContextUntil(nullptr, [&] { return window.get_allocated_width() == width; }, 5);
            test::pumpIdle();
            std::string size = std::to_string(width) + "x" + std::to_string(height);
            Router& router = scope.get(appRouterProvider);
            test::writeWindowPng(window, "layout", "shell_" + size + "_" + look.name);
            // The narrow form has one picture per look, such as shell_360x640_light; the wide form
            // goes on to four more, which makes eighteen pictures in all.
            if (!wide) continue;
            ASSERT_EQ(router.location(), "/wide/library");

            auto* page = root.widget().rootNavigator().pageFor("shell:tabShell");
            // Casting to a reference throws std::bad_cast if the page holds another screen, so the
            // test stops here instead of using a null pointer.
            auto& shell = dynamic_cast<ScaffoldWithNavBar&>(page->screen());
            auto* library = findWideFormWidget<TwoPaneLayout>(
                shell.branches(), [](TwoPaneLayout& l) { return l.tab() == PaneTab::library; });
            ASSERT_NE(library, nullptr);
            router.push("/score/v1");
            // The song is read off the main thread: wait for its sheet.
            ASSERT_TRUE(test::pumpMainContextUntil(nullptr, [&] {
                // A GTK widget that has not been laid out reports a height of 1, so a height above
                // 1 means the sheet exists and has been given its place.
                auto* sheet = findWideFormWidget<Gtk::Widget>(library->pane(), [](Gtk::Widget& w) {
                    return w.get_name() == "sheet_canvas" && w.get_allocated_height() > 1;
                });
                return sheet != nullptr;
            }));
            test::pumpIdle();
            test::writeWindowPng(window, "layout", "song_in_pane_" + size + "_" + look.name);
            {
                ScreenshotAnimationsOn animations;
                // Manual driving has to be on before the toggle starts the move. The ticks then
                // set the time: 0 begins it, 120'000 is the moment pictured and 400'000 carries it
                // on, so the picture does not depend on the machine's speed.
                library->driveMovesByHand();
                scope.get(paneExpandedProvider, PaneTab::library).toggle();
                library->moveAnimator().tickAt(0);
                library->moveAnimator().tickAt(120'000);
                test::writeWindowPng(window, "layout", "expand_mid_" + size + "_" + look.name);
                library->moveAnimator().tickAt(400'000);
            }
            // The bar slides away on the frame clock.
            auto* bar = dynamic_cast<Gtk::Revealer*>(shell.bar().get_parent());
            // get_child_revealed() turns false only when the hiding transition has ended. If the
            // bar's parent is not a Revealer, the condition stays false and the wait simply runs
            // out.
            test::pumpMainContextUntil(nullptr, [&] { return bar && !bar->get_child_revealed(); }, 5);
            test::writeWindowPng(window, "layout", "song_widened_" + size + "_" + look.name);
            // Widening hid the tab bar, and the click below needs it back, so the pane is
            // collapsed first, with animations off.
            scope.get(paneExpandedProvider, PaneTab::library).collapse();
            {
                ScreenshotAnimationsOn animations;
                shell.driveTabSlideByHand();
                // The click starts the slide, so manual driving is switched on before it, as with
                // the pane move.
                EXPECT_TRUE(test::clickAt(shell.bar().item(1)));
                shell.tabAnimator().tickAt(0);
                shell.tabAnimator().tickAt(100'000);
                test::writeWindowPng(window, "layout", "tab_slide_mid_" + size + "_" + look.name);
                shell.tabAnimator().tickAt(400'000);
            }
            // Takes the root's widget out before the locals are destroyed in reverse order:
            // window, root, then scope.
            window.remove();
        }
    }
}

}  // namespace
}  // namespace bramet

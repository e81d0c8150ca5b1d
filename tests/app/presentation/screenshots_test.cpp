// Pictures of the root for people to look at: the library tab's placeholder
// page with its bottom bar and the database error screen, narrow and wide,
// light and dark. Written to <build>/screenshots/.

#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "app/presentation/app_root.hpp"
#include "app/presentation/database_error_screen.hpp"
#include "app/presentation/main_app.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

// A GTK widget reports a width of 1 until its first layout, so the main loop is pumped until the
// allocation has grown; a picture taken earlier would have no laid-out content.
void writePng(Gtk::OffscreenWindow& window, const std::string& name) {
    test::pumpMainContextUntil(nullptr, [&] { return window.get_allocated_width() > 1; }, 5);
    test::writeWindowPng(window, "", name);
}

// `size` only goes into the file name and is typed by hand, so it has to be kept in step with
// `width` and `height`.
struct Shot {
    const char* size;
    int width;
    int height;
    bool dark;
};

const Shot kShots[] = {{"360x560", 360, 560, false}, {"360x560", 360, 560, true},
                       {"1280x720", 1280, 720, false}, {"1280x720", 1280, 720, true}};

AppearanceInputs appearance(bool dark) {
    AppearanceInputs inputs;
    inputs.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
    return inputs;
}

TEST(Screenshots, LibraryTabAndErrorScreen) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    for (const auto& shot : kShots) {
        // Makes each picture's name unique: the second shot gives "360x560_dark", so its files are
        // root_library_360x560_dark and database_error_360x560_dark.
        std::string suffix = std::string(shot.size) + (shot.dark ? "_dark" : "_light");
        {
            // Declaration order matters: the root is built on the scope and the window borrows the
            // root's widget, so they must be destroyed in the reverse order.
            ProviderScope scope;
            AppRoot root(scope);
            scope.get(themeControllerProvider).apply(appearance(shot.dark));
            Gtk::OffscreenWindow window;
            window.set_size_request(shot.width, shot.height);
            window.add(root.widget());
            window.show_all();
            writePng(window, "root_library_" + suffix);
            // Detaches the borrowed widget first, because the window is destroyed before the root
            // that owns it.
            window.remove();
        }
        {
            // The error screen is not handed this scope, which serves only to reach the theme
            // controller.
            ProviderScope scope;
            scope.get(themeControllerProvider).apply(appearance(shot.dark));
            // Narrow in Spanish with its details open, wide in Italian.
            const bool narrow = shot.width < 600;
            // Retry does nothing here. Both kinds get the same detail text, but the wide shots
            // leave the expander closed, so it is seen only beside the newer-version message.
            DatabaseErrorScreen screen([] {}, narrow ? StorageErrorKind::newerVersion : StorageErrorKind::readOnly,
                                       "The library was written by a newer version of Bramet (schema 999, this "
                                       "version reads 26)",
                                       narrow ? "es" : "it");
            screen.detailsExpander().set_expanded(narrow);
            Gtk::OffscreenWindow window;
            window.set_size_request(shot.width, shot.height);
            window.add(screen);
            window.show_all();
            writePng(window, "database_error_" + suffix);
            window.remove();
        }
    }
}

}  // namespace
}  // namespace bramet

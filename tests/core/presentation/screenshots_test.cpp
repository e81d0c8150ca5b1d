// Pictures of the root for people to look at: the library tab's placeholder
// page with its bottom bar and the database error screen, narrow and wide,
// light and dark. Written to <build>/screenshots/.

#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "core/presentation/app_root.hpp"
#include "core/presentation/database_error_screen.hpp"
#include "core/presentation/main_app.hpp"
#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

std::filesystem::path screenshotDir() {
    const char* binary = std::getenv("BRAMET_BINARY_DIR");
    auto dir = std::filesystem::path(binary ? binary : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

// Draws the window's child at its size and returns the centre-left pixel.
void writePng(Gtk::OffscreenWindow& window, const std::string& name) {
    // A widget that has not been laid out yet reports a width of 1, so anything larger means the
    // window has its real size. The wait's result is not checked: if it times out, drawing goes on
    // with whatever size there is.
    test::pumpMainContextUntil(nullptr, [&] { return window.get_allocated_width() > 1; }, 5);
    test::pumpIdle();
    // A theme switch leaves a layout pending: do it before drawing.
    window.check_resize();
    int w = window.get_allocated_width(), h = window.get_allocated_height();
    int scale = window.get_scale_factor();
    // The surface is counted in device pixels while the device scale keeps drawing in logical
    // ones. At scale 2 a 360x560 window gives a 720x1120 picture, saved with "@2x" in its name.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    auto path = screenshotDir() / (name + (scale > 1 ? "@" + std::to_string(scale) + "x" : std::string()) + ".png");
    EXPECT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

struct Shot {
    const char* size;
    int width;
    int height;
    bool dark;
};

const Shot kShots[] = {{"360x560", 360, 560, false}, {"360x560", 360, 560, true},
                       {"1280x720", 1280, 720, false}, {"1280x720", 1280, 720, true}};

// Names light or dark outright and leaves the other inputs at their defaults.
AppearanceInputs appearance(bool dark) {
    AppearanceInputs inputs;
    inputs.mode = dark ? AppThemeMode::dark : AppThemeMode::light;
    return inputs;
}

TEST(Screenshots, LibraryTabAndErrorScreen) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    for (const auto& shot : kShots) {
        std::string suffix = std::string(shot.size) + (shot.dark ? "_dark" : "_light");
        {
            // A fresh scope for each picture keeps the theme applied here from reaching the next
            // one. Locals go in reverse order, so the window is destroyed first, then the root,
            // then the scope the root was built on.
            ProviderScope scope;
            AppRoot root(scope);
            scope.get(themeControllerProvider).apply(appearance(shot.dark));
            Gtk::OffscreenWindow window;
            window.set_size_request(shot.width, shot.height);
            window.add(root.widget());
            window.show_all();
            writePng(window, "root_library_" + suffix);
            // Takes the root's widget out before the window is destroyed, because the root
            // outlives the window in this block.
            window.remove();
        }
        {
            ProviderScope scope;
            scope.get(themeControllerProvider).apply(appearance(shot.dark));
            // The screen's action is an empty callback, since nothing is pressed here.
            DatabaseErrorScreen screen([] {});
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

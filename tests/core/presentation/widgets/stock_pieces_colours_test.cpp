// GTK's own switches, sliders and progress bars on the app's screens are
// drawn in the palette's primary colour, light and dark, not in the desktop
// theme's blue: the pixels GTK draws for each are looked at.

#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scale.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdlib>

#include "core/presentation/widgets/component_css.hpp"
#include "core/theme/theme_controller.hpp"

namespace bramet {
namespace {

// Sets up GTK by hand for the tests below, which need a display but no pointer or keyboard input.
class StockPiecesColoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        // gtk_init_check returns false when there is no display, where gtk_init would end the
        // process; a skip in SetUp also keeps the test body from running.
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // GTK was started through its C function, so gtkmm's own type registration has to be done
        // before any gtkmm widget is built.
        Gtk::Main::init_gtkmm_internals();
    }
};

// How many pixels of `widget`'s place in the drawn window are within a few
// steps of `argb`.
int pixelsNear(const Cairo::RefPtr<Cairo::ImageSurface>& surface, Gtk::Widget& widget, Gtk::Window& window,
               color::Argb argb) {
    int x0 = 0, y0 = 0;
    // The surface is drawn from the window's top left corner, so the widget's place relative to
    // the window is also its place in the pixels.
    widget.translate_coordinates(window, 0, 0, x0, y0);
    const int w = widget.get_allocated_width();
    const int h = widget.get_allocated_height();
    int near = 0;
    // Both loops are clamped to the surface, as the pixels are read through a raw pointer. A
    // widget at y 280 and 30 high on a 300 px surface is read for rows 280 to 299.
    for (int y = std::max(0, y0); y < std::min(surface->get_height(), y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(surface->get_width(), x0 + w); ++x) {
            const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;  // B, G, R, A
            // Each channel has to match by itself: for a wanted value of 100, anything from 94 to
            // 106 counts. Alpha is not compared.
            if (std::abs(p[2] - static_cast<int>(color::redFromArgb(argb))) <= 6 &&
                std::abs(p[1] - static_cast<int>(color::greenFromArgb(argb))) <= 6 &&
                std::abs(p[0] - static_cast<int>(color::blueFromArgb(argb))) <= 6) {
                ++near;
            }
        }
    }
    return near;
}

TEST_F(StockPiecesColoursTest, SwitchesSlidersAndProgressBarsWearThePalettesPrimary) {
    ThemeController theme(Gdk::Screen::get_default());
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 16);
    box.set_border_width(16);
    Gtk::Switch toggle;
    // Set, as the slider's value is: the colours of an "on" switch are looked at, not its input.
    toggle.set_active(true);
    toggle.set_halign(Gtk::ALIGN_START);
    Gtk::Scale slider(Gtk::ORIENTATION_HORIZONTAL);
    slider.set_range(0, 100);
    // 80 of 100 leaves a long filled part, which is where the primary colour is looked for.
    slider.set_value(80);
    slider.set_draw_value(false);
    Gtk::ProgressBar bar;
    bar.set_fraction(1.0);
    box.pack_start(toggle, Gtk::PACK_SHRINK);
    box.pack_start(slider, Gtk::PACK_SHRINK);
    box.pack_start(bar, Gtk::PACK_SHRINK);
    window.add(box);
    window.set_default_size(300, 200);
    installComponentCss(window);
    window.show_all();

    struct Case {
        AppThemeMode mode;
        AppColorPalette palette;
    };
    // The same window and widgets go through the three cases, so from the second on a case also
    // shows that pieces already on screen change colour with the theme.
    for (const Case c : {Case{AppThemeMode::light, AppColorPalette::sage}, Case{AppThemeMode::dark, AppColorPalette::sage},
                         Case{AppThemeMode::light, AppColorPalette::coral}}) {
        AppearanceInputs inputs;
        inputs.mode = c.mode;
        inputs.palette = c.palette;
        theme.apply(inputs);
        // Runs the main loop until nothing is ready, so that work queued by the new theme is done
        // before the window is drawn.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // Settles any outstanding layout now, since the surface below takes its size from the
        // window's allocation.
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                                   window.get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        // Draws the window straight into the image, so what lies over it on the screen plays no
        // part.
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        // cairo may still hold back drawing; the flush has to come before pixelsNear reads the
        // bytes.
        surface->flush();
        // Read after apply(), so it is the primary of this case's mode and palette and not of the
        // one before.
        const color::Argb primary = (*theme.themeData().get())[color::ColorRole::primary];
        const std::string what = std::string(c.mode == AppThemeMode::dark ? "dark " : "light ") +
                                 (c.palette == AppColorPalette::sage ? "sage" : "coral");
        // Lower bounds are enough, because rounded ends, the knob and blended edges take an
        // unknown share of each piece.
        EXPECT_GT(pixelsNear(surface, toggle, window, primary), 100) << "the switch, " << what;
        EXPECT_GT(pixelsNear(surface, slider, window, primary), 40) << "the slider's filled part, " << what;
        EXPECT_GT(pixelsNear(surface, bar, window, primary), 40) << "the progress bar, " << what;
    }
}

// Whatever has the keyboard focus wears a solid ring, never the desktop
// theme's dotted box.
TEST_F(StockPiecesColoursTest, FocusedPiecesWearASolidRing) {
    ThemeController theme(Gdk::Screen::get_default());
    theme.apply(AppearanceInputs{});
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 8);
    Gtk::Switch toggle;
    Gtk::Scale slider(Gtk::ORIENTATION_HORIZONTAL);
    Gtk::CheckButton check("Keep");
    Gtk::Button button("Go");
    Gtk::Widget* pieces[] = {&toggle, &slider, &check, &button};
    for (Gtk::Widget* piece : pieces) box.pack_start(*piece, Gtk::PACK_SHRINK);
    window.add(box);
    installComponentCss(window);
    window.show_all();
    for (Gtk::Widget* piece : pieces) {
        // The flag is set directly, so four pieces can look focused without moving the real focus.
        // FALSE adds it to the flags already there instead of replacing them.
        gtk_widget_set_state_flags(piece->gobj(), GTK_STATE_FLAG_FOCUSED, FALSE);
        GValue style = G_VALUE_INIT;
        // Asks for the computed value in the focused state. The call initialises the GValue, which
        // therefore starts out empty and is unset again after the check.
        gtk_style_context_get_property(piece->get_style_context()->gobj(), "outline-style", GTK_STATE_FLAG_FOCUSED,
                                       &style);
        EXPECT_EQ(g_value_get_enum(&style), GTK_BORDER_STYLE_SOLID) << G_OBJECT_TYPE_NAME(piece->gobj());
        g_value_unset(&style);
    }
}

}  // namespace
}  // namespace bramet

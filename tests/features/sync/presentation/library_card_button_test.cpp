// The library card's main button is as large as, and paints what, a button
// holding a row of the same icon and label paints (the label alone where the
// theme has not got the icon), at a width its label fits
// in and at one it is cut at (the icon in the same place, recoloured from the
// theme's vector image at its size where an image may pick a bitmap); while
// busy its spinner turns only as long as it shows and animations are on.

#include "features/sync/presentation/library_card_button.hpp"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <vector>

#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

// The card's rules for its button, in one pair of colours.
void cardButtonStyle() {
    static const bool installed = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            "button.library-card-button { background-image: none; border: none; box-shadow: none;"
            " border-radius: 22px; min-height: 44px; background: #1b5e20; color: #e8f5e9; }\n"
            "button.library-card-button label, button.library-card-button image { color: #e8f5e9; }\n");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        return true;
    }();
    (void)installed;
}

// A button as the card made it before it painted its own: a centred row of
// the icon and the label, 44 px tall at least.
struct RowButton {
    Gtk::Button button;
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, LibraryCardButton::kGap};
    Gtk::Image image;
    Gtk::Label label;
    RowButton(const std::string& icon, const std::string& text) : label(text) {
        button.get_style_context()->add_class("library-card-button");
        row.set_halign(Gtk::ALIGN_CENTER);
        image.set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        label.set_ellipsize(Pango::ELLIPSIZE_END);
        row.pack_start(image, Gtk::PACK_SHRINK);
        row.pack_start(label, Gtk::PACK_SHRINK);
        button.add(row);
        button.set_size_request(-1, LibraryCardButton::kMinimumHeight);
    }
};

struct Shot {
    int width = 0, height = 0, minimumWidth = 0, naturalWidth = 0;
    std::vector<unsigned char> pixels;
};

Shot shoot(Gtk::Widget& widget, int width) {
    Gtk::OffscreenWindow window;
    window.set_size_request(width, -1);
    window.add(widget);
    window.show_all();
    window.check_resize();
    Shot shot;
    widget.get_preferred_width(shot.minimumWidth, shot.naturalWidth);
    shot.width = widget.get_allocated_width();
    shot.height = widget.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, shot.width, shot.height);
    gtk_widget_draw(widget.gobj(), Cairo::Context::create(surface)->cobj());
    surface->flush();
    shot.pixels.assign(surface->get_data(), surface->get_data() + surface->get_stride() * shot.height);
    window.remove();
    return shot;
}

TEST(LibraryCardButtonTest, ItIsSizedAndPaintedAsARowOfItsIconAndLabel) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    cardButtonStyle();
    struct Case {
        const char* what;
        const char* icon;
        const char* label;
        int width;
    };
    const Case cases[] = {
        {"wide", "emblem-synchronizing-symbolic", "Update now", 388},
        {"an odd width", "view-refresh-symbolic", "Try again", 301},
        {"the label cut", "changes-allow-symbolic", "Grant permission again", 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RowButton reference(c.icon, c.label);
        LibraryCardButton painted(c.icon, c.label, false);
        const Shot expected = shoot(reference.button, c.width);
        const Shot shot = shoot(painted, c.width);
        EXPECT_EQ(shot.minimumWidth, expected.minimumWidth);
        EXPECT_EQ(shot.naturalWidth, expected.naturalWidth);
        EXPECT_EQ(shot.width, expected.width);
        ASSERT_EQ(shot.height, expected.height);
        ASSERT_EQ(shot.pixels.size(), expected.pixels.size());
        // The column of the reference's image (it centres its icon to a
        // pixel of its own choosing, by its baseline).
        const int iconX = reference.image.get_allocation().get_x() - reference.button.get_allocation().get_x();
        const std::size_t stride = shot.pixels.size() / shot.height;
        std::size_t different = 0, iconInk = 0, iconBackground = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const std::size_t at = y * stride + 4 * x;
                const bool same = std::equal(shot.pixels.begin() + at, shot.pixels.begin() + at + 4,
                                             expected.pixels.begin() + at);
                const bool inIcon = x >= iconX && x < iconX + LibraryCardButton::kIcon;
                if (!inIcon) {
                    different += !same;
                } else {
                    // The label's colour is light on the card's dark green.
                    const bool light = shot.pixels[at + 1] > 0xC0;
                    iconInk += light;
                    iconBackground += !light;
                }
            }
        }
        EXPECT_EQ(different, 0u) << "outside the icon";
        EXPECT_GT(iconInk, 20u) << "the icon is painted in the label's colour";
        EXPECT_GT(iconBackground, 20u);
    }
}

TEST(LibraryCardButtonTest, WithoutItsIconInTheThemeTheLabelIsCentredAlone) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    cardButtonStyle();
    Gtk::Button reference;
    reference.get_style_context()->add_class("library-card-button");
    Gtk::Label label("Update Bramet");
    reference.add(label);
    reference.set_size_request(-1, LibraryCardButton::kMinimumHeight);
    LibraryCardButton painted("no-such-icon-in-any-theme-symbolic", "Update Bramet", false);
    const Shot expected = shoot(reference, 388);
    const Shot shot = shoot(painted, 388);
    EXPECT_EQ(shot.naturalWidth, expected.naturalWidth);
    ASSERT_EQ(shot.height, expected.height);
    EXPECT_TRUE(shot.pixels == expected.pixels) << "the label is not where a button of the label alone shows it";
}

TEST(LibraryCardButtonTest, ABusyButtonsSpinnerTurnsOnlyWhileItShows) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    cardButtonStyle();
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_enable_animations() = true;
    Gtk::OffscreenWindow window;
    LibraryCardButton busy("emblem-synchronizing-symbolic", "Updating…", true);
    LibraryCardButton idle("emblem-synchronizing-symbolic", "Update now", false);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
    column.pack_start(busy, Gtk::PACK_SHRINK);
    column.pack_start(idle, Gtk::PACK_SHRINK);
    window.add(column);
    window.show_all();
    EXPECT_TRUE(busy.spinning());
    EXPECT_FALSE(idle.spinning());
    busy.hide();
    EXPECT_FALSE(busy.spinning()) << "a hidden spinner still asks for frames";
    busy.show();
    EXPECT_TRUE(busy.spinning());
    window.remove();
    EXPECT_FALSE(busy.spinning());
    settings->property_gtk_enable_animations() = false;
    Gtk::OffscreenWindow still;
    LibraryCardButton quiet("emblem-synchronizing-symbolic", "Updating…", true);
    still.add(quiet);
    still.show_all();
    EXPECT_FALSE(quiet.spinning()) << "animations are off";
    still.remove();
}

}  // namespace
}  // namespace bramet

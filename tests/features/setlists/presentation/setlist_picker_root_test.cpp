// The "Add setlists" picker of a new folder, opened by clicks on the real
// root: each row shows the setlist's picture as its list row does, its own
// cover or the covers of its songs, decoded through the cover cache.

#include <gtest/gtest.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <string>

#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "setlists_root_fixture.hpp"
#include "support/test_paths.hpp"
#include "support/x_input.hpp"

namespace bramet::test {
namespace {

// Proves by pixel colour that the picker's rows draw the right covers. The test writes one-colour
// PNGs, stores two setlists using them, clicks its way from the navigation tab to the picker, then
// redraws the list into a memory surface and compares points of it with the colours written.
// Covers may arrive after the rows do, so each colour is waited for before it is checked. The
// pictures' folder belongs to the fixture and so outlives the root made for each theme.
class SetlistPickerRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!initGtkForTest()) GTEST_SKIP() << "no display";
    }
    TempDir files;

    // A square PNG of one colour.
    std::string picture(const std::string& name, double r, double g, double b) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 64, 64);
        auto cr = Cairo::Context::create(surface);
        cr->set_source_rgb(r, g, b);
        cr->paint();
        const auto path = (files.path() / (name + ".png")).string();
        surface->write_to_png(path);
        return path;
    }
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The colour of point (x, y) of `row`, as the list draws it now.
Rgb pixelOf(VirtualList& list, std::size_t row, double x, double y) {
    // Finds the row's top by asking the list, pixel by pixel downwards, which row lies there; this
    // follows the current scroll position.
    const int width = list.get_allocated_width();
    const int height = list.get_allocated_height();
    int top = -1;
    for (int py = 0; py < height; ++py) {
        if (list.rowAtView(x, py) == row) {
            top = py;
            break;
        }
    }
    // A row out of view reads as black, which is near none of the colours the test looks for, so a
    // wait goes on.
    if (top < 0) return {};
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    // Draws the widget with its own corner at the surface's origin, so list coordinates serve as
    // surface coordinates.
    gtk_widget_draw(static_cast<Gtk::Widget&>(list).gobj(), cr->cobj());
    // Cairo requires a flush before the pixels are read directly.
    surface->flush();
    // Keeps the read inside the surface when the row is cut off at the bottom; x is not clamped
    // and must lie within the width.
    const int py = std::min(height - 1, top + static_cast<int>(y));
    const auto* data = surface->get_data() + py * surface->get_stride() + static_cast<int>(x) * 4;
    // An ARGB32 pixel is one 32-bit word in native byte order, so shifting the whole word gives
    // the channels on any machine.
    const std::uint32_t argb = *reinterpret_cast<const std::uint32_t*>(data);
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF)};
}

// Each channel may be off by up to 23, which leaves room for rounding and scaling while the test's
// colours stay distinct.
bool near(Rgb seen, Rgb wanted) {
    return std::abs(seen.r - wanted.r) < 24 && std::abs(seen.g - wanted.g) < 24 && std::abs(seen.b - wanted.b) < 24;
}

std::string text(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

TEST_F(SetlistPickerRootTest, RowsShowTheSetlistsOwnPictureOrItsSongsCovers) {
    for (const bool dark : {false, true}) {
        ShownSetlistsRoot app;
        // "Alpha" has a picture of its own; "Bravo" the covers of four songs.
        auto alpha = app.create("Alpha");
        // The stored path must be in place before the root is shown; 0.8 and 0.1 come back as
        // about 204 and 26.
        app.run([&](auto done) {
            app.store().updateSetlist(alpha.copyWith({.coverPath = std::optional<std::string>(picture("own", 0.8, 0.1, 0.1))}), done);
        });
        auto bravo = app.create("Bravo");
        const Rgb songColours[] = {{20, 40, 200}, {20, 180, 40}, {230, 200, 20}, {120, 20, 160}};
        std::vector<std::string> songs;
        for (int i = 0; i < 4; ++i) {
            const auto& c = songColours[i];
            const std::string uuid = "cover" + std::to_string(i);
            auto song = app.lib.addSong({.uuid = uuid,
                                         .title = "Cover " + std::to_string(i),
                                         .cover = picture(uuid, c.r / 255.0, c.g / 255.0, c.b / 255.0)});
            app.lib.addVersion(song, VersionSpec{.uuid = uuid, .text = "{title: Cover}"});
            songs.push_back(uuid);
        }
        // The order of the uuids matters: the quarters below are expected to follow it.
        app.run([&](auto done) { app.store().addScoresToSetlist(bravo.uuid, songs, done); });
        app.show(480, 860, "en", dark);

        auto* tab = findNamedWidget<Gtk::Widget>(app.window, "nav_setlists");
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(clickAt(*tab));
        Gtk::Widget* create = nullptr;
        // The button must be mapped, not merely present, before a click can land on it.
        app.waitFor([&] {
            create = findNamedWidget<Gtk::Widget>(app.window, "folder_chip_create");
            return create && create->get_mapped();
        });
        ASSERT_TRUE(clickAt(*create));
        Gtk::Widget* add = nullptr;
        app.waitFor([&] {
            add = findNamedWidget<Gtk::Widget>(app.window, "folder_edit_empty_add");
            return add && add->get_mapped();
        });
        ASSERT_TRUE(clickAt(*add));
        auto& picker = app.waitForSheet<SelectionPickerView>("selection_picker");
        auto& list = picker.list();
        app.waitFor([&] { return list.get_mapped() && list.rowAtView(30, 10).has_value(); });

        // The cover square is 48 px at x 12, centred in a 64 px row.
        auto ownSeen = [&] { return pixelOf(list, 0, 36, 32); };
        // Every try draws the list anew, so a cover decoded meanwhile is seen.
        app.waitFor([&] { return near(ownSeen(), {204, 26, 26}); });
        EXPECT_TRUE(near(ownSeen(), {204, 26, 26})) << text(ownSeen());
        // Centres of the four 24 px quarters: the cover spans 12 to 60 across and 8 to 56 down, so
        // they lie at 24 and 48 by 20 and 44, left to right, then down.
        const double quarter[4][2] = {{24, 20}, {48, 20}, {24, 44}, {48, 44}};
        for (int i = 0; i < 4; ++i) {
            auto seen = [&] { return pixelOf(list, 1, quarter[i][0], quarter[i][1]); };
            app.waitFor([&] { return near(seen(), songColours[i]); });
            EXPECT_TRUE(near(seen(), songColours[i])) << "song cover " << i << ": " << text(seen());
        }
        app.shoot(std::string("folder_setlist_picker_covers_") + (dark ? "dark" : "light"));
    }
}

}  // namespace
}  // namespace bramet::test

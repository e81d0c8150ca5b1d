// A device chip of the library-online card, this device's (with the pencil
// badge) and another's, laid out and painted in a window: GTK has nothing
// to warn about, the badge stands in the square's lower right corner, the
// parts are painted where the chip says they are, and a name keeps to two
// lines however long it is.

#include "features/sync/presentation/sync_device_chip.hpp"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <gtkmm/offscreenwindow.h>

#include <cstdint>
#include <string>
#include <vector>

#include "l10n/app_messages.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

std::vector<std::string>* chipWarnings = nullptr;

// GTK logs through the structured writer, which a process sets once: it
// keeps GTK's warnings while a test listens and passes every record on.
GLogWriterOutput chipLogWriter(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    if (chipWarnings && (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL))) {
        std::string domain, message;
        for (gsize i = 0; i < count; ++i) {
            const std::string key = fields[i].key;
            const auto* value = static_cast<const char*>(fields[i].value);
            if (fields[i].length >= 0 || !value) continue;
            if (key == "GLIB_DOMAIN") domain = value;
            if (key == "MESSAGE") message = value;
        }
        chipWarnings->push_back(domain + ": " + message);
    }
    return g_log_writer_default(level, fields, count, data);
}

void chipListenToWarnings() {
    static const bool once = [] {
        g_log_set_writer_func(chipLogWriter, nullptr, nullptr);
        return true;
    }();
    (void)once;
}

constexpr color::Argb kChipBackground = 0xFFFFF3D6u;
constexpr color::Argb kChipForeground = 0xFF3A2A00u;

// The chip alone in a window, painted once.
struct ChipScene {
    Gtk::OffscreenWindow window;
    SyncDeviceChip* chip;
    Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 300);

    explicit ChipScene(const SyncDeviceEntry& entry) {
        AppMessages messages("en");
        const DateTime now = DateTime::fromMillisecondsSinceEpoch(1'780'000'000'000LL);
        chip = Gtk::make_managed<SyncDeviceChip>(messages.current(), entry, now, kChipBackground, kChipForeground,
                                                 [] {});
        window.add(*chip);
        window.show_all();
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    ~ChipScene() { window.remove(); }
    std::uint32_t pixel(int x, int y) const {
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
        return row[x] | 0xFF000000u;
    }
    // Whether anything but the window under the chip (as in its top left
    // corner, where nothing is painted) was painted in the rectangle.
    bool inked(const Gdk::Rectangle& r) const {
        const std::uint32_t under = pixel(0, 0);
        for (int y = r.get_y(); y < r.get_y() + r.get_height(); ++y) {
            for (int x = r.get_x(); x < r.get_x() + r.get_width(); ++x) {
                if (pixel(x, y) != under) return true;
            }
        }
        return false;
    }
};

SyncDeviceEntry chipSelf(const char* name) {
    return SyncDeviceEntry{.id = "self", .name = name, .kind = SyncDeviceKind::computer, .isSelf = true};
}

TEST(SyncDeviceChipTest, APaintedChipHasItsPartsWhereItSaysAndThePencilInTheSquaresCorner) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Case {
        const char* what;
        SyncDeviceEntry entry;
        bool badge;
        bool contact;
    };
    const Case cases[] = {
        {"this device", chipSelf("Stage laptop"), true, true},
        {"another", SyncDeviceEntry{.id = "other", .name = "Tablet", .kind = SyncDeviceKind::tablet,
                                    .lastSeen = DateTime::fromMillisecondsSinceEpoch(1'780'000'000'000LL - 3'600'000),
                                    .isSelf = false},
         false, true},
        {"another without a name or a contact", SyncDeviceEntry{.id = "x", .kind = SyncDeviceKind::phone}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        chipListenToWarnings();
        chipWarnings = &warnings;
        {
            ChipScene scene(c.entry);
            const SyncDeviceChip& chip = *scene.chip;
            EXPECT_EQ(chip.get_allocated_width(), SyncDeviceChip::kWidth) << c.what;
            EXPECT_EQ(!chip.contactText().empty(), c.contact) << c.what;
            const Gdk::Rectangle square = chip.squareArea();
            const Gdk::Rectangle pencil = chip.pencilArea();
            const Gdk::Rectangle name = chip.nameArea();
            const Gdk::Rectangle contact = chip.contactArea();
            EXPECT_EQ(square.get_width(), SyncDeviceChip::kSquare) << c.what;
            EXPECT_EQ(square.get_height(), SyncDeviceChip::kSquare) << c.what;
            EXPECT_EQ(square.get_x() * 2 + square.get_width(), chip.get_allocated_width()) << "centred: " << c.what;
            // The parts stand one under the other, inside the chip.
            EXPECT_GT(name.get_y(), square.get_y() + square.get_height()) << c.what;
            EXPECT_GT(contact.get_y(), name.get_y() + name.get_height() - 1) << c.what;
            EXPECT_GT(contact.get_height(), 0) << "an empty contact keeps its line: " << c.what;
            EXPECT_LE(contact.get_y() + contact.get_height(), chip.get_allocated_height()) << c.what;
            // Painted there: the square in the card's ink, the name's letters.
            const std::uint32_t squareInk = scene.pixel(square.get_x() + 4, square.get_y() + square.get_height() / 2);
            EXPECT_NE(squareInk, scene.pixel(0, 0)) << c.what;
            EXPECT_TRUE(scene.inked(name)) << c.what;
            EXPECT_EQ(scene.inked(contact), c.contact) << c.what;
            EXPECT_EQ(pencil.get_width() > 0, c.badge) << c.what;
            if (c.badge) {
                EXPECT_EQ(pencil.get_x() + pencil.get_width(), square.get_x() + square.get_width()) << c.what;
                EXPECT_EQ(pencil.get_y() + pencil.get_height(), square.get_y() + square.get_height()) << c.what;
                EXPECT_GT(pencil.get_x(), square.get_x()) << c.what;
                EXPECT_GT(pencil.get_y(), square.get_y()) << c.what;
                // The badge's disc in the card's colour inside its ring of ink.
                const int cy = pencil.get_y() + pencil.get_height() / 2;
                EXPECT_EQ(scene.pixel(pencil.get_x() + 4, cy), kChipBackground | 0xFF000000u) << c.what;
                EXPECT_EQ(scene.pixel(pencil.get_x() + 1, cy), kChipForeground | 0xFF000000u) << c.what;
                EXPECT_EQ(squareInk, kChipForeground | 0xFF000000u) << "this device's square is filled: " << c.what;
            }
        }
        chipWarnings = nullptr;
        std::string all;
        for (const auto& w : warnings) all += w + "\n";
        EXPECT_TRUE(warnings.empty()) << c.what << ":\n" << all;
    }
}

TEST(SyncDeviceChipTest, ANameWrapsOntoTwoLinesAtMostAndTheChipGrowsWithIt) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    ChipScene one(chipSelf("Desk"));
    ChipScene two(chipSelf("Rehearsal room laptop"));
    ChipScene many(chipSelf("A_device_name_without_any_space_that_goes_on_and_on_for_many_lines_of_the_chip"));
    const int line = one.chip->nameArea().get_height();
    ASSERT_GT(line, 0);
    EXPECT_GT(two.chip->nameArea().get_height(), line * 3 / 2) << "a longer name takes a second line";
    EXPECT_EQ(many.chip->nameArea().get_height(), two.chip->nameArea().get_height())
        << "a name of many lines is cut at two";
    EXPECT_EQ(two.chip->get_allocated_height() - one.chip->get_allocated_height(),
              two.chip->nameArea().get_height() - line);
}

}  // namespace
}  // namespace bramet

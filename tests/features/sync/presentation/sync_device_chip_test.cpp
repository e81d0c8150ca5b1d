// A device chip of the library-online card, this device's (with the pencil
// badge) and another's, laid out and drawn in a window: GTK has nothing to
// warn about (a badge with negative margins made it warn at each layout),
// and the badge stands in the square's lower right corner.

#include "features/sync/presentation/sync_device_chip.hpp"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <gtkmm/offscreenwindow.h>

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

Gtk::Widget* chipWithClass(Gtk::Widget& root, const char* cssClass) {
    if (root.get_style_context()->has_class(cssClass)) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = chipWithClass(*child, cssClass)) return found;
        }
    }
    return nullptr;
}

TEST(SyncDeviceChipTest, AChipIsLaidOutWithoutWarningsAndThePencilSitsInTheSquaresCorner) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    AppMessages messages("en");
    const DateTime now = DateTime::fromMillisecondsSinceEpoch(1'780'000'000'000LL);
    struct Case {
        const char* what;
        SyncDeviceEntry entry;
        bool badge;
    };
    const Case cases[] = {
        {"this device", SyncDeviceEntry{.id = "self", .name = "Stage laptop", .kind = SyncDeviceKind::computer,
                                        .isSelf = true},
         true},
        {"another", SyncDeviceEntry{.id = "other", .name = "Tablet", .kind = SyncDeviceKind::tablet,
                                    .lastSeen = DateTime::fromMillisecondsSinceEpoch(1'780'000'000'000LL - 3'600'000),
                                    .isSelf = false},
         false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        chipListenToWarnings();
        chipWarnings = &warnings;
        {
            Gtk::OffscreenWindow window;
            auto* chip = Gtk::make_managed<SyncDeviceChip>(messages.current(), c.entry, now, [] {});
            window.add(*chip);
            window.show_all();
            window.check_resize();
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
            while (g_main_context_iteration(nullptr, FALSE)) {
            }

            Gtk::Widget* square = chipWithClass(*chip, "sync-device-square");
            Gtk::Widget* badge = chipWithClass(*chip, "sync-device-badge");
            ASSERT_NE(square, nullptr) << c.what;
            EXPECT_EQ(badge != nullptr, c.badge) << c.what;
            if (badge) {
                int x = 0, y = 0;
                ASSERT_TRUE(badge->translate_coordinates(*square, 0, 0, x, y));
                const int right = x + badge->get_allocated_width();
                const int bottom = y + badge->get_allocated_height();
                EXPECT_EQ(right, square->get_allocated_width()) << c.what;
                EXPECT_EQ(bottom, square->get_allocated_height()) << c.what;
                EXPECT_GT(x, 0) << c.what;
                EXPECT_GT(y, 0) << c.what;
            }
            window.remove();
        }
        chipWarnings = nullptr;
        std::string all;
        for (const auto& w : warnings) all += w + "\n";
        EXPECT_TRUE(warnings.empty()) << c.what << ":\n" << all;
    }
}

}  // namespace
}  // namespace bramet

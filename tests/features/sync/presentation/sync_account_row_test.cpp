// The account row of the library-online card, laid out and painted in a
// window: its parts are painted where it says they are (the photo inside
// the avatar's disc), an address longer than the row ends in "…" before the
// chevron, and a new font lays it out again. Its photo is fetched only over https or from the loopback test
// servers, decoded off the main thread, and nothing (the initials stay)
// when the bytes are no image or the fetch fails.

#include "features/sync/presentation/sync_account_row.hpp"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/stylecontext.h>

#include <cstdint>
#include <sstream>

#include "l10n/app_messages.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet {
namespace {

template <typename T>
bool accountSettle(const Task<T>& task) {
    for (int i = 0; i < 4000 && !task.done(); ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (!task.done()) g_usleep(500);
    }
    return task.done();
}

std::string accountPng() {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
    std::ostringstream out;
    surface->write_to_png_stream([&out](const unsigned char* data, unsigned int length) {
        out.write(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    });
    return out.str();
}

TEST(SyncAccountRowTest, OnlyHttpsOrTheLoopbackIsFetched) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"https://lh3.example.com/a/photo.jpg", true}, {"http://127.0.0.1:8080/photo", true},
        {"http://127.0.0.1/photo", true},              {"http://example.com/photo.jpg", false},
        {"http://127.0.0.1.evil.com/p", false},        {"file:///etc/passwd", false},
        {"https://", false},                           {"", false},
        {"javascript:alert(1)", false},                {"HTTP://127.0.0.1:1/p", false},
    };
    for (const auto& c : cases) EXPECT_EQ(syncAccountPhotoAllowed(c.url), c.allowed) << c.url;
}

TEST(SyncAccountRowTest, ThePhotoIsDecodedOrLeftOut) {
    std::vector<std::string> asked;
    std::string answer = accountPng();
    bool fails = false;
    SyncAccountSource source{.fetch = [&](std::string url) -> Task<std::string> {
        asked.push_back(url);
        if (fails) throw std::runtime_error("net:timeout");
        return readyTask(std::string(answer));
    }};
    // The pixbuf wrappers, without a display.
    Gtk::Main::init_gtkmm_internals();
    auto loading = loadSyncAccountPhoto(source, "https://example.com/p.png");
    ASSERT_TRUE(accountSettle(loading));
    ASSERT_TRUE(loading.result());
    EXPECT_EQ(loading.result()->get_width(), 4 * SyncAccountRow::kAvatarRadius);

    auto plain = loadSyncAccountPhoto(source, "http://example.com/p.png");
    ASSERT_TRUE(accountSettle(plain));
    EXPECT_FALSE(plain.result());
    EXPECT_EQ(asked.size(), 1u) << "a plain http address is never asked";

    answer = "<html>not an image</html>";
    auto broken = loadSyncAccountPhoto(source, "https://example.com/p.png");
    ASSERT_TRUE(accountSettle(broken));
    EXPECT_FALSE(broken.result());

    fails = true;
    auto failed = loadSyncAccountPhoto(source, "https://example.com/p.png");
    ASSERT_TRUE(accountSettle(failed));
    EXPECT_FALSE(failed.result());
}

constexpr color::Argb kAccountForeground = 0xFF1B3A1Fu;

// The row alone in a window `width` px wide, under the card's rules for it,
// painted once.
struct AccountRowScene {
    Gtk::OffscreenWindow window;
    SyncAccountRow* row;
    Glib::RefPtr<Gtk::CssProvider> css = Gtk::CssProvider::create();
    Cairo::RefPtr<Cairo::ImageSurface> surface;

    AccountRowScene(std::optional<SyncAccount> account, int width, Glib::RefPtr<Gdk::Pixbuf> photo = {}) {
        css->load_from_data("window { background: #ffffff; }\n" + syncAccountRowCss("window", kAccountForeground));
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        AppMessages messages("en");
        row = Gtk::make_managed<SyncAccountRow>(messages.current(), std::move(account), std::move(photo), 0xFFFFFFFFu,
                                                kAccountForeground, [] {});
        window.set_default_size(width, -1);
        window.add(*row);
        window.show_all();
        paint();
    }
    ~AccountRowScene() {
        window.remove();
        Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
    }
    void paint() {
        test::pumpIdle();
        window.check_resize();
        surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_allocated_width(),
                                              window.get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
    }
    std::uint32_t pixel(int x, int y) const {
        const auto* line = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
        return line[x] | 0xFF000000u;
    }
    // The pill's own colour, in its top padding half way along.
    std::uint32_t pill() const { return pixel(row->get_allocated_width() / 2, 2); }
    // Whether anything but the pill was painted in the columns [x0, x1) of `r`.
    bool inked(const Gdk::Rectangle& r, int x0, int x1) const {
        for (int y = r.get_y(); y < r.get_y() + r.get_height(); ++y) {
            for (int x = x0; x < x1; ++x) {
                if (pixel(x, y) != pill()) return true;
            }
        }
        return false;
    }
    bool inked(const Gdk::Rectangle& r) const { return inked(r, r.get_x(), r.get_x() + r.get_width()); }
};

SyncAccount accountWith(const std::string& address) {
    return SyncAccount{.emailAddress = address, .displayName = "Anna Rossi"};
}

constexpr std::uint32_t kPhotoRed = 0xFFE01010u;

// A photo of one colour, at the size the loader scales to.
Glib::RefPtr<Gdk::Pixbuf> redPhoto() {
    auto photo = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4 * SyncAccountRow::kAvatarRadius,
                                     4 * SyncAccountRow::kAvatarRadius);
    photo->fill(0xE01010FFu);
    return photo;
}

TEST(SyncAccountRowTest, ThePartsArePaintedWhereTheRowSaysAndALongAddressEndsBeforeTheChevron) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    const std::string longAddress = "giovanni.battista.pergolesi.maestro.di.cappella@conservatorio.example.it";
    struct Case {
        const char* what;
        std::optional<SyncAccount> account;
        int width;
        bool caption;
        bool fills;  // the title runs to its area's end: it was cut
        Glib::RefPtr<Gdk::Pixbuf> photo = {};
    };
    const Case cases[] = {
        {"a short address", accountWith("anna@example.com"), 420, true, false},
        {"a long address, narrow", accountWith(longAddress), 260, true, true},
        {"a long address, wide", accountWith(longAddress), 900, true, false},
        {"no account", std::nullopt, 300, false, false},
        {"a photo", accountWith("anna@example.com"), 420, true, false, redPhoto()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AccountRowScene scene(c.account, c.width, c.photo);
        const SyncAccountRow& row = *scene.row;
        ASSERT_EQ(row.get_allocated_width(), c.width);
        EXPECT_EQ(row.captionText().empty(), !c.caption);
        const Gdk::Rectangle avatar = row.avatarArea();
        const Gdk::Rectangle title = row.titleArea();
        const Gdk::Rectangle caption = row.captionArea();
        const Gdk::Rectangle chevron = row.chevronArea();
        // The card's padding of 6 px on the left and 12 px on the right, and
        // 10 px between the avatar, the texts and the chevron.
        EXPECT_EQ(avatar.get_x(), 6);
        EXPECT_EQ(avatar.get_width(), 2 * SyncAccountRow::kAvatarRadius);
        EXPECT_EQ(title.get_x(), avatar.get_x() + avatar.get_width() + 10);
        EXPECT_EQ(chevron.get_x(), title.get_x() + title.get_width() + 10);
        EXPECT_EQ(chevron.get_x() + chevron.get_width(), row.get_allocated_width() - 12);
        // The avatar, the texts and the chevron share one middle line.
        const int middle = row.get_allocated_height() / 2;
        const int texts = title.get_height() + caption.get_height();
        EXPECT_NEAR(avatar.get_y() + avatar.get_height() / 2, middle, 1);
        EXPECT_NEAR(title.get_y() + texts / 2, middle, 1);
        EXPECT_NEAR(chevron.get_y() + chevron.get_height() / 2, middle, 1);
        EXPECT_EQ(caption.get_y(), title.get_y() + title.get_height());
        EXPECT_EQ(caption.get_height() > 0, c.caption);
        EXPECT_GE(avatar.get_y(), 6);
        EXPECT_LE(avatar.get_y() + avatar.get_height(), row.get_allocated_height() - 6);

        // Painted there: the disc, the letters, the chevron; nothing of the
        // title past its area, however long the address.
        EXPECT_NE(scene.pixel(avatar.get_x() + 3, avatar.get_y() + avatar.get_height() / 2), scene.pill());
        // The photo covers the initials inside the disc, and only there.
        const std::uint32_t centre =
            scene.pixel(avatar.get_x() + avatar.get_width() / 2, avatar.get_y() + avatar.get_height() / 2);
        EXPECT_EQ(row.showsPhoto(), static_cast<bool>(c.photo));
        EXPECT_EQ(centre == kPhotoRed, static_cast<bool>(c.photo));
        EXPECT_EQ(scene.pixel(avatar.get_x() + 1, avatar.get_y() + 1), scene.pill()) << "outside the disc";
        EXPECT_TRUE(scene.inked(title));
        EXPECT_EQ(scene.inked(caption), c.caption);
        EXPECT_TRUE(scene.inked(chevron));
        EXPECT_FALSE(scene.inked(title, title.get_x() + title.get_width(), chevron.get_x()))
            << "the title runs into the gap before the chevron";
        const int end = title.get_x() + title.get_width();
        EXPECT_EQ(scene.inked(title, end - 24, end), c.fills);
    }
}

TEST(SyncAccountRowTest, ANewFontLaysTheTextsOutAgain) {
    if (!test::initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    AccountRowScene scene(accountWith("anna@example.com"), 420);
    SyncAccountRow& row = *scene.row;
    const int height = row.get_allocated_height();
    const int title = row.titleArea().get_height();
    auto bigger = Gtk::CssProvider::create();
    bigger->load_from_data("window button.sync-account-button { font-size: 24px; }");
    row.get_style_context()->add_provider(bigger, GTK_STYLE_PROVIDER_PRIORITY_USER);
    // The new style takes effect on the window's next frame.
    for (int i = 0; i < 100 && row.get_allocated_height() == height; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
    scene.paint();
    EXPECT_GT(row.titleArea().get_height(), title);
    EXPECT_GT(row.get_allocated_height(), height);
    EXPECT_TRUE(scene.inked(row.titleArea()));
}

}  // namespace
}  // namespace bramet

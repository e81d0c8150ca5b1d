// The account photo of the library-online card: fetched only over https or
// from the loopback test servers, decoded off the main thread, and nothing
// (the initials stay) when the bytes are no image or the fetch fails.

#include "features/sync/presentation/sync_account_row.hpp"

#include <gtest/gtest.h>

#include <cairomm/surface.h>
#include <glib.h>

#include <gtkmm/main.h>

#include <sstream>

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

}  // namespace
}  // namespace bramet

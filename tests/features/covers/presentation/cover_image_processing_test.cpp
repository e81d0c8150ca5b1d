/*
 * Runs real picture files through the cover processing and inspects what ends up on disk. One test
 * draws a striped picture and reads colours back from the saved cover to prove the crop and the
 * size. The other gives it sources that must be refused and checks both the error and that the
 * existing cover is unchanged.
 */
#include "features/covers/presentation/cover_image_processing.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/data/database_test_support.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// A picture whose outer thirds are red and blue and whose middle is green,
// so only a centred crop gives an all-green cover.
void writeStriped(const std::filesystem::path& path, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // For 3000 by 2000 the margin is 500: columns 0 to 499 are red, 500 to 2499 green and the rest
    // blue. The green part is exactly as wide as the picture is high, which needs a width no
    // smaller than the height.
    const int margin = (width - height) / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows may be padded, so the offset uses the stride and not width * 3.
            guchar* p = pixels + y * stride + x * 3;
            p[0] = x < margin ? 255 : 0;
            p[1] = x >= margin && x < width - margin ? 255 : 0;
            p[2] = x >= width - margin ? 255 : 0;
        }
    }
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CoverImageProcessing, ALandscapePictureBecomesTheCentredSquareAt1000Pixels) {
    test::TempDir dir;
    const auto source = dir.path() / "pick.png";
    // The covers folder is not created here, so the processing has to make it.
    const auto target = dir.path() / "covers" / "v1.jpg";
    writeStriped(source, 3000, 2000);
    auto task = CoverImageUtils::processAndSaveCover(source, target);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return task.done(); }));
    // Rethrows a failure of the task, so the test stops before it looks at the file.
    task.result();

    const std::string bytes = readAll(target);
    ASSERT_GE(bytes.size(), 3u);
    // These three bytes open a JPEG file, so the PNG was really converted and not just renamed.
    EXPECT_EQ(bytes.substr(0, 3), std::string("\xFF\xD8\xFF"));
    GdkPixbuf* out = gdk_pixbuf_new_from_file(target.c_str(), nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(out), 1000);
    EXPECT_EQ(gdk_pixbuf_get_height(out), 1000);
    const int stride = gdk_pixbuf_get_rowstride(out);
    const int channels = gdk_pixbuf_get_n_channels(out);
    // Near the left edge, in the middle and near the right edge. A crop that is off centre brings
    // red or blue to one side; the loose limits allow for JPEG loss.
    for (int x : {2, 500, 997}) {
        const guchar* p = gdk_pixbuf_get_pixels(out) + 500 * stride + x * channels;
        EXPECT_LT(p[0], 40) << x;
        EXPECT_GT(p[1], 200) << x;
        EXPECT_LT(p[2], 40) << x;
    }
    g_object_unref(out);
    // Nothing but the cover is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);
}

TEST(CoverImageProcessing, RefusedPicturesLeaveTheOldCoverAlone) {
    test::TempDir dir;
    const auto target = dir.path() / "v1.jpg";
    { std::ofstream(target, std::ios::binary) << "old cover"; }
    const auto notAPicture = dir.path() / "notes.txt";
    { std::ofstream(notAPicture) << "just text"; }
    const auto big = dir.path() / "big.png";
    writeStriped(big, 300, 200);

    struct Case {
        std::filesystem::path source;
        CoverImageLimits limits;
        const char* message;
    };
    // The last limit is 59999 against a picture of 60000 pixels, so being over by one is already
    // refused.
    const Case cases[] = {
        {notAPicture, {}, "could not be decoded"},
        {dir.path() / "missing.png", {}, "could not be read"},
        {big, {.maxBytes = 10}, "too large"},
        {big, {.maxPixels = 300 * 200 - 1}, "too many pixels"},
    };
    for (const auto& c : cases) {
        auto task = CoverImageUtils::processAndSaveCover(c.source, target, c.limits);
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return task.done(); }));
        try {
            task.result();
            ADD_FAILURE() << c.source << " was accepted";
        } catch (const CoverImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The cases share one target, so each refusal must leave it as it was for the next.
        EXPECT_EQ(readAll(target), "old cover");
    }
}

}  // namespace
}  // namespace bramet

/*
 * Checks the wording, the fraction and the look of the batch progress row. The first test works on
 * plain state values and needs no display. The second paints the widget offscreen in both themes
 * and three languages, compares its accessible name with the same text function, and saves one
 * picture for each combination.
 */
#include "features/covers/presentation/cover_art_batch_progress.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <atkmm/object.h>

#include <filesystem>

#include "features/covers/presentation/cover_art_texts.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

TEST(CoverArtBatchProgress, TextsInEveryLanguage) {
    const BatchCoverFetchState state{.status = BatchFetchStatus::running, .total = 10, .processedCount = 3,
                                     .failCount = 1};
    EXPECT_EQ(coverBatchProgressText("en", state), "Fetching covers... 3/10 · 1 not retrieved");
    EXPECT_EQ(coverBatchProgressText("es", state), "Obteniendo portadas... 3/10 · 1 no obtenidas");
    EXPECT_EQ(coverBatchProgressText("it", state), "Recupero copertine... 3/10 · 1 non recuperate");
    // French has no texts of its own here, so it must fall back to English.
    EXPECT_EQ(coverBatchProgressText("fr", state), coverBatchProgressText("en", state));
    EXPECT_DOUBLE_EQ(CoverArtBatchProgress::fractionOf(state), 0.3);
    // A state with nothing filled in must give 0.0, not the result of a division by zero.
    EXPECT_DOUBLE_EQ(CoverArtBatchProgress::fractionOf({}), 0.0);
}

TEST(CoverArtBatchProgress, PaintedLightAndDarkInThreeLanguages) {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    // gtk_init_check only starts the C library. The C++ wrappers need this call before any gtkmm
    // widget is built.
    Gtk::Main::init_gtkmm_internals();
    const char* build = std::getenv("BRAMET_BINARY_DIR");
    const auto dir = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    const BatchCoverFetchState state{.status = BatchFetchStatus::running, .total = 240, .processedCount = 96,
                                     .successCount = 80, .failCount = 7};
    for (const bool dark : {false, true}) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        for (const char* lang : {"en", "es", "it"}) {
            Gtk::OffscreenWindow window;
            CoverArtBatchProgress progress;
            progress.property_margin() = 16;
            progress.setState(state, lang);
            window.set_default_size(420, -1);
            window.add(progress);
            window.show_all();
            // A GTK widget reports a width of 1 until it is laid out, so a larger value means the
            // layout has happened.
            test::pumpMainContextUntil(nullptr, [&] { return progress.get_allocated_width() > 1; }, 5);
            // Works off the events still queued, without blocking, so that the drawing is done
            // before the picture is taken.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            EXPECT_EQ(progress.get_accessible()->get_role(), Atk::ROLE_STATUSBAR);
            EXPECT_EQ(progress.get_accessible()->get_name(), coverBatchProgressText(lang, state));
            auto pixbuf = window.get_pixbuf();
            ASSERT_TRUE(pixbuf);
            pixbuf->save((dir / (std::string("cover_batch_progress_") + lang + (dark ? "_dark" : "_light") + ".png"))
                             .string(),
                         "png");
        }
    }
    // The theme preference belongs to the whole process, so it is put back for the tests that
    // follow.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
}

}  // namespace
}  // namespace bramet

// The modes intro on a phone-wide window: its two cards stay side by side
// inside the window in every language, their examples scaled down to fit.

#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"

#include <gtest/gtest.h>

#include "features/songs/presentation/fields/field_test_support.hpp"

namespace bramet {
namespace {

// The right edge of `widget` in window coordinates.
int rightEdge(Gtk::Widget& widget, Gtk::Window& window) {
    int x = 0, y = 0;
    widget.translate_coordinates(window, 0, 0, x, y);
    return x + widget.get_allocated_width();
}

TEST(EditorModesIntroSheet, TheCardsFitANarrowWindowInEveryLanguage) {
    BRAMET_REQUIRE_GTK();
    for (const char* locale : {"en", "es", "it"}) {
        SCOPED_TRACE(locale);
        test::FieldWindow w(locale, AppSettings::defaults(), 400, 760);
        auto pending = EditorModesIntroSheet::show(w.sheets, w.messages, EditMode::chordPro);
        test::settle();
        ASSERT_TRUE(w.has("editor_modes_intro_visual"));
        const int width = w.window.get_allocated_width();
        EXPECT_LE(width, 400);
        for (const char* name : {"editor_modes_intro_chordpro", "editor_modes_intro_visual"}) {
            SCOPED_TRACE(name);
            EXPECT_LE(rightEdge(w.find(name), w.window), width);
            // The example keeps its proportions: scaled, never cut.
            Gtk::Widget& example = w.find(std::string(name) + "_example");
            EXPECT_LE(rightEdge(example, w.window), rightEdge(w.find(name), w.window));
            EXPECT_GT(example.get_allocated_height(), 0);
        }
        Gtk::Widget& footer = w.find("editor_modes_intro_footer");
        int fx = 0, fy = 0;
        footer.translate_coordinates(w.window, 0, 0, fx, fy);
        EXPECT_LE(fy + footer.get_allocated_height(), w.window.get_allocated_height()) << "the hint shows whole";
        w.shoot(std::string("editor_modes_intro_narrow_") + locale);
        w.sheets.handleEscape();
        test::settle();
    }
}

}  // namespace
}  // namespace bramet

// Pictures of the collection sheets over the real root, narrow and wide,
// light and dark, in the three languages, with covers on some songs:
// the collections sheet, the edit sheet, the move sheet and the selection
// bar's deletion. Written to <build>/screenshots/collections/ (run with
// GDK_SCALE=2 for the @2x pictures).

#include <cairo.h>
#include <gtest/gtest.h>

#include "features/collections/presentation/collection_edit_sheet.hpp"
#include "features/collections/presentation/collection_pill.hpp"
#include "features/collections/presentation/collections_sheet.hpp"
#include "features/library/presentation/home/home_selection_app_bar.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "collections_root_fixture.hpp"

namespace bramet::test {
namespace {

const std::string kDefault(defaultCollectionUuid);

// Fills a 64 x 64 PNG with one flat colour; index must be 0 to 3, as it picks a row of the table
// unchecked.
void writeCover(const std::string& path, int index) {
    const double colors[4][3] = {{0.85, 0.3, 0.3}, {0.3, 0.6, 0.85}, {0.95, 0.75, 0.2}, {0.35, 0.7, 0.4}};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, colors[index][0], colors[index][1], colors[index][2]);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

// Each shot seeds a library, shows the root, then opens, photographs and closes one sheet after
// another, and ends with the selection bar.
TEST(CollectionScreenshots, EverySheetInEveryLookAndLanguage) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    struct Shot {
        const char* name;
        int width, height;
        bool dark;
        const char* locale;
    };
    const Shot shots[] = {
        {"en_light_narrow", 420, 820, false, "en"},
        {"es_dark_wide", 1280, 760, true, "es"},
        {"it_dark_narrow", 420, 820, true, "it"},
        {"it_light_wide", 1280, 760, false, "it"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // A new root per shot gives every picture its own database, scope and window, so no
        // collection or snack bar carries over from the last look.
        CollectionsRoot app;
        for (int i = 0; i < 6; ++i) {
            // Four songs with a plain coloured cover: the choir's mosaic is a 2 x 2 grid.
            std::optional<std::string> cover;
            if (i < 4) {
                cover = (app.lib.file.folder() / ("cover" + std::to_string(i) + ".png")).string();
                writeCover(*cover, i);
            }
            // The song and its version have separate uuids, "s0" and "v0" for the first; the move
            // below names songs, the selection bar names versions.
            auto id = app.lib.addSong(
                {.uuid = "s" + std::to_string(i), .title = "Song " + std::to_string(i), .cover = cover});
            app.lib.addVersion(id, {.uuid = "v" + std::to_string(i)});
        }
        app.show(shot.width, shot.height, shot.locale, shot.dark);
        // The std::string makes this a comparison of text, where two const char pointers would
        // compare addresses.
        const Collection choir = app.create(shot.locale == std::string("en") ? "Church choir" : "Coro", true);
        app.create("Band");
        app.lib.await<std::monostate>([&](auto d) { app.repo().moveSongs({"s0", "s1", "s2", "s3"}, choir.uuid(), d); });
        // Index 0 is the default collection, 1 the choir and 2 the band. The count is awaited so
        // that the sheet opens with the four moved songs already in it.
        app.waitFor([&] { return app.collections().value()->at(1).songCount == 4; });
        const std::string suffix = std::string("_") + shot.name;

        CollectionsSheet::show(app.scope);
        auto& sheet = app.waitForSheet<CollectionsSheet>("collections_sheet");
        // The default collection, the choir and the band make three cards.
        app.waitFor([&] { return sheet.cards().size() == 3; });
        app.shoot("collections_sheet" + suffix);
        app.sheets().handleEscape();
        // The next sheet is looked up as the top one, so this one must be gone first.
        app.waitForNoSheet();

        CollectionEditSheet::show(app.scope, app.collections().value()->at(1).collection);
        app.waitForSheet<CollectionEditSheet>("collection_edit_sheet");
        app.shoot("collection_edit" + suffix);
        app.sheets().handleEscape();
        app.waitForNoSheet();

        // The count is just given to the sheet; no songs are selected or moved for this picture.
        MoveToCollectionSheet::show(app.scope, {.count = 3, .currentUuid = kDefault});
        app.waitForSheet<MoveToCollectionSheet>("move_to_collection_sheet");
        app.shoot("move_sheet" + suffix);
        app.sheets().handleEscape();
        app.waitForNoSheet();

        auto* bar = Gtk::make_managed<HomeSelectionAppBar>(
            app.scope, HomeSelectionAppBar::Inputs{.selection = {"v4", "v5"}, .onClear = [] {}, .onSelectAll = [] {}});
        // The box gives the managed bar a parent, although it is never put in a window.
        Gtk::Box keep;
        keep.add(*bar);
        // The bar alone, off the screen, only for the message's picture.
        bar->deleteButton().clicked();
        // The message appears only after the deletion has been answered, so its text marks the
        // moment for the picture.
        app.waitFor([&] { return !app.snackBars().currentText().empty(); });
        app.shoot("home_selection_deleted" + suffix);
        // The bar was built on app.scope, so it is destroyed while app is still alive.
        gtk_widget_destroy(GTK_WIDGET(bar->gobj()));
    }
}

}  // namespace
}  // namespace bramet::test

// The tempo sheet's action row under Xvfb: "Remove" keeps its label where
// the three labels fit the row and shows its icon only where they do not
// (large text in a narrow sheet).

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/stylecontext.h>

#include "core/theme/app_fonts.hpp"
#include "core/utils/asset_bundle.hpp"
#include "features/viewer/presentation/metronome/bpm_input_sheet.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"

namespace bramet::test {
namespace {

TEST(BpmInputSheetTest, RemoveShowsItsIconOnlyWhereTheLabelsDoNotFit) {
    if (!initGtkForTest()) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
    registerAppFonts(FileAssetBundle().assetsDir() / "fonts");
    const struct {
        const char* locale;
        int width;
        int actionTextPx;  // 0: the theme's
        bool iconOnly;
    } rows[] = {{"en", 360, 0, false}, {"es", 360, 0, false}, {"it", 360, 0, false},
                {"en", 360, 30, true},  {"es", 360, 30, true},  {"en", 1000, 30, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.width) + " " +
                     std::to_string(row.actionTextPx));
        auto large = Gtk::CssProvider::create();
        if (row.actionTextPx > 0) {
            large->load_from_data("#bpm_remove label, #bpm_cancel label, #bpm_apply label { font-size: " +
                                  std::to_string(row.actionTextPx) + "px; }");
            Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), large,
                                                       GTK_STYLE_PROVIDER_PRIORITY_USER);
        }
        AppMessages messages(row.locale);
        FakeTimerSource timers;
        Gtk::OffscreenWindow window;
        BpmInputSheetView view({.l10n = messages.current(), .timers = timers, .now = [] { return TempoTime{0}; }}, 96,
                               std::string("4/4"), [](std::optional<int>) {});
        view.set_size_request(row.width, -1);
        window.add(view);
        window.show_all();
        // Laid out now (not at the frame clock's next tick, which a loaded
        // machine may not reach before the check), and again: the choice
        // holds from one layout to the next (a hidden label once measured
        // as nothing, and the sheet showed and hid it on every other layout).
        for (int layout = 0; layout < 3; ++layout) {
            window.check_resize();
            pumpIdle();
            window.queue_resize();
            EXPECT_EQ(view.removeIconOnly(), row.iconOnly) << "layout " << layout;
        }
        window.remove();
        Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), large);
    }
}

}  // namespace
}  // namespace bramet::test

/*
 * Shows the option picker sheet in a fresh window for each case and checks which row is marked and
 * what the result holds. modes() supplies the three options and rows() finds their buttons in the
 * host. The case then presses a row or sends Escape, and the result is read after the sheet has
 * settled.
 */
#include "core/presentation/widgets/option_picker_sheet.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "l10n/app_messages.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

enum class Mode { light, dark, system };

std::vector<OptionPickerGroup<Mode>> modes() {
    return {{std::nullopt,
             {{Mode::light, {.label = "Light"}}, {Mode::dark, {.label = "Dark"}}, {Mode::system, {.label = "System"}}}}};
}

// Collects the option buttons depth first, so they come in the order of the children in the widget
// tree; the cases rely on that when they name rows by index. A marked row is recognised by the
// name option_current.
std::vector<Gtk::Button*> rows(Gtk::Widget& root) {
    std::vector<Gtk::Button*> found;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && (w.get_name() == "option" || w.get_name() == "option_current")) {
            found.push_back(b);
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) walk(*child);
        }
    };
    walk(root);
    return found;
}

TEST(OptionPickerSheetTest, Cases) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    struct Case {
        const char* name;
        std::optional<Mode> current;
        int press;  // row index, or -1 for Esc
        int marked;  // index of the marked row, -1 for none
        std::optional<Mode> result;
    };
    const Case cases[] = {
        {"choose another", Mode::light, 1, 0, Mode::dark},
        {"choose the current one closes with it", Mode::dark, 1, 1, Mode::dark},
        {"dismiss gives none", Mode::dark, -1, 1, std::nullopt},
        {"no current value marks nothing", std::nullopt, 2, -1, Mode::system},
    };
    for (const auto& c : cases) {
        Gtk::Window window;
        SheetHost host;
        window.set_default_size(800, 600);
        window.add(host);
        window.show_all();
        auto result = OptionPickerBottomSheet<Mode>::show(host, messages.current(), modes(), c.current, "Theme");
        test::settle();
        auto found = rows(host);
        ASSERT_EQ(found.size(), 3u) << c.name;
        for (int i = 0; i < 3; ++i) {
            // With marked at -1 no index matches, so all three rows must be unmarked.
            EXPECT_EQ(found[i]->get_name() == "option_current", i == c.marked) << c.name << " row " << i;
        }
        if (c.press >= 0) {
            found[c.press]->clicked();
        } else {
            test::focusWindowOf(window);
            test::pressKey(GDK_KEY_Escape);
        }
        test::settle();
        ASSERT_TRUE(result.isComplete()) << c.name;
        // There are two levels here: completion was asserted above, and the value inside is itself
        // optional, with nullopt for a dismissed sheet.
        EXPECT_EQ(*result.result(), c.result) << c.name;
    }
}

}  // namespace
}  // namespace bramet

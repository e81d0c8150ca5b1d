/*
 * Checks the counted texts of a selection in three languages, then the bar that displays them. The
 * text test needs no display, while the bar test clicks real buttons and counts the callbacks.
 * That bar test moves one bar from a partial to a full selection through update, so its steps
 * depend on their order.
 */
#include "core/presentation/widgets/selection_bar.hpp"

#include <atkmm/object.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "core/presentation/widgets/selection_texts.hpp"
#include "l10n/app_messages.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

// Zero takes the plural form, as in "0 selezionati", so a rule of "one or fewer" would fail here.
TEST(SelectionTextsTest, CountUsesTheSingularForOneOnly) {
    struct Case {
        const char* locale;
        int count;
        const char* text;
    };
    const Case cases[] = {
        {"en", 0, "0 selected"},         {"en", 1, "1 selected"},         {"en", 2, "2 selected"},
        {"es", 1, "1 seleccionado"},     {"es", 5, "5 seleccionados"},    {"it", 1, "1 selezionato"},
        {"it", 0, "0 selezionati"},
    };
    for (const auto& c : cases) {
        AppMessages messages(c.locale);
        EXPECT_EQ(selection_texts::selectedCount(messages.current(), c.count), c.text) << c.locale << c.count;
    }
    AppMessages it("it");
    EXPECT_EQ(selection_texts::selectAllResults(it.current(), 2), "Seleziona tutti e 2");
    AppMessages es("es");
    EXPECT_EQ(selection_texts::selectAllResults(es.current(), 2), "Seleccionar los 2 resultados");
}

TEST(SelectionAppBarTest, ToggleFollowsEverythingSelected) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    int cancels = 0, toggles = 0;
    SelectionAppBar bar(messages.current(), {.onCancel = [&] { ++cancels; }, .onToggleAll = [&] { ++toggles; }});
    Gtk::Window window;
    window.set_default_size(420, -1);
    window.add(bar);
    window.show_all();
    bar.update(3, false);
    EXPECT_EQ(bar.countText(), "3 selected");
    // Looked up once and used again after the next update, so update has to change this button in
    // place and not replace it.
    auto* toggle = dynamic_cast<Gtk::Button*>(test::findByName(bar, "selection_toggle_all"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->get_tooltip_text(), "Select all");
    bar.update(10, true);
    EXPECT_EQ(toggle->get_tooltip_text(), "Deselect all");
    // Both counters are compared after each click, which also catches a button wired to the other
    // callback.
    ASSERT_TRUE(test::clickAt(*toggle));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(cancels, 0);
    ASSERT_TRUE(test::clickAt(*test::findByName(bar, "selection_cancel")));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(cancels, 1);
    window.remove();
    // With no onToggleAll given the bar leaves the button out altogether, so a lookup by name
    // finds nothing.
    SelectionAppBar plain(messages.current(), {});
    EXPECT_EQ(test::findByName(plain, "selection_toggle_all"), nullptr);
}

}  // namespace
}  // namespace bramet

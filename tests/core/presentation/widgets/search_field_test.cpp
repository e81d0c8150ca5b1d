/*
 * Drives the search field as a user would, in a real GTK window, and compares what its callbacks
 * received with what it displays. The first test shares its own text buffer with the field, so the
 * text can change through the entry, the clear button or the buffer. The second sends key presses
 * and so needs the window to hold the keyboard focus.
 */
#include "core/presentation/widgets/search_field.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "l10n/app_messages.hpp"
#include "support/x_input.hpp"

namespace bramet {
namespace {

TEST(SearchFieldTest, ClearButtonFollowsTheTextAndReportsTheEmptyTextOnce) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("es");
    std::vector<std::string> reported;
    auto buffer = Gtk::EntryBuffer::create();
    BrametSearchField field(messages.current(), {.buffer = buffer,
                                                 .hint = "Buscar",
                                                 .onChanged = [&](const std::string& t) { reported.push_back(t); }});
    Gtk::Window window;
    window.set_default_size(360, -1);
    window.add(field);
    window.show_all();
    // Checked after show_all, which would reveal an ordinary child, so the hidden state has to
    // survive it.
    EXPECT_FALSE(field.clearButton().get_visible()) << "no clear button for an empty text";
    EXPECT_EQ(field.clearButton().get_tooltip_text(), "Borrar búsqueda");

    field.entry().set_text("rock");
    EXPECT_TRUE(field.clearButton().get_visible());
    // Drops whatever set_text reported, so that the list holds just the reports caused by the
    // click.
    reported.clear();
    ASSERT_TRUE(test::clickAt(field.clearButton()));
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(reported, std::vector<std::string>{""}) << "reported once, empty";
    EXPECT_FALSE(field.clearButton().get_visible());

    buffer->set_text("jazz");  // whoever changes the text, the button follows
    EXPECT_TRUE(field.clearButton().get_visible());
    // The window is declared after the field and destroyed before it, so the field is taken out
    // while both still exist.
    window.remove();
}

TEST(SearchFieldTest, EnterSubmitsTheText) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    std::string submitted;
    BrametSearchField field(messages.current(), {.hint = "Search", .onSubmit = [&](const std::string& t) { submitted = t; }});
    Gtk::Window window;
    window.set_default_size(360, -1);
    window.add(field);
    window.show_all();
    // Key presses go to the focused window, so this comes before grab_focus and the typing.
    test::focusWindowOf(window);
    field.entry().grab_focus();
    test::typeText("ro");
    EXPECT_EQ(field.text(), "ro");
    EXPECT_EQ(submitted, "") << "typing alone submits nothing";
    test::pressKey(GDK_KEY_Return);
    EXPECT_EQ(submitted, "ro");
    window.remove();
}

}  // namespace
}  // namespace bramet

#include "core/presentation/widgets/search_field.hpp"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "core/presentation/widgets/gtk_test_support.hpp"
#include "l10n/app_messages.hpp"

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
    EXPECT_FALSE(field.clearButton().get_visible()) << "no clear button for an empty text";
    EXPECT_EQ(field.clearButton().get_tooltip_text(), "Borrar búsqueda");

    field.entry().set_text("rock");
    EXPECT_TRUE(field.clearButton().get_visible());
    reported.clear();
    field.clearButton().clicked();
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(reported, std::vector<std::string>{""}) << "reported once, empty";
    EXPECT_FALSE(field.clearButton().get_visible());

    buffer->set_text("jazz");  // whoever changes the text, the button follows
    EXPECT_TRUE(field.clearButton().get_visible());
}

TEST(SearchFieldTest, EnterSubmitsTheText) {
    BRAMET_REQUIRE_GTK();
    AppMessages messages("en");
    std::string submitted;
    BrametSearchField field(messages.current(), {.hint = "Search", .onSubmit = [&](const std::string& t) { submitted = t; }});
    field.entry().set_text("ro");
    field.entry().activate();
    EXPECT_EQ(submitted, "ro");
}

}  // namespace
}  // namespace bramet

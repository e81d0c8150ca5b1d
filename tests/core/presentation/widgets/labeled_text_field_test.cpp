/*
 * Checks the length limit and the error line of LabeledTextField on real GTK widgets. The limit is
 * tried on a one-line and a multi-line field, each filled to exactly 4000 characters and then
 * pushed one further.
 */
#include "core/presentation/widgets/labeled_text_field.hpp"

#include <gtest/gtest.h>
#include <gtkmm/textview.h>

#include "core/presentation/widgets/gtk_test_support.hpp"

namespace bramet {
namespace {

TEST(LabeledTextFieldTest, MaximumLengthHoldsForBothForms) {
    BRAMET_REQUIRE_GTK();
    struct Case {
        const char* name;
        int maxLines;
    };
    for (const Case c : {Case{"one line", 1}, Case{"feedback message", 8}}) {
        LabeledTextField field({.label = "Message", .minLines = c.maxLines == 1 ? 1 : 4, .maxLines = c.maxLines,
                                .maxLength = 4000});
        field.setText(std::string(4000, 'x'));
        EXPECT_EQ(field.text().size(), 4000u) << c.name;
        // Where the inner widget is a TextView, the extra character goes straight into its buffer,
        // so the limit has to hold without going through setText; otherwise setText is given 4001
        // characters.
        if (auto* view = dynamic_cast<Gtk::TextView*>(&field.field())) {
            auto buffer = view->get_buffer();
            buffer->insert(buffer->end(), "y");
        } else {
            field.setText(std::string(4001, 'x'));
        }
        EXPECT_EQ(field.text().size(), 4000u) << c.name << ": no 4001st character";
        EXPECT_EQ(test::findByName(field, "field_counter"), nullptr) << c.name;
    }
}

TEST(LabeledTextFieldTest, ErrorTextShowsOnlyWhenGiven) {
    BRAMET_REQUIRE_GTK();
    // Declared before the field because the field's callback writes here by reference, so the
    // vector outlives it.
    std::vector<std::string> edits;
    LabeledTextField field({.label = "Name", .onChanged = [&](const std::string& t) { edits.push_back(t); }});
    auto* error = test::findByName(field, "field_error");
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->get_visible());
    field.setErrorText("Name is required");
    EXPECT_TRUE(error->get_visible());
    field.setText("Rock");
    EXPECT_EQ(edits.back(), "Rock");
}

}  // namespace
}  // namespace bramet

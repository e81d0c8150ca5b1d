/*
 * Checks that a widget's text follows the language held by an AppMessages. Binding sets the text
 * at once, a switch to another language sets it again, and the widget's destruction ends the
 * binding.
 */
#include "l10n/bind_text.hpp"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "l10n/pick.hpp"

namespace bramet {
namespace {

class BindTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "needs a display (make test runs under Xvfb)";
        // gtk_init_check starts only GTK itself; gtkmm's own type and wrapper tables need this
        // call before a gtkmm widget is made.
        Gtk::Main::init_gtkmm_internals();
    }
};

std::string libraryLabelText(const AppLocalizations& l10n) { return pick(l10n, {"Library", "Biblioteca", "Libreria"}); }

TEST_F(BindTextTest, LabelsFollowTheLanguageAndOnlyRelabelOnARealSwitch) {
    AppMessages messages("en");
    Gtk::Label label;
    Gtk::Button button;
    int relabels = 0;
    bindText(label, messages, libraryLabelText);
    bindText(button, messages, [&](const AppLocalizations& l10n) {
        ++relabels;
        return libraryLabelText(l10n);
    });
    EXPECT_EQ(label.get_text(), "Library");
    EXPECT_EQ(button.get_label(), "Library");

    EXPECT_TRUE(messages.setLocale("it_IT.UTF-8"));
    EXPECT_EQ(label.get_text(), "Libreria");
    EXPECT_EQ(button.get_label(), "Libreria");

    EXPECT_FALSE(messages.setLocale("it_CH"));  // same language: no relabel
    // One call when the button was bound and one for the switch to Italian.
    EXPECT_EQ(relabels, 2);
}

TEST_F(BindTextTest, ADestroyedWidgetIsNoLongerRelabelled) {
    AppMessages messages("en");
    int calls = 0;
    {
        Gtk::Label label;
        bindText(label, messages, [&](const AppLocalizations& l10n) {
            ++calls;
            return libraryLabelText(l10n);
        });
    }
    // The label is gone by now, so a binding that had outlived it would raise the count to 2 here.
    messages.setLocale("es");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(AppLocalizations::of(messages).localeName(), "es");
}

}  // namespace
}  // namespace bramet

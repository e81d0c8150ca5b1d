// The playlist hint card of the open web import screen follows a change of
// language, in its full form and once collapsed by a click, on the real app.
// Pictures go to <build>/screenshots/web_import_hint_*.png.

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "l10n/app_messages_provider.hpp"
#include "web_import_pressed_root_test.hpp"

namespace bramet {
namespace {

// The test keeps one web import screen open and changes the language under it, first with the hint
// card in full, then after a click has collapsed it. Both passes walk the same table of languages,
// reading the text and button label in the first and the tooltip and short title in the second.
// The screen is never reopened, so a card that took its words only when it was built would fail.
class WebImportHintLanguageRootTest : public test::WebImportPressedRootTest {
protected:
    std::string shotPrefix() const override { return "web_import_hint"; }
    // A missing widget gives an empty string, so the comparison fails with a readable message
    // instead of a null pointer being followed.
    std::string tooltip(const std::string& name) {
        auto* widget = find<Gtk::Widget>(name);
        return widget ? std::string(widget->get_tooltip_text()) : "";
    }
};

TEST_F(WebImportHintLanguageRootTest, TheOpenCardFollowsALanguageChangeInBothForms) {
    struct Case {
        const char* locale;
        AppThemeMode mode;
        std::string text;
        std::string open;
        std::string compact;
        std::string showGuide;
    };
    // English comes last, so the collapsed pass, which begins again with Spanish, starts with a
    // real change of language too.
    const Case cases[] = {
        {"es", AppThemeMode::dark,
         "Abre la playlist en Ultimate Guitar, copia el enlace de la playlist y pégalo aquí o en el campo de "
         "búsqueda.",
         "Abrir Ultimate Guitar", "Playlist de Ultimate Guitar", "Mostrar la guía"},
        {"it", AppThemeMode::light,
         "Apri la playlist su Ultimate Guitar, copia il link della playlist e incollalo qui o nel campo di "
         "ricerca.",
         "Apri Ultimate Guitar", "Playlist da Ultimate Guitar", "Mostra la guida"},
        {"en", AppThemeMode::light,
         "Open the playlist on Ultimate Guitar, copy the playlist's link and paste it here or in the search field.",
         "Open Ultimate Guitar", "Ultimate Guitar playlist", "Show the guide"},
    };
    openWebImport();
    ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_text"); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        look(c.mode, c.locale, 420);
        ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_text"); }));
        EXPECT_EQ(text("ug_playlist_hint_text"), c.text);
        // Looked up anew in each round, so the test holds no pointer from before the language
        // change.
        auto* open = find<Gtk::Button>("ug_playlist_hint_open");
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->get_label(), c.open);
        shoot(std::string("full_") + c.locale);
    }

    // Collapsed by a click, then the language changes again.
    press("ug_playlist_hint_collapse");
    ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_expand"); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        look(c.mode, c.locale, 420);
        ASSERT_TRUE(waitFor([&] { return showing("ug_playlist_hint_expand"); }));
        EXPECT_EQ(tooltip("ug_playlist_hint_expand"), c.showGuide);
        auto* expand = find<Gtk::Button>("ug_playlist_hint_expand");
        ASSERT_NE(expand, nullptr);
        bool found = false;
        // The short title is a label somewhere inside the button, so the walk goes down through
        // its containers and compares each label's text. It is a std::function because a lambda
        // held in auto could not call itself by name.
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&w); label && label->get_text() == c.compact) found = true;
            if (auto* box = dynamic_cast<Gtk::Container*>(&w)) {
                for (auto* child : box->get_children()) walk(*child);
            }
        };
        walk(*expand);
        EXPECT_TRUE(found) << "the collapsed card reads " << c.compact;
        shoot(std::string("compact_") + c.locale);
    }
}

}  // namespace
}  // namespace bramet

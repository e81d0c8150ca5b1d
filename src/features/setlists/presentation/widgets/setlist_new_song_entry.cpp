/*
 * Builds the rows of the add-songs list that are not library songs, along with the card shown when
 * a search finds nothing. The visible functions pick their texts by language and hand them to one
 * builder, which lays out an icon square beside a title and a subtitle inside a flat button. The
 * missing-song view wraps such a button in a scroller, under a headline made from the query.
 * Nothing is kept between calls: each returned widget is managed, so the container it is put in
 * takes it over.
 */
#include "features/setlists/presentation/widgets/setlist_new_song_entry.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The name sets the widget's name, while kind goes in as a second style class, so rows that share
// "new-song" can be styled alike under different names. The button comes back without a parent,
// and the caller has to place it.
Gtk::Button* addRow(const std::string& name, const char* kind, const std::string& icon, const std::string& title,
                    const std::string& subtitle, std::function<void()> onTap) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("setlist-add-row");
    button->get_style_context()->add_class(kind);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* square = Gtk::make_managed<Gtk::Box>();
    square->get_style_context()->add_class("icon-square");
    square->set_size_request(56, 56);
    auto* glyph = Gtk::make_managed<AppIcon>(icon, 26);
    square->set_center_widget(*glyph);
    row->pack_start(*square, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* titleLabel = Gtk::make_managed<Gtk::Label>(title);
    titleLabel->set_xalign(0);
    titleLabel->get_style_context()->add_class("title");
    auto* subtitleLabel = Gtk::make_managed<Gtk::Label>(subtitle);
    subtitleLabel->set_xalign(0);
    // Wrapping lets a long subtitle take several lines instead of forcing the row to the width of
    // the whole sentence.
    subtitleLabel->set_line_wrap(true);
    subtitleLabel->get_style_context()->add_class("subtitle");
    texts->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitleLabel, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    button->signal_clicked().connect(std::move(onTap));
    // The style call waits for realize, when the button sits in a window. The lambda holds the
    // bare pointer, which is valid there because the button itself emits the signal.
    button->signal_realize().connect([button] { installSetlistCss(*button); });
    button->show_all();
    return button;
}

}  // namespace

Gtk::Widget* setlistNewSongRow(const AppLocalizations& l, std::function<void()> onTap) {
    return addRow("setlist_new_song", "new-song", "add", pick(l, {"New song", "Canci\u00f3n nueva", "Nuovo brano"}),
                  pick(l, {"From the web, a file or written by you. Then you come back here",
                           "De la web, de un archivo o escrita por ti. Luego vuelves aqu\u00ed",
                           "Dal web, da file o da scrivere. Poi torni qui"}),
                  std::move(onTap));
}

Gtk::Widget* setlistAddPauseRow(const AppLocalizations& l, std::function<void()> onTap) {
    return addRow("setlist_add_pause", "pause", "coffee", pick(l, {"Break", "Pausa", "Pausa"}),
                  pick(l, {"Adds 15 min at the end", "A\u00f1ade 15 min al final", "Aggiunge 15 min in fondo"}),
                  std::move(onTap));
}

// The first pick holds just the opening quote, the second the closing quote and the rest of the
// sentence, so both lists must keep the languages in the same order or the quotes would not pair
// up. The query is inserted as given; trimming is left to the caller.
std::string setlistMissingHeadline(const AppLocalizations& l, const std::string& trimmedQuery) {
    return pick(l, {"\u201c", "\u00ab", "\u00ab"}) + trimmedQuery +
           pick(l, {"\u201d isn't in your library", "\u00bb no est\u00e1 en la biblioteca", "\u00bb non \u00e8 in libreria"});
}

Gtk::Widget* setlistMissingSong(const AppLocalizations& l, const std::string& query, std::function<void()> onTap) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("setlist_missing_song");
    // With no horizontal scrolling the content gets the scroller's width, so the headline and the
    // subtitle wrap rather than run off sideways.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The picker centres this in its list area: it asks for its whole height
    // and scrolls only when the area is shorter.
    scroller->set_propagate_natural_height(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->property_margin() = 16;
    // A query of spaces alone trims to nothing, and the view then holds the card without a
    // headline.
    const std::string trimmed = text::trim(query);
    if (!trimmed.empty()) {
        auto* headline = Gtk::make_managed<Gtk::Label>(setlistMissingHeadline(l, trimmed));
        headline->set_name("setlist_missing_headline");
        headline->set_line_wrap(true);
        headline->set_justify(Gtk::JUSTIFY_CENTER);
        headline->get_style_context()->add_class("setlist-missing-headline");
        column->pack_start(*headline, Gtk::PACK_SHRINK);
    }
    auto* card = addRow("setlist_missing_add", "new-song", "add", pick(l, {"Add it", "A\u00f1\u00e1dela", "Aggiungilo"}),
                        pick(l, {"From the web, a file, a photo or written by you. Then you come back here",
                                 "De la web, de un archivo, de una foto o escrita por ti. Luego vuelves aqu\u00ed",
                                 "Dal web, da file, da foto o scritto da te. Poi torni qui"}),
                        std::move(onTap));
    // Added on top of the classes from addRow, so the card keeps the "new-song" look and can still
    // be styled apart from the plain row.
    card->get_style_context()->add_class("setlist-missing-card");
    column->pack_start(*card, Gtk::PACK_SHRINK);
    // A box cannot scroll by itself; GTK puts a viewport around it here.
    scroller->add(*column);
    scroller->show_all();
    return scroller;
}

}  // namespace bramet

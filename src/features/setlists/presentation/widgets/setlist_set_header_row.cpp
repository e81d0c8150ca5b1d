/*
 * Builds the heading of one set from its timing block: the number, the length if there is any, and
 * a line filling the rest. All of it is done once in the constructor, so a changed block needs a
 * new row. The shown texts are also joined into one string for text().
 */
#include "features/setlists/presentation/widgets/setlist_set_header_row.hpp"

#include <gtkmm/label.h>

#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"

namespace bramet {

SetlistSetHeaderRow::SetlistSetHeaderRow(const AppLocalizations& l10n, const SetlistSetBlock& block)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("set_header_" + std::to_string(block.number));
    get_style_context()->add_class("setlist-set-header");
    set_margin_top(12);
    set_margin_bottom(4);
    // "Set" in every language: musicians say it so in all three.
    auto* number = Gtk::make_managed<Gtk::Label>("Set " + std::to_string(block.number));
    number->get_style_context()->add_class("number");
    pack_start(*number, Gtk::PACK_SHRINK);
    _text = number->get_text();
    // A total of 0 shows no length at all. If some songs lack a duration, the total is only a
    // lower bound, and atLeast is told so.
    if (block.totalSec > 0) {
        const std::string length =
            "\u00b7  " + atLeast(l10n, formatSetlistLength(block.totalSec), block.songsWithoutDuration > 0);
        auto* lengthLabel = Gtk::make_managed<Gtk::Label>(length);
        lengthLabel->get_style_context()->add_class("length");
        pack_start(*lengthLabel, Gtk::PACK_SHRINK);
        _text += " " + length;
    }
    // An empty box that takes all the width left over; its look comes from the "rule" class.
    auto* rule = Gtk::make_managed<Gtk::Box>();
    rule->set_valign(Gtk::ALIGN_CENTER);
    rule->get_style_context()->add_class("rule");
    pack_start(*rule, Gtk::PACK_EXPAND_WIDGET);
    signal_realize().connect([this] { installSetlistCss(*this); });
}

}  // namespace bramet

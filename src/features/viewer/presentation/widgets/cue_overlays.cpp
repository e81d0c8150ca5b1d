/*
 * Two pill-shaped notes shown with the sheet: one follows the seek position and hides itself when
 * there is none, the other gets its text once, when built. Their look comes from CSS attached to
 * each widget, in the theme's named colours.
 */
#include "features/viewer/presentation/widgets/cue_overlays.hpp"

#include <gtkmm/cssprovider.h>

#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/viewer/presentation/widgets/viewer_texts.hpp"

namespace bramet {

namespace {

void cuePill(Gtk::Widget& widget, const std::string& css) {
    // A provider added to a style context styles that widget alone, not its children, so the
    // bubble's label needs its own. The raised priority wins over rules at the application level.
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace

std::string seekBubbleText(std::chrono::seconds position) { return "→ " + formatDuration(position.count()); }

SeekBubble::SeekBubble() {
    set_name("seek_bubble");
    set_halign(Gtk::ALIGN_CENTER);
    cuePill(*this,
         "box { background-color: @inverse_surface; border-radius: 999px; padding: 6px 14px;"
         " box-shadow: 0 4px 12px alpha(black, 0.25); }");
    cuePill(_label, "label { color: @on_inverse_surface; font-weight: 600; font-feature-settings: \"tnum\"; }");
    _label.get_style_context()->add_class("title-medium");
    pack_start(_label, Gtk::PACK_SHRINK);
    // Keeps a parent's show_all() from revealing the bubble before it has a position. That call
    // then skips the label too, so it is shown by hand.
    set_no_show_all(true);
    _label.show();
}

void SeekBubble::setPosition(std::optional<std::chrono::seconds> position) {
    if (!position) {
        hide();
        return;
    }
    _label.set_text(seekBubbleText(*position));
    show();
}

StallNote::StallNote(const AppLocalizations& l10n) {
    set_name("stall_note");
    set_halign(Gtk::ALIGN_CENTER);
    set_margin_top(8);
    cuePill(*this, "box { background-color: alpha(@surface_container_highest, 0.9); border-radius: 999px; padding: 4px 12px; }");
    _label.set_text(pick(l10n, viewer_texts::stallNote));
    _label.get_style_context()->add_class("label-medium");
    _label.get_style_context()->add_class("dim-label");
    pack_start(_label, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace bramet

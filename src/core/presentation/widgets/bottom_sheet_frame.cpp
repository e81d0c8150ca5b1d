#include "core/presentation/widgets/bottom_sheet_frame.hpp"

#include <algorithm>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include "core/presentation/widgets/component_css.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/component_texts.hpp"

namespace bramet {

namespace {
constexpr int kSide = 24;
}  // namespace

BrametBottomSheetFrame::BrametBottomSheetFrame(const AppLocalizations& l10n, Parts parts) {
    installComponentCss(*this);
    set_name("sheet_frame");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // As tall as the content; the sheet host caps it at the window.
    set_propagate_natural_height(true);
    set_hexpand(true);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_margin_start(kSide);
    column->set_margin_end(kSide);
    column->set_margin_bottom(kSide);
    column->set_halign(Gtk::ALIGN_FILL);

    if (parts.title) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("sheet_title_row");
        if (parts.onBack) {
            auto* back = makeIconButton("sheet_back", "go-previous-symbolic", component_texts::back(l10n), parts.onBack);
            row->pack_start(*back, Gtk::PACK_SHRINK);
        }
        auto* title = Gtk::make_managed<Gtk::Label>(*parts.title);
        title->set_name("sheet_title");
        title->get_style_context()->add_class("bramet-sheet-title");
        title->set_xalign(0);
        title->set_line_wrap(true);
        row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        if (parts.trailing) row->pack_end(*parts.trailing, Gtk::PACK_SHRINK);
        column->pack_start(*row, Gtk::PACK_SHRINK);
        if (parts.subtitle) {
            auto* subtitle = Gtk::make_managed<Gtk::Label>(*parts.subtitle);
            subtitle->set_name("sheet_subtitle");
            subtitle->get_style_context()->add_class("bramet-sheet-subtitle");
            subtitle->set_xalign(0);
            subtitle->set_line_wrap(true);
            subtitle->set_max_width_chars(70);
            column->pack_start(*subtitle, Gtk::PACK_SHRINK);
        }
    }
    // Without a title the body stands alone: a subtitle, trailing control or
    // back action given anyway are not shown (and are ours to drop).
    if (!parts.title && parts.trailing && !parts.trailing->get_parent()) delete parts.trailing;
    if (parts.body) {
        parts.body->set_hexpand(true);
        column->pack_start(*parts.body, Gtk::PACK_EXPAND_WIDGET);
    }
    // The sheet host keeps the sheet at most 640 px wide and centred.
    add(*column);
    // Tab into a field below the fold scrolls it into view.
    column->set_focus_vadjustment(get_vadjustment());
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
    show_all();
}

// GTK 3's scrolled window answers a height for a width with its height for
// any width, which for wrapped text is the height at the text's natural
// width: on a narrow window the sheet came out shorter than its content and
// its last rows (a hint, the buttons) fell below the window's edge. The
// content's height at the width it will really have is asked instead.
void BrametBottomSheetFrame::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
    const Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    int childMinimum = 0, childNatural = 0;
    child->get_preferred_height_for_width(width, childMinimum, childNatural);
    natural = std::max(minimum, childNatural);
}

}  // namespace bramet

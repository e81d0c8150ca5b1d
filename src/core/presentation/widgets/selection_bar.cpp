/*
 * Lays out a bar of two floating islands, with the count and its controls at the start and the
 * caller's actions at the end, and separately paints a round row tick onto a cairo context. The
 * bar's widgets are made once, in the constructor, which ends by calling update(); later calls to
 * update() rewrite the count, the toggle's symbol and its texts in place. The painting function
 * shares no state with the bar and takes its colours from the widget it is given.
 */
#include "core/presentation/widgets/selection_bar.hpp"

#include <atkmm/object.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <cmath>

#include "core/presentation/widgets/floating_island.hpp"
#include "core/presentation/widgets/icon_button.hpp"
#include "core/theme/app_icon.hpp"
#include "core/presentation/widgets/selection_texts.hpp"
#include "core/presentation/widgets/style_colors.hpp"

namespace bramet {

namespace {
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& c) {
    cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha());
}
}  // namespace

// Keeps a reference to `l10n` for later updates, so the localizations must outlive the bar.
SelectionAppBar::SelectionAppBar(const AppLocalizations& l10n, Parts parts)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), _l10n(l10n) {
    set_name("selection_app_bar");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    set_margin_bottom(8);
    // The height without the 8 px margins above and below: 56 + 8 + 8 = 72 in all.
    set_size_request(-1, 72 - 16);

    auto* start = Gtk::make_managed<FloatingIsland>();
    start->set_valign(Gtk::ALIGN_CENTER);
    start->append(*makeIconButton("selection_cancel", "window-close-symbolic", selection_texts::cancel(l10n), parts.onCancel));
    _count = Gtk::make_managed<Gtk::Label>();
    _count->set_name("selection_count");
    _count->get_style_context()->add_class("title-small");
    _count->set_ellipsize(Pango::ELLIPSIZE_END);
    _count->set_margin_start(4);
    // The count needs less room before the divider than at the island's rounded end.
    _count->set_margin_end(parts.onToggleAll ? 8 : 16);
    start->append(*_count);
    // Without a handler `_toggle` and `_toggleIcon` stay null, which update() and toggleIcon()
    // test for.
    if (parts.onToggleAll) {
        auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
        divider->set_margin_top(8);
        divider->set_margin_bottom(8);
        start->append(*divider);
        _toggle = Gtk::make_managed<Gtk::Button>();
        _toggle->set_name("selection_toggle_all");
        _toggle->set_relief(Gtk::RELIEF_NONE);
        _toggle->signal_clicked().connect(parts.onToggleAll);
        // The app's own symbols: GTK's theme has no "select none" icon and drew its missing-image mark.
        _toggleIcon = Gtk::make_managed<AppIcon>("select_all", 24);
        _toggle->add(*_toggleIcon);
        start->append(*_toggle);
    }
    pack_start(*start, Gtk::PACK_SHRINK);

    auto* end = Gtk::make_managed<FloatingIsland>();
    end->set_valign(Gtk::ALIGN_CENTER);
    for (auto* action : parts.actions) end->append(*action);
    if (!parts.actions.empty()) pack_end(*end, Gtk::PACK_SHRINK);
    // Must follow the creation of the label and the toggle, as it fills both.
    update(0, false);
    show_all();
}

void SelectionAppBar::update(int count, bool allSelected) {
    _count->set_text(selection_texts::selectedCount(_l10n, count));
    if (_toggle) {
        // `allSelected` is the present state, while the symbol and text name what a press does
        // next: with everything selected they offer deselecting.
        const auto tip = allSelected ? selection_texts::deselectAll(_l10n) : selection_texts::selectAll(_l10n);
        _toggleIcon->setIcon(allSelected ? "deselect" : "select_all");
        _toggle->set_tooltip_text(tip);
        // The button holds only a symbol, so assistive tools need the name set here.
        _toggle->get_accessible()->set_name(tip);
    }
}

std::string SelectionAppBar::countText() const { return _count->get_text(); }

void paintSelectionDisc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& styleSource, double cx, double cy,
                        double radius, std::optional<std::size_t> position, bool showNumber) {
    cr->save();
    // The ring below is 2 wide and centred on this path, so its outer edge lands on `radius`: for
    // 12 the path is at 11 and the ring covers 10 to 12.
    cr->arc(cx, cy, radius - 1, 0, 2 * M_PI);
    if (position) {
        setSource(cr, styleColor(styleSource, "primary"));
        cr->fill();
        setSource(cr, styleColor(styleSource, "on_primary"));
        if (showNumber) {
            // Positions count from 0 and the numbers shown from 1.
            auto layout = styleSource.create_pango_layout(std::to_string(*position + 1));
            Pango::FontDescription font;
            font.set_weight(Pango::WEIGHT_BOLD);
            // An absolute size in Pango units keeps the number 14 units high whatever the font
            // resolution.
            font.set_absolute_size(14 * PANGO_SCALE);
            layout->set_font_description(font);
            int tw = 0, th = 0;
            layout->get_pixel_size(tw, th);
            cr->move_to(cx - tw / 2.0, cy - th / 2.0);
            layout->show_in_cairo_context(cr);
        } else {
            // An 18 px check.
            cr->set_line_width(2.2);
            // These offsets are fixed, so the check does not grow with `radius`.
            cr->move_to(cx - 6, cy);
            cr->line_to(cx - 2, cy + 4);
            cr->line_to(cx + 6, cy - 5);
            cr->stroke();
        }
    } else {
        setSource(cr, styleColor(styleSource, "surface"));
        // Keeps the circle's path for the ring; a plain fill() would clear it.
        cr->fill_preserve();
        setSource(cr, styleColor(styleSource, "outline_variant"));
        cr->set_line_width(2);
        cr->stroke();
        cr->move_to(cx - 6, cy);
        cr->line_to(cx + 6, cy);
        cr->move_to(cx, cy - 6);
        cr->line_to(cx, cy + 6);
        cr->stroke();
    }
    cr->restore();
}

}  // namespace bramet

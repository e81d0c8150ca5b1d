/*
 * Builds the card of menu rows and the arrow button that usually opens it. The card's constructor
 * makes the rows once and fills them; after that the shared hovered-row observable drives it, and
 * each change goes through showHovered to fillRow, which swaps a row's content in place. The list
 * scrolls with an adjustment handed in by the caller, so code outside the card can read and move
 * its position. Card and button install the same style sheet under one key.
 */
#include "core/presentation/widgets/scrub_menu_card.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

constexpr double kMaxHeightShare = 0.55;

constexpr const char* kScrubMenuCardCss = R"css(
.bramet-scrub-card {
  background-color: @surface_container_low;
  color: @on_surface;
  border-radius: 16px;
  padding: 6px 0;
  box-shadow: 0 2px 6px alpha(@shadow, 0.28), 0 4px 12px alpha(@shadow, 0.12);
}
.bramet-scrub-card scrolledwindow, .bramet-scrub-card viewport { background: none; border: none; }
.bramet-scrub-row { background-color: transparent; transition: background-color 200ms ease-in-out; }
.bramet-scrub-row.highlighted { background-color: alpha(@primary_container, 0.5); }
.bramet-scrub-pill {
  background-color: @surface_container_highest;
  color: @on_surface;
  border-radius: 999px;
  margin: 6px 8px 2px 8px;
  padding: 8px 16px;
  border: none;
  box-shadow: none;
}
.bramet-scrub-pill.ink-outline { border: 1.5px solid @on_surface; }
.bramet-scrub-button { min-width: 48px; min-height: 40px; padding: 0 8px; }
.bramet-scrub-button .bramet-scrub-arrow { color: alpha(@on_surface_variant, 0.7); }
.bramet-scrub-button.bold label.bramet-scrub-label { font-weight: bold; }
)css";

}  // namespace

// The row widget outlives its content: fillRow replaces the content but leaves the row and its
// style class in place, so the background can fade between states. `content` is null until the
// first fill.
struct ScrubMenuCard::Row : Gtk::Box {
    Row() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) { get_style_context()->add_class("bramet-scrub-row"); }
    Gtk::Widget* content = nullptr;
};

ScrubMenuCard::ScrubMenuCard(Inputs inputs, HoveredRow& hovered, Glib::RefPtr<Gtk::Adjustment> scroll)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _inputs(std::move(inputs)) {
    installScreenCss(*this, "bramet-scrub-menu-css", kScrubMenuCardCss);
    set_name("scrub_menu_card");
    get_style_context()->add_class("bramet-scrub-card");
    get_style_context()->add_class("ink-outline");

    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    const int rowHeight = static_cast<int>(std::lround(_inputs.rowHeight));
    for (int i = 0; i < _inputs.itemCount; ++i) {
        auto* row = Gtk::make_managed<Row>();
        row->set_size_request(-1, rowHeight);
        row->set_name("scrub_row_" + std::to_string(i));
        list->pack_start(*row, Gtk::PACK_SHRINK);
        _rows.push_back(row);
    }
    // The null horizontal adjustment lets GTK make its own; the vertical one is the caller's.
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>(Glib::RefPtr<Gtk::Adjustment>(), scroll);
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Without this the window would ask for little more than its minimum height. With it a short
    // list gets its natural height, up to the maximum set below.
    scrolled->set_propagate_natural_height(true);
    const double listHeight = _inputs.rowHeight * _inputs.itemCount;
    // For 20 rows of 52 on a screen 800 high, the list wants 1040 and is held to 440, or 384 with
    // a pill. A screen height of zero or less sets no share limit. The outer max below keeps room
    // for at least one row.
    double maxHeight = _inputs.screenHeight > 0 ? kMaxHeightShare * _inputs.screenHeight : listHeight;
    if (_inputs.action) maxHeight -= 56;  // the pill shares the card's height
    scrolled->set_max_content_height(static_cast<int>(std::max(_inputs.rowHeight, std::min(listHeight, maxHeight))));
    scrolled->add(*list);
    // A plain box can't scroll by itself, so add() wrapped it in a viewport; the scrolled window's
    // child is therefore that viewport, not `list`.
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scrolled->get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);

    if (_inputs.action) {
        auto* pill = Gtk::make_managed<Gtk::Button>();
        pill->set_name("scrub_menu_action");
        pill->get_style_context()->add_class("bramet-scrub-pill");
        pill->get_style_context()->add_class("ink-outline");
        pill->set_relief(Gtk::RELIEF_NONE);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        line->set_halign(Gtk::ALIGN_CENTER);
        line->pack_start(*Gtk::make_managed<AppIcon>(_inputs.action->icon, 20), Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(_inputs.action->label);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        line->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        pill->add(*line);
        pill->signal_clicked().connect([onTap = _inputs.action->onTap] {
            if (onTap) onTap();
        });
        pack_start(*pill, Gtk::PACK_SHRINK);
    }

    // A card built in the middle of a slide starts on the row already hovered, not on the current
    // one.
    _highlighted = hovered.get() ? hovered.get() : std::optional<int>(_inputs.currentIndex);
    for (int i = 0; i < _inputs.itemCount; ++i) fillRow(i, _highlighted == i);
    // Connected only after the rows exist and are filled, because showHovered indexes into them.
    _subscriptions += hovered.signalChanged().connect(sigc::mem_fun(*this, &ScrubMenuCard::showHovered));
    show_all();
}

bool ScrubMenuCard::isHighlighted(int index) const { return _highlighted == index; }

// Moves the highlight, falling back to the current row when nothing is hovered. With current row
// 2, going from 4 to 5 refills 4 and 5; leaving the list then refills 5 and 2.
void ScrubMenuCard::showHovered(const std::optional<int>& hovered) {
    const std::optional<int> next = hovered ? hovered : std::optional<int>(_inputs.currentIndex);
    if (next == _highlighted) return;
    const auto before = _highlighted;
    _highlighted = next;
    // Only the two rows that change are rebuilt: a slide crosses many rows a second.
    if (before && *before >= 0 && *before < _inputs.itemCount) fillRow(*before, false);
    // The current index comes unchecked from the owner, so it may lie outside the list, for
    // instance -1. It is still remembered as highlighted, but no row is touched, since fillRow
    // does no range check.
    if (next && *next >= 0 && *next < _inputs.itemCount) fillRow(*next, true);
}

// Sets one row's style and rebuilds its content for the new state. The index must be within the
// rows. Without a row builder just the style class changes.
void ScrubMenuCard::fillRow(int index, bool highlighted) {
    Row* row = _rows[static_cast<std::size_t>(index)];
    auto style = row->get_style_context();
    if (highlighted) {
        style->add_class("highlighted");
    } else {
        style->remove_class("highlighted");
    }
    if (!_inputs.rowBuilder) return;
    // The old content goes first, or the row would show both stacked. Removing a managed widget
    // destroys it, so the pointer is stale until the next line replaces it.
    if (row->content) row->remove(*row->content);
    row->content = &_inputs.rowBuilder(index, highlighted);
    row->pack_start(*row->content, Gtk::PACK_EXPAND_WIDGET);
    // The constructor's show_all covers only content built by then; content made by a later
    // highlight change would stay hidden without this call.
    row->content->show_all();
}

// A label that never asks for more than its maximum width: longer text is
// cut with an ellipsis instead of widening the bar it sits in.
class ScrubMenuButton::Label : public Gtk::Label {
public:
    Label(const std::string& text, double maxWidth) : Gtk::Label(text), _maxWidth(maxWidth) {
        set_ellipsize(Pango::ELLIPSIZE_END);
        set_single_line_mode(true);
        get_style_context()->add_class("bramet-scrub-label");
    }

protected:
    // With a maximum of 120, a text whose natural width is 180 reports 120. The minimum is then
    // lowered if needed, as GTK expects it not to exceed the natural width. A maximum of zero or
    // less changes nothing.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Label::get_preferred_width_vfunc(minimum, natural);
        if (_maxWidth > 0) {
            natural = std::min(natural, static_cast<int>(_maxWidth));
            minimum = std::min(minimum, natural);
        }
    }

private:
    double _maxWidth;
};

// The label belongs to the box it is packed into; `_label` is a plain pointer kept for setLabel.
// Bold is a class on the button that the style sheet applies to the label inside.
ScrubMenuButton::ScrubMenuButton(const std::string& label, std::function<void()> onPressed, Weight weight,
                                 double maxLabelWidth)
    : _label(Gtk::make_managed<Label>(label, maxLabelWidth)) {
    installScreenCss(*this, "bramet-scrub-menu-css", kScrubMenuCardCss);
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("bramet-scrub-button");
    if (weight == Weight::bold) get_style_context()->add_class("bold");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
    line->pack_start(*_label, Gtk::PACK_EXPAND_WIDGET);
    auto* arrow = Gtk::make_managed<AppIcon>("keyboard_arrow_down", 16);
    arrow->get_style_context()->add_class("bramet-scrub-arrow");
    line->pack_start(*arrow, Gtk::PACK_SHRINK);
    add(*line);
    signal_clicked().connect([onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    show_all();
}

void ScrubMenuButton::setLabel(const std::string& label) { _label->set_text(label); }

}  // namespace bramet

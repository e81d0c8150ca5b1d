/*
 * Builds and paints a two-item navigation pill with a search button beside it. Taps go out through
 * the callbacks, and the selection changes only through setCurrentIndex(), which restyles the
 * items and starts the indicator's move. During that move each animation frame just queues a
 * redraw; drawPill() then asks indicator() for the box, mixed from the stored start and the
 * selected item's present allocation. setMediaWidth() switches between the centred and the spread
 * form without touching the selection.
 */
#include "core/layout/custom_bottom_nav_bar.hpp"

#include <algorithm>
#include <cmath>

#include <atkmm/object.h>
#include <gdkmm/general.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The theme's colour roles, with GTK's own colours where no theme is loaded.
constexpr const char* kCss = R"css(
.bramet-nav-pill {
  background-color: @surface_container;
  border-radius: 40px;
  padding: 8px;
  box-shadow: 0 1px 3px alpha(black, 0.3);
  border: 1px solid @outline_variant;
}
.bramet-nav-item {
  border-radius: 32px;
  padding: 12px 20px;
  background: none;
  background-image: none;
  border: none;
  box-shadow: none;
  color: @on_surface_variant;
}
/* A narrow window: less room around the labels, so the longer Spanish and
   Italian ones are whole beside the search button. */
.bramet-nav-item.compact { padding: 12px 12px; }
.bramet-nav-item:hover { background-color: alpha(@on_surface_variant, 0.06); }
.bramet-nav-item.selected { color: @on_primary_container; }
.bramet-nav-item .bramet-nav-label { font-size: 16px; font-weight: 600; }
.bramet-nav-icon { font-family: "Material Symbols Rounded"; font-size: 28px; }
.bramet-search-button {
  min-width: 64px;
  min-height: 64px;
  padding: 0;
  border-radius: 32px;
  background-color: @surface_container;
  background-image: none;
  border: 1px solid @outline_variant;
  box-shadow: 0 1px 3px alpha(black, 0.3);
  color: @on_surface_variant;
}
.bramet-search-button .bramet-nav-icon { font-size: 24px; }
)css";

// GTK applies a provider added to a style context to that widget alone, not to its children, so
// each label and button here is styled by its own call. The provider is built on the first call
// and shared by the later ones.
void styleWith(Gtk::Widget& widget, const char* styleClass) {
    static Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        // Where the theme has not defined the roles yet, fall back to GTK's colours.
        provider->load_from_data(std::string("@define-color surface_container @theme_bg_color;\n"
                                             "@define-color outline_variant @borders;\n"
                                             "@define-color on_surface_variant @theme_fg_color;\n"
                                             "@define-color primary_container @theme_selected_bg_color;\n"
                                             "@define-color on_primary_container @theme_selected_fg_color;\n") +
                                 kCss);
        return provider;
    }();
    // Below application priority, so colour roles defined by a provider at that priority win over
    // the fallbacks above.
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 10);
    widget.get_style_context()->add_class(styleClass);
}

}  // namespace

CustomBottomNavBar::CustomBottomNavBar(AppMessages& messages, std::function<void(int)> onTap,
                                       std::function<void()> onSearch)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24), _onTap(std::move(onTap)) {
    set_name("bottom_nav_bar");
    set_margin_start(16);
    set_margin_top(8);
    set_margin_end(16);
    set_margin_bottom(16);
    set_valign(Gtk::ALIGN_END);
    styleWith(_pill, "bramet-nav-pill");
    _pill.set_valign(Gtk::ALIGN_CENTER);
    // Connected before the default handler: drawPill() paints everything and returns true, which
    // keeps the box from drawing its background and children a second time.
    _pill.signal_draw().connect(sigc::mem_fun(*this, &CustomBottomNavBar::drawPill), false);

    _libraryParts = buildItem(_library, "menu_book");
    _setlistsParts = buildItem(_setlists, "queue_music");
    _library.set_name("nav_library");
    _setlists.set_name("nav_setlists");
    bindText(*_libraryParts.label, messages, [](const AppLocalizations& l) {
        return pick(l, {"Library", "Biblioteca", "Libreria"});
    });
    bindText(*_setlistsParts.label, messages, [](const AppLocalizations& l) {
        return pick(l, {"Setlists", "Setlists", "Scalette"});
    });
    // A tap only reports its index; the highlight stays where it is until setCurrentIndex() is
    // called. The callback is called unchecked, so it must not be empty.
    _library.signal_clicked().connect([this] { _onTap(0); });
    _setlists.signal_clicked().connect([this] { _onTap(1); });
    _pill.pack_start(_library, Gtk::PACK_SHRINK);
    _pill.pack_start(_setlists, Gtk::PACK_SHRINK);

    styleWith(_search, "bramet-search-button");
    _search.set_name("nav_search");
    _search.set_valign(Gtk::ALIGN_CENTER);
    auto* magnifier = Gtk::manage(new Gtk::Label("search"));
    styleWith(*magnifier, "bramet-nav-icon");
    _search.add(*magnifier);
    // The button's only text is the icon's name, so assistive tools need a spoken name, renewed
    // along with the tooltip when the messages change.
    onMessages(_search, messages, [this](const AppLocalizations& l) {
        auto name = pick(l, {"Search Scores and Setlists", "Buscar partituras y setlists", "Cerca spartiti e scalette"});
        _search.get_accessible()->set_name(name);
        _search.set_tooltip_text(name);
    });
    _search.signal_clicked().connect(std::move(onSearch));

    // Without a visible window the event box paints nothing of its own around the pill's rounded
    // corners.
    _pillInput.set_visible_window(false);
    _pillInput.set_valign(Gtk::ALIGN_CENTER);
    _pillInput.add(_pill);
    pack_start(_pillInput, Gtk::PACK_SHRINK);
    pack_end(_search, Gtk::PACK_SHRINK);
    show_all();
    // Needs both items built, as it writes to their icons and labels. The index goes from -1 to 0,
    // so the indicator is placed without a move.
    setCurrentIndex(0);
    // Gives the centred form until a caller passes the real width.
    setMediaWidth(kCentredFromWidth);
}

// Fills the button with a row of icon and label. The returned pointers are not owning: the widgets
// are managed by their containers and live as long as the button keeps its row.
CustomBottomNavBar::ItemParts CustomBottomNavBar::buildItem(Gtk::Button& button, const char* iconName) {
    styleWith(button, "bramet-nav-item");
    button.set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    // The icon opens beside the label of the selected item.
    auto* icon = Gtk::manage(new Gtk::Revealer());
    icon->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
    // The same time as the indicator's move, so the icon finishes opening as the indicator
    // arrives.
    icon->set_transition_duration(kSelectionMs);
    auto* glyph = Gtk::manage(new Gtk::Label(iconName));
    styleWith(*glyph, "bramet-nav-icon");
    // The gap belongs to the glyph inside the revealer, so it closes together with the icon and
    // leaves the bare label centred in its padding.
    glyph->set_margin_end(8);
    icon->add(*glyph);
    auto* label = Gtk::manage(new Gtk::Label());
    styleWith(*label, "bramet-nav-label");
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    button.add(*row);
    return {icon, label};
}

void CustomBottomNavBar::setCurrentIndex(int index) {
    // Selecting the same item again must not restart a move in progress.
    if (index == _current) return;
    bool moving = _current >= 0 && _pill.get_realized();
    // Read before _current changes and before start() resets the value. A tap in the middle of a
    // move thus starts the next one from the box as it is drawn, without a jump.
    if (moving) _indicatorFrom = indicator();
    _current = index;
    if (moving) {
        // The value is not needed here, since indicator() reads it from the animator. On the last
        // tick running() is already false, so that redraw shows the exact target.
        _indicatorMove.start(_pill, [this](double) { _pill.queue_draw(); });
    } else {
        _indicatorMove.stop();
    }
    for (int i = 0; i < 2; ++i) {
        bool selected = i == index;
        auto& button = item(i);
        auto& parts = i == 0 ? _libraryParts : _setlistsParts;
        if (selected) {
            button.get_style_context()->add_class("selected");
        } else {
            button.get_style_context()->remove_class("selected");
        }
        // The icon opens beside the label of the selected item only, which
        // keeps its whole label; the other item may shrink.
        parts.icon->set_reveal_child(selected);
        parts.label->set_ellipsize(selected ? Pango::ELLIPSIZE_NONE : Pango::ELLIPSIZE_END);
        button.get_accessible()->set_description(selected ? "selected" : "");
    }
}

Gdk::Rectangle CustomBottomNavBar::itemBox(int index) const {
    const Gtk::Button& button = index == 0 ? _library : _setlists;
    Gtk::Allocation item = button.get_allocation(), pill = _pill.get_allocation();
    // Both allocations count from the same window, while the pill's draw context starts at its own
    // corner. An item at x 140 in a pill at x 130 gives 10.
    return {item.get_x() - pill.get_x(), item.get_y() - pill.get_y(), item.get_width(), item.get_height()};
}

Gdk::Rectangle CustomBottomNavBar::indicator() const {
    if (_current < 0) return {};
    // Measured on each call, because the item widths change while the icons slide open and shut.
    Gdk::Rectangle to = itemBox(_current);
    if (!_indicatorMove.running()) return to;
    // It follows the selected item's size while it moves.
    double v = _indicatorMove.value();
    // The value is already eased, so a plain mix is enough: from 10 to 110 at 0.5 gives 60,
    // rounded to whole pixels.
    auto mix = [v](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * v)); };
    const Gdk::Rectangle& from = _indicatorFrom;
    return {mix(from.get_x(), to.get_x()), mix(from.get_y(), to.get_y()), mix(from.get_width(), to.get_width()),
            mix(from.get_height(), to.get_height())};
}

bool CustomBottomNavBar::drawPill(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The pill, then the indicator, then the items over it.
    auto style = _pill.get_style_context();
    int w = _pill.get_allocated_width(), h = _pill.get_allocated_height();
    style->render_background(cr, 0, 0, w, h);
    style->render_frame(cr, 0, 0, w, h);
    Gdk::Rectangle box = indicator();
    Gdk::RGBA fill;
    // An empty box, as before any selection, or a missing colour leaves the pill without an
    // indicator.
    if (box.get_width() > 0 && style->lookup_color("primary_container", fill)) {
        double x = box.get_x(), y = box.get_y(), bw = box.get_width(), bh = box.get_height();
        // At most half of either side, so the corner arcs cannot overlap: a box of 120 by 52 gets
        // 26 and fully round ends.
        double r = std::min({32.0, bw / 2, bh / 2});
        // Keeps cairo from drawing a line from an earlier point to the first arc. The four arcs go
        // clockwise from the top right, and cairo joins them with the straight sides.
        cr->begin_new_sub_path();
        cr->arc(x + bw - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + bw - r, y + bh - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + bh - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        Gdk::Cairo::set_source_rgba(cr, fill);
        cr->fill();
    }
    // The default handler is skipped, so the items must be drawn from here; coming last puts their
    // text over the indicator.
    for (Gtk::Widget* child : _pill.get_children()) _pill.propagate_draw(*child, cr);
    return true;
}

// At 599 the row fills its width, so the start and end packing push the pill and the button apart;
// at 600 it shrinks to its content in the middle. Repeated calls with the same width change
// nothing.
void CustomBottomNavBar::setMediaWidth(int width) {
    const bool centred = width >= kCentredFromWidth;
    set_halign(centred ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
    set_spacing(centred ? 24 : 12);
    for (Gtk::Button* button : {&_library, &_setlists}) {
        if (centred) {
            button->get_style_context()->remove_class("compact");
        } else {
            button->get_style_context()->add_class("compact");
        }
    }
}

}  // namespace bramet

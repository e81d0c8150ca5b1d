/*
 * Shows the versions of a song as a scrolling row of tabs with a sliding bar under the selected
 * one, and a button to add a version. update rebuilds the buttons and requests a measurement; a
 * later frame tick measures the selected tab once it is laid out, feeds TabIndicatorMotion and
 * places the bar. The same pass scrolls a newly selected tab into view. Clicks only report through
 * the actions: the selection changes when update is called with it.
 */
#include "features/viewer/presentation/versions/version_tabs.hpp"

#include <algorithm>
#include <cmath>

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "features/viewer/presentation/versions/version_icon_view.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr const char* kVersionTabsCss = R"css(
.bramet-version-tab { background-image: none; background-color: transparent; border: none; box-shadow: none;
  border-radius: 8px; padding: 12px 12px 11px 12px; min-height: 25px; color: @on_surface_variant; }
.bramet-version-tab:hover { background-color: alpha(@on_surface, 0.06); }
.bramet-version-tab.selected { color: @on_surface; }
.bramet-version-tab label { color: inherit; font-size: 16px; letter-spacing: 0.6px; }
.bramet-version-indicator { background-color: @primary; border-radius: 3px; min-height: 3px; }
.bramet-version-add { background-image: none; background-color: @secondary_container; color: @on_secondary_container;
  border: none; box-shadow: none; border-radius: 999px; padding: 4px 14px; min-height: 32px; }
.bramet-version-menu-marked { color: @primary; }
.bramet-version-add.compact { padding: 4px; min-width: 32px; }
)css";

}  // namespace

// Adds the stylesheet once per screen, using a flag stored on the screen itself, so callers may
// repeat the call freely. A widget without a screen leaves no flag, and a later call can still
// install it. The priority is one below the application's, so application styles win.
void installVersionCss(Gtk::Widget& widget) {
    auto screen = widget.get_screen();
    if (!screen || g_object_get_data(G_OBJECT(screen->gobj()), "bramet-version-tabs-css")) return;
    g_object_set_data(G_OBJECT(screen->gobj()), "bramet-version-tabs-css", GINT_TO_POINTER(1));
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kVersionTabsCss);
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

namespace {

std::string newVersion(const AppLocalizations& l) {
    return pick(l, {"New version", "Nueva versión", "Nuova versione"});
}

}  // namespace

// Where the fade begins, as a fraction of the width: at 240 px it is 1 - 24/240 = 0.9, leaving the
// last 24 px to fade. Below 24 px the result is clamped to 0 and the fade spans the whole width.
double fadeStop(double visibleWidth) {
    if (visibleWidth <= 0) return 1.0;
    return std::clamp(1.0 - 24.0 / visibleWidth, 0.0, 1.0);
}

bool FadedScroller::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    // The content is drawn into a group first, so the mask fades the finished picture and whatever
    // lies behind shows through.
    cr->push_group();
    Gtk::ScrolledWindow::on_draw(cr);
    auto content = cr->pop_group();
    auto mask = Cairo::LinearGradient::create(0, 0, width, 0);
    mask->add_color_stop_rgba(0, 0, 0, 0, 1);
    mask->add_color_stop_rgba(fadeStop(width), 0, 0, 0, 1);
    mask->add_color_stop_rgba(1, 0, 0, 0, 0);
    cr->set_source(content);
    cr->mask(mask);
    return true;
}

VersionTabs::VersionTabs(const AppLocalizations& l10n, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      _actions(std::move(actions)),
      _newVersionText(newVersion(l10n)),
      _slide(std::chrono::milliseconds(250), curves::easeOutCubic),
      _scroll(std::chrono::milliseconds(250), curves::easeOutCubic) {
    set_name("editor_version_tabs");
    // As wide as the fade, so the last tab can be scrolled clear of it.
    _row.set_margin_end(24);
    _strip.add(_row);
    _indicator.set_name("editor_version_tab_indicator");
    _indicator.get_style_context()->add_class("bramet-version-indicator");
    _indicator.set_halign(Gtk::ALIGN_START);
    _indicator.set_valign(Gtk::ALIGN_END);
    _indicator.set_size_request(0, 3);
    // Keeps show_all from revealing the bar before it has been measured; placeIndicator shows it.
    _indicator.set_no_show_all(true);
    _indicator.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto context = _indicator.get_style_context();
        context->render_background(cr, 0, 0, _indicator.get_allocated_width(), _indicator.get_allocated_height());
        return true;
    });
    _strip.add_overlay(_indicator);
    // Lets clicks on the bar reach the tab beneath it.
    _strip.set_overlay_pass_through(_indicator, true);
    // The row can scroll sideways but shows no scrollbar.
    _scroller.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    _scroller.set_propagate_natural_height(true);
    _scroller.add(_strip);
    pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);

    _add.set_name("editor_add_version");
    _add.get_style_context()->add_class("bramet-version-add");
    _add.set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    _add.set_always_show_image(true);
    _add.set_valign(Gtk::ALIGN_CENTER);
    _add.signal_clicked().connect([this] {
        if (_actions.onAdd) _actions.onAdd();
    });
    pack_start(_add, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installVersionCss(*this); });
    // Updates made while unmapped request no measurement, so mapping has to catch up.
    signal_map().connect([this] { measureAfterFrame(); }, true);
    show_all();
    updateAddControl();
}

VersionTabs::~VersionTabs() {
    *_alive = false;
    // The pending tick captures this and must not run after destruction.
    if (_measureTick) remove_tick_callback(_measureTick);
}

void VersionTabs::relabel(const AppLocalizations& l10n) {
    _newVersionText = newVersion(l10n);
    updateAddControl();
}

void VersionTabs::update(std::vector<VersionTabItem> versions, std::optional<std::string> selected) {
    const bool newSelection = selected != _selected;
    if (versions == _versions && !newSelection) return;
    _versions = std::move(versions);
    _selected = std::move(selected);
    rebuild();
    // Only a change of selection scrolls. A renamed or added version leaves the user's scroll
    // position alone.
    if (newSelection && !_tabs.empty()) _scrollPending = true;
    measureAfterFrame();
}

Gtk::Button* VersionTabs::tab(const std::string& uuid) {
    auto it = _tabs.find(uuid);
    return it == _tabs.end() ? nullptr : it->second;
}

void VersionTabs::rebuild() {
    for (auto* child : _row.get_children()) _row.remove(*child);
    // The map holds plain pointers to the buttons just removed, so it is emptied along with the
    // row.
    _tabs.clear();
    for (const auto& version : _versions) {
        const bool selected = _selected == version.uuid;
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name("editor_version_tab_" + version.uuid);
        button->get_style_context()->add_class("bramet-version-tab");
        if (selected) button->get_style_context()->add_class("selected");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        content->pack_start(*Gtk::make_managed<VersionIconView>(version.icon, 18), Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<span weight=\"" + std::string(selected ? "bold" : "500") + "\">" +
                          Glib::Markup::escape_text(version.label) + "</span>");
        content->pack_start(*label, Gtk::PACK_SHRINK);
        button->add(*content);
        button->get_accessible()->set_name(version.label);
        // The selected tab does not react: pressing it again changes nothing.
        button->signal_clicked().connect([this, uuid = version.uuid] {
            if (_selected == uuid) return;
            if (_actions.onSelect) _actions.onSelect(uuid);
        });
        _row.pack_start(*button, Gtk::PACK_SHRINK);
        _tabs[version.uuid] = button;
    }
    _row.show_all();
    updateAddControl();
}

void VersionTabs::updateAddControl() {
    // One version: the words invite; from two the row needs the room.
    const bool compact = _versions.size() > 1;
    // The compact button has no words, so the tooltip and the accessible name carry them.
    _add.set_label(compact ? "" : _newVersionText);
    _add.set_tooltip_text(_newVersionText);
    _add.get_accessible()->set_name(_newVersionText);
    if (compact) {
        _add.get_style_context()->add_class("compact");
    } else {
        _add.get_style_context()->remove_class("compact");
    }
}

void VersionTabs::measureAfterFrame() {
    // Not on screen yet: the map measures.
    if (_measureTick || !get_mapped()) return;
    _measureTick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Cleared before measuring, because measure may ask for another frame, and that request
        // would be refused while an id is still set.
        _measureTick = 0;
        measure();
        return false;
    });
}

// Places the bar from the real layout, and retries frame by frame until there is one. The scroll
// request survives those retries, since it is cleared only once the tab's position is known.
void VersionTabs::measure() {
    Gtk::Button* selected = _selected ? tab(*_selected) : nullptr;
    if (!selected) {
        _indicator.hide();
        return;
    }
    int x = 0;
    int y = 0;
    // Not laid out yet (the frame's layout comes after its ticks): the next frame measures.
    if (!selected->get_mapped() || selected->get_allocated_width() <= 1 ||
        !selected->translate_coordinates(_row, 0, 0, x, y)) {
        measureAfterFrame();
        return;
    }
    // Has to be read before measured, which stores the rectangle.
    const bool first = !_motion.measuredRect().has_value();
    // A move from a tab at 0, 100 wide, to one at 120, 80 wide, takes the bar from x 12, width 76
    // to x 132, width 56; at half progress it stands at x 72, width 66.
    if (_motion.measured({static_cast<double>(x), static_cast<double>(selected->get_allocated_width())})) {
        _slide.start(*this, [this](double t) {
            _motion.progress(t);
            placeIndicator();
        });
    }
    // At the start of a slide this draws the bar where it already stood; otherwise it goes
    // straight to its final place.
    placeIndicator();
    if (first) {
        // Shown in place first; only later changes slide.
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            _motion.firstShown();
            return false;
        });
    }
    if (_scrollPending) {
        _scrollPending = false;
        scrollSelectedIntoView();
    }
}

void VersionTabs::placeIndicator() {
    auto span = _motion.current();
    if (!span) return;
    // The bar is aligned to the start of the overlay, so its margin serves as its x position.
    _indicator.set_margin_start(static_cast<int>(std::lround(span->x)));
    // A tab narrower than 24 px would give a negative width once inset: 20 px gives -4, shown as
    // 0.
    _indicator.set_size_request(std::max(0, static_cast<int>(std::lround(span->width))), 3);
    _indicator.show();
}

void VersionTabs::scrollSelectedIntoView() {
    Gtk::Button* selected = _selected ? tab(*_selected) : nullptr;
    if (!selected || !selected->get_mapped()) return;
    int x = 0;
    int y = 0;
    selected->translate_coordinates(_row, 0, 0, x, y);
    auto adjustment = _scroller.get_hadjustment();
    // Puts the tab's middle at the middle of the view: a tab at 300, 100 wide, in a 400 px page
    // gives 300 + 50 - 200 = 150.
    const double centred = x + selected->get_allocated_width() / 2.0 - adjustment->get_page_size() / 2.0;
    // Limited to the scrollable range, so tabs near an end are not centred. The inner max keeps
    // the upper bound from falling below the lower one when the content is shorter than the page,
    // which std::clamp does not allow.
    const double target =
        std::clamp(centred, adjustment->get_lower(), std::max(adjustment->get_lower(),
                                                              adjustment->get_upper() - adjustment->get_page_size()));
    const double from = adjustment->get_value();
    // Start and target are fixed here, and the handler holds its own reference to the adjustment.
    _scroll.start(*this, [adjustment, from, target](double t) { adjustment->set_value(from + (target - from) * t); });
}

}  // namespace bramet

/*
 * Builds the cards, bar rows and chips of the statistics screen from plain GTK widgets, styled
 * through classes in one shared style sheet. A row takes its texts and fraction once at
 * construction and offers no way to change them, while its bar looks up the theme colour at each
 * draw and repaints when the theme changes. A chip keeps its selected state in step with a CSS
 * class, and its owner decides when that state changes. The classes have no effect until
 * installStatsCss() has loaded the sheet.
 */
#include "features/stats/presentation/stats_cards.hpp"

#include <algorithm>
#include <cmath>

#include "core/presentation/widgets/screen_css.hpp"

namespace bramet {

namespace {

// The names with @ are colours the theme has to define. The "tnum" feature gives digits equal
// width, so values in different rows line up. The selected rules must follow the plain chip rules
// in effect, as they override its background, border and weight.
constexpr const char* kStatsCardsCss = R"(
.bramet-stats-card {
  background-color: @surface_container_low;
  border: 1px solid @outline_variant;
  border-radius: 20px;
  padding: 16px;
}
.bramet-stats-row { border-radius: 8px; padding: 4px 6px; }
.bramet-stats-row:focus { background-color: alpha(@primary, 0.10); }
.bramet-stats-row-title { font-weight: bold; }
.bramet-stats-row-subtitle { color: @on_surface_variant; font-size: 0.9em; }
.bramet-stats-row-value { color: @on_surface_variant; font-feature-settings: "tnum"; }
.bramet-stats-chip {
  border-radius: 999px;
  padding: 4px 14px;
  border: 1px solid @outline;
  background: none;
  box-shadow: none;
  font-weight: normal;
  transition: background-color 200ms, color 200ms, border-color 200ms;
}
.bramet-stats-chip.selected {
  background-color: @secondary_container;
  color: @on_secondary_container;
  border-color: @secondary_container;
  font-weight: bold;
}
.bramet-stats-chip.selected label { font-weight: bold; color: @on_secondary_container; }
.bramet-stats-month-total { font-size: 2.2em; font-weight: 600; }
.bramet-stats-section-title { color: @on_surface_variant; font-weight: bold; letter-spacing: 1px; font-size: 0.85em; }
.bramet-stats-empty-title { font-weight: bold; font-size: 1.3em; }
.bramet-stats-empty-icon { color: @primary; }
)";

// Ignores the alpha inside argb; the opacity argument alone decides it, which lets one colour
// serve for both track and fill.
void setCardSource(const Cairo::RefPtr<Cairo::Context>& cr, color::Argb argb, double opacity) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, opacity);
}

// Draws two half circles joined by straight edges. The ends are fully round when w is at least h,
// so callers widen short bars to the height first.
void statsPill(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
    const double r = std::min(h, w) / 2;
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, M_PI / 2);
    cr->arc(x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
    cr->close_path();
}

}  // namespace

void installStatsCss(Gtk::Widget& anyWidget) { installScreenCss(anyWidget, "stats", kStatsCardsCss); }

StatsCard::StatsCard(int spacing) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing) {
    get_style_context()->add_class("bramet-stats-card");
}

// The thin bar under a row: a faint track, filled to the fraction.
class StatsBarRow::Bar : public Gtk::DrawingArea {
public:
    // The fraction is clamped here once, so drawing can rely on 0 to 1: a fraction of 1.4 fills
    // the bar and does not run past it.
    Bar(ThemeDataHolder& theme, double fraction) : _theme(theme), _fraction(std::clamp(fraction, 0.0, 1.0)) {
        set_size_request(-1, 6);
        _connection = _theme.signalChanged().connect([this](const auto&) { queue_draw(); });
    }
    // The theme holder is only referenced and may live longer than the bar. Its handler captures
    // this, so it must be cut off before the bar is gone.
    ~Bar() override { _connection.disconnect(); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        // Used as long as no theme is present.
        color::Argb primary = 0xFF6750A4;
        if (const auto& theme = _theme.get()) primary = (*theme)[color::ColorRole::primary];
        statsPill(cr, 0, 0, w, h);
        setCardSource(cr, primary, 0.12);
        cr->fill();
        if (_fraction > 0) {
            // A small share stays visible: 0.01 of 300 px would be 3 px, which is widened to the
            // bar's 6 px height and shows as a dot. A fraction of exactly 0 leaves just the track.
            statsPill(cr, 0, 0, std::max(h, w * _fraction), h);
            setCardSource(cr, primary, 1);
            cr->fill();
        }
        return true;
    }

private:
    ThemeDataHolder& _theme;
    double _fraction;
    sigc::connection _connection;
};

// The parts are moved into _parts first, so the body reads _parts throughout; the parameter is
// empty-handed by then. The leading widget must be managed, as the row packs it and does not
// delete it itself.
StatsBarRow::StatsBarRow(ThemeDataHolder& theme, Parts parts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), _parts(std::move(parts)) {
    set_name("stats_bar_row");
    // Rows only tell: Tab still reaches them, so the keyboard reads them too.
    set_can_focus(true);
    get_style_context()->add_class("bramet-stats-row");
    if (auto accessible = get_accessible()) {
        // Joins the texts into one spoken line, such as "Title, Subtitle, 2 h", and drops the
        // middle part and its comma when there is no subtitle. The row holds the focus, so its own
        // name has to carry all of it.
        accessible->set_name(_parts.title + (_parts.subtitle ? ", " + *_parts.subtitle : std::string()) + ", " +
                             _parts.value);
    }
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    if (_parts.leading) line->pack_start(*_parts.leading, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(_parts.title);
    title->set_name("stats_bar_row_title");
    title->set_xalign(0);
    // A long title is shortened with dots instead of pushing the value out of the row; the text
    // column takes the spare width.
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("bramet-stats-row-title");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    if (_parts.subtitle) {
        auto* subtitle = Gtk::make_managed<Gtk::Label>(*_parts.subtitle);
        subtitle->set_name("stats_bar_row_subtitle");
        subtitle->set_xalign(0);
        subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle->get_style_context()->add_class("bramet-stats-row-subtitle");
        texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* value = Gtk::make_managed<Gtk::Label>(_parts.value);
    value->set_name("stats_bar_row_value");
    value->get_style_context()->add_class("bramet-stats-row-value");
    value->set_valign(Gtk::ALIGN_CENTER);
    line->pack_end(*value, Gtk::PACK_SHRINK);
    pack_start(*line, Gtk::PACK_SHRINK);
    // Without a bar no widget is added, so the row also saves the 6 px spacing above it.
    if (_parts.showBar) {
        auto* bar = Gtk::make_managed<Bar>(theme, _parts.fraction);
        bar->set_name("stats_bar_row_bar");
        pack_start(*bar, Gtk::PACK_SHRINK);
    }
    show_all();
}

StatsBarRow::~StatsBarRow() = default;

// A click just calls onTap and does not change the chip's look; the owner has to call
// setSelected(). An empty onTap would throw when the chip is clicked.
StatsRangeChip::StatsRangeChip(const std::string& label, bool selected, std::function<void()> onTap) {
    set_label(label);
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("bramet-stats-chip");
    setSelected(selected);
    signal_clicked().connect(std::move(onTap));
}

// The one place that changes _selected, so the flag and the CSS class cannot drift apart.
// Repeating the same state does no harm.
void StatsRangeChip::setSelected(bool selected) {
    _selected = selected;
    auto style = get_style_context();
    if (selected) {
        style->add_class("selected");
    } else {
        style->remove_class("selected");
    }
    // The widget is a plain Gtk::Button, which would otherwise be presented to assistive tools as
    // a push button.
    if (auto accessible = get_accessible()) accessible->set_role(Atk::ROLE_TOGGLE_BUTTON);
}

}  // namespace bramet

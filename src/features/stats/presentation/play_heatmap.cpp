/*
 * Shows play time as a sideways-scrolling strip of day squares inside a panel that paints its own
 * background and edge fades. Usage, the current day, the months shown and the locale are turned
 * into one HeatmapPicture by rebuild(), and the inner Strip draws that picture, answers tooltips
 * from it and moves the keyboard focus within it. Scrolling near the oldest end or pressing Page
 * Up raises _months and rebuilds; the wider strip then reaches the scroll adjustment, whose
 * changed handler puts the view back in place. The flags _stickToRight and _pendingShift must
 * therefore be set before rebuild(), because that handler reads them later.
 */
#include "features/stats/presentation/play_heatmap.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/tooltip.h>

#include <cairomm/pattern.h>

#include <algorithm>

#include "core/presentation/widgets/screen_css.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

namespace {

constexpr const char* kPlayHeatmapCss = R"(
.bramet-heatmap-panel { background-color: @surface_container_low; border-radius: 24px; }
)";

}  // namespace

// The drawn squares; takes the focus and the pointer.
class PlayHeatmap::Strip : public Gtk::DrawingArea {
public:
    // The strip works directly on the owner's private picture and scroller, so it keeps a
    // reference and holds no copy of the state. Passing false connects the tooltip handler ahead
    // of the default one.
    explicit Strip(PlayHeatmap& owner) : _owner(owner) {
        set_name("play_heatmap_strip");
        set_can_focus(true);
        set_has_tooltip(true);
        add_events(Gdk::KEY_PRESS_MASK | Gdk::POINTER_MOTION_MASK);
        signal_query_tooltip().connect(sigc::mem_fun(*this, &Strip::onTooltip), false);
    }

    // Columns count back from the current week, so a positive step goes to older weeks. Without a
    // focused cell the step starts from today, and both indices are clamped, so the focus stops at
    // the borders and does not wrap.
    void moveFocus(int columns, int rows) {
        auto& p = _owner._picture;
        // The keyboard starts on today.
        auto cell = p.focused.value_or(std::make_pair(0, isoWeekday(p.today) - 1));
        cell.first = std::clamp(cell.first + columns, 0, std::max(0, p.weeks - 1));
        cell.second = std::clamp(cell.second + rows, 0, 6);
        // Days after today have nothing to tell: stay on today.
        while (std::chrono::sys_days{heatmapCellDay(p.weekEnd, cell.first, cell.second)} >
                   std::chrono::sys_days{p.today} &&
               cell.second > 0) {
            // With today on a Wednesday (row 2), Down in column 0 first gives row 3, a day after
            // today, and the loop steps back to row 2. Moving right from an older Sunday into the
            // current week is pulled up to today in the same way.
            --cell.second;
        }
        // Stored before showCell(), since scrolling there can run onScrolled() and rebuild the
        // picture; rebuild() carries the focused cell over, so it has to be in place by then.
        p.focused = cell;
        announce();
        showCell(cell);
        queue_draw();
        trigger_tooltip_query();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        drawPlayHeatmap(cr->cobj(), _owner._picture, _owner.palette());
        return true;
    }
    // A zero step picks today when nothing is focused, and also announces the cell and scrolls to
    // it, so tabbing into the strip gives a usable cell at once.
    bool on_focus_in_event(GdkEventFocus* event) override {
        moveFocus(0, 0);
        return Gtk::DrawingArea::on_focus_in_event(event);
    }
    bool on_focus_out_event(GdkEventFocus* event) override {
        // Clearing the cell removes the focus ring and makes the next focus start on today again.
        _owner._picture.focused.reset();
        queue_draw();
        return Gtk::DrawingArea::on_focus_out_event(event);
    }
    bool on_key_press_event(GdkEventKey* event) override {
        // Left adds a column because column 0 is the current week at the right edge. Keys not
        // listed go to the base class, so Tab can still leave the strip.
        switch (event->keyval) {
            case GDK_KEY_Left: moveFocus(1, 0); return true;
            case GDK_KEY_Right: moveFocus(-1, 0); return true;
            case GDK_KEY_Up: moveFocus(0, -1); return true;
            case GDK_KEY_Down: moveFocus(0, 1); return true;
            case GDK_KEY_Page_Up: _owner.growTowardsThePast(); return true;
            default: return Gtk::DrawingArea::on_key_press_event(event);
        }
    }

private:
    // Returning false shows no tooltip: this covers the label line, points outside the squares and
    // days after today. In keyboard mode the pointer position is ignored and the focused cell is
    // used.
    bool onTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        const auto& p = _owner._picture;
        std::optional<std::pair<int, int>> cell =
            keyboard ? p.focused : HeatmapGeometry::cellAt(x, y, p.weeks);
        if (!cell) return false;
        if (std::chrono::sys_days{heatmapCellDay(p.weekEnd, cell->first, cell->second)} >
            std::chrono::sys_days{p.today}) {
            return false;
        }
        tooltip->set_text(_owner.cellText(cell->first, cell->second));
        // Turns a column back into its left edge: with 22 weeks the strip is 572 px wide, so
        // column 0 starts at 572 - 26 = 546. The tip area is that one cell, which makes GTK ask
        // again when the pointer enters the next one.
        const double x0 = HeatmapGeometry::width(p.weeks) - (cell->first + 1) * HeatmapGeometry::kPitch;
        tooltip->set_tip_area(Gdk::Rectangle(static_cast<int>(x0), static_cast<int>(cell->second * HeatmapGeometry::kPitch),
                                             static_cast<int>(HeatmapGeometry::kPitch),
                                             static_cast<int>(HeatmapGeometry::kPitch)));
        return true;
    }
    // Puts the day's text into the strip's accessible name, as the squares are painted and have no
    // accessible objects of their own.
    void announce() {
        const auto& p = _owner._picture;
        if (!p.focused) return;
        if (auto accessible = get_accessible()) accessible->set_name(_owner.cellText(p.focused->first, p.focused->second));
    }
    // Leaves the scroll position alone unless the cell lies past one end of the page. The value
    // set here passes through onScrolled() like a user's scroll, so it can end the stick to the
    // right edge or bring in older weeks.
    void showCell(std::pair<int, int> cell) {
        auto h = _owner._scrolled.get_hadjustment();
        const double x0 = HeatmapGeometry::width(_owner._picture.weeks) - (cell.first + 1) * HeatmapGeometry::kPitch;
        if (x0 < h->get_value()) {
            h->set_value(x0);
        } else if (x0 + HeatmapGeometry::kPitch > h->get_value() + h->get_page_size()) {
            h->set_value(x0 + HeatmapGeometry::kPitch - h->get_page_size());
        }
    }

    PlayHeatmap& _owner;
};

PlayHeatmap::PlayHeatmap(ThemeDataHolder& theme, AppMessages& messages, Now now)
    : _theme(theme), _messages(messages), _now(std::move(now)) {
    set_name("play_heatmap");
    // Without a window of its own the box draws on its parent's, and on_draw() paints the panel
    // background itself.
    set_visible_window(false);
    installScreenCss(*this, "play_heatmap", kPlayHeatmapCss);
    get_style_context()->add_class("bramet-heatmap-panel");
    set_size_request(-1, static_cast<int>(HeatmapGeometry::kPanelHeight));
    // Created before any handler is connected and before rebuild(), as both use _strip without a
    // null check. The managed strip is owned by its container.
    _strip = Gtk::make_managed<Strip>(*this);
    _strip->set_valign(Gtk::ALIGN_CENTER);
    // The current week stands at the right edge, also when all weeks fit.
    _strip->set_halign(Gtk::ALIGN_END);
    _strip->set_margin_start(12);
    _strip->set_margin_end(12);
    _scrolled.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    _scrolled.set_overlay_scrolling(true);
    // A drawing area cannot scroll by itself, so GTK wraps it in a viewport here; that viewport is
    // what get_child() returns below.
    _scrolled.add(*_strip);
    // The strip places its own focused cell in view (showCell): the viewport
    // scrolling to the whole strip's start on focus would reach the oldest
    // end and load older months nobody asked for.
    if (auto* viewport = _scrolled.get_child()) {
        gtk_container_set_focus_hadjustment(GTK_CONTAINER(viewport->gobj()), nullptr);
    }
    gtk_container_set_focus_hadjustment(GTK_CONTAINER(_scrolled.gobj()), nullptr);
    add(_scrolled);
    auto h = _scrolled.get_hadjustment();
    // Runs when the range or page size changes, for example after the strip has grown or the
    // window was resized. _settingValue stops onScrolled() from taking the correction for a user's
    // scroll. If 13 weeks come in, upper grows by 13 * 26 = 338, and a value of 10 becomes 348,
    // which shows the same days as before.
    h->signal_changed().connect([this] {
        auto adj = _scrolled.get_hadjustment();
        const double upper = adj->get_upper();
        _settingValue = true;
        if (_stickToRight) {
            adj->set_value(upper - adj->get_page_size());
        } else if (upper != _lastUpper && _pendingShift != 0) {
            // Older weeks came in on the left: keep the same days in view.
            adj->set_value(adj->get_value() + (upper - _lastUpper));
            _pendingShift = 0;
        }
        _settingValue = false;
        _lastUpper = upper;
    });
    h->signal_value_changed().connect(sigc::mem_fun(*this, &PlayHeatmap::onScrolled));
    // The edge fades depend on the scroll position, so the whole panel is redrawn and not just the
    // strip.
    h->signal_value_changed().connect([this] { queue_draw(); });
    // Colours are looked up at each draw, so a new theme needs a repaint only. Month labels are
    // stored in the picture as text, so a new language needs a rebuild.
    _subscriptions += _theme.signalChanged().connect([this](const auto&) { _strip->queue_draw(); });
    _subscriptions += _messages.signalChanged().connect([this](const auto&) { rebuild(); });
    rebuild();
    _scrolled.show_all();
}

void PlayHeatmap::setDays(std::vector<DailyUsage> days) {
    _days = std::move(days);
    rebuild();
}

// Reads the clock anew each time, so a rebuild after midnight moves the picture to the new day.
// The focused pair stays on the same day when weeks are added, because columns are counted from
// the right.
void PlayHeatmap::rebuild() {
    const auto focused = _picture.focused;
    _picture = HeatmapPicture::of(_days, localCivilDay(_now()), _months,
                                  _messages.current().localeName());
    _picture.focused = focused;
    _strip->set_size_request(static_cast<int>(HeatmapGeometry::width(_picture.weeks)),
                             static_cast<int>(HeatmapGeometry::height()));
    _strip->queue_draw();
}

void PlayHeatmap::onScrolled() {
    if (_settingValue) return;
    auto h = _scrolled.get_hadjustment();
    // One pixel of tolerance absorbs fractional positions: with an upper of 910 and a page of 400,
    // any value from 509 on counts as the right end.
    _stickToRight = h->get_value() >= h->get_upper() - h->get_page_size() - 1;
    const bool canScroll = h->get_upper() > h->get_page_size();
    const int next = heatmapMonthsAfterScroll(_months, canScroll, h->get_value() - h->get_lower());
    if (next != _months) {
        _months = next;
        _pendingShift = 1;
        // Left set, the changed handler would jump to the current week instead of keeping the days
        // in view.
        _stickToRight = false;
        rebuild();
    }
}

void PlayHeatmap::growTowardsThePast() {
    if (_months >= HeatmapGrowth::kGrowBelow) return;
    _months += HeatmapGrowth::kStep;
    _pendingShift = 1;
    _stickToRight = false;
    rebuild();
}

// A day without an entry counts as 0 minutes and reads as empty. A future day would read as empty
// too, so callers inside the strip rule those out first.
std::string PlayHeatmap::cellText(int column, int row) const {
    const std::string key = dayKeyOf(heatmapCellDay(_picture.weekEnd, column, row));
    const auto found = _picture.minutesByDay.find(key);
    const int minutes = found == _picture.minutesByDay.end() ? 0 : found->second;
    const auto& l10n = _messages.current();
    return minutes < 1 ? l10n.stats_heatmapDayEmpty(key) : l10n.stats_heatmapDayPlayed(key, minutes);
}

// Until a theme is present the default colours of HeatmapPalette remain in use.
HeatmapPalette PlayHeatmap::palette() const {
    HeatmapPalette p;
    if (const auto& theme = _theme.get()) {
        p.primary = (*theme)[color::ColorRole::primary];
        p.onSurface = (*theme)[color::ColorRole::onSurface];
        p.highContrast = theme->highContrast;
    }
    return p;
}

bool PlayHeatmap::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The strip fades out towards an edge beyond which more weeks lie: drawn
    // into a group, then painted through a mask clear at that edge and opaque
    // from 4% (96%) of the width on. An edge with nothing beyond stays sharp,
    // so the current week is never dimmed.
    const double w = std::max(1, get_allocated_width());
    auto style = get_style_context();
    // Painted outside the group, so the fade affects the strip and leaves the panel itself solid.
    style->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
    auto h = _scrolled.get_hadjustment();
    const bool moreLeft = h->get_value() > h->get_lower() + 1;
    const bool moreRight = h->get_value() + h->get_page_size() < h->get_upper() - 1;
    cr->push_group();
    // The child is drawn here and the base handler is not called; calling it would paint the strip
    // a second time without the fade.
    propagate_draw(_scrolled, cr);
    cr->pop_group_to_source();
    auto mask = Cairo::LinearGradient::create(0, 0, w, 0);
    mask->add_color_stop_rgba(0, 0, 0, 0, moreLeft ? 0 : 1);
    mask->add_color_stop_rgba(0.04, 0, 0, 0, 1);
    mask->add_color_stop_rgba(0.96, 0, 0, 0, 1);
    mask->add_color_stop_rgba(1, 0, 0, 0, moreRight ? 0 : 1);
    cr->mask(mask);
    return true;
}

}  // namespace bramet

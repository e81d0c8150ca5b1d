#pragma once

// PlayHeatmap: the statistics screen's day squares in a rounded panel that
// scrolls sideways, starting at the current week on the right with five
// months, and growing by three months each time the oldest end comes into
// reach (up to 62). An edge with more weeks beyond it fades out. Hovering a
// day, or moving a focused day with the arrow keys, tells the day and the
// minutes played; Page Up loads older months. Main thread only.

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <functional>
#include <vector>

#include "core/providers/subscriptions.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/stats/presentation/play_heatmap_paint.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class PlayHeatmap : public Gtk::EventBox {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    PlayHeatmap(ThemeDataHolder& theme, AppMessages& messages, Now now);

    // A new list redraws with new minutes and thresholds; the months shown stay.
    void setDays(std::vector<DailyUsage> days);

    int monthsShown() const { return _months; }
    const HeatmapPicture& picture() const { return _picture; }
    Gtk::ScrolledWindow& scroller() { return _scrolled; }
    // The text of a cell, as its tooltip and accessible label read.
    std::string cellText(int column, int row) const;
    // Adds three months when fewer than 60 are shown (Page Up, the oldest end in reach).
    void growTowardsThePast();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    class Strip;
    void rebuild();
    void onScrolled();
    HeatmapPalette palette() const;

    ThemeDataHolder& _theme;
    AppMessages& _messages;
    Now _now;
    std::vector<DailyUsage> _days;
    int _months = HeatmapGrowth::kFirstMonths;
    HeatmapPicture _picture;
    Gtk::ScrolledWindow _scrolled;
    Strip* _strip = nullptr;
    bool _stickToRight = true;
    bool _settingValue = false;
    double _pendingShift = 0;
    double _lastUpper = 0;
    Subscriptions _subscriptions;
};

}  // namespace bramet

#pragma once

// VersionTabs: the row of a song's version tabs in the editor, with a bar
// under the selected tab that is placed at once on first display and slides
// (250 ms, ease-out cubic) to each later selection, the selected tab scrolled
// into view centred, the row's last 24 px faded out, and the "New version"
// control after it (a text button with one version, an icon button from
// two). Tabs are buttons in Tab order; the selected one ignores presses.
// Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "core/presentation/widgets/paint_layer.hpp"
#include "core/layout/animator.hpp"
#include "features/viewer/presentation/versions/tab_indicator.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

// The CSS of the version tabs and menu, once per screen.
void installVersionCss(Gtk::Widget& widget);

// A horizontal scroller whose last 24 px fade out.
class FadedScroller : public Gtk::ScrolledWindow {
protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// The fade's middle stop: 1 - 24 / width, within 0..1 (1 for no width).
double fadeStop(double visibleWidth);

struct VersionTabItem {
    VersionIcon icon;
    std::string label;
    std::string uuid;
    bool operator==(const VersionTabItem&) const = default;
};

class VersionTabs : public Gtk::Box {
public:
    struct Actions {
        std::function<void(const std::string&)> onSelect;
        std::function<void()> onAdd;
    };

    VersionTabs(const AppLocalizations& l10n, Actions actions);
    ~VersionTabs() override;

    void update(std::vector<VersionTabItem> versions, std::optional<std::string> selected);
    void relabel(const AppLocalizations& l10n);

    Gtk::Button* tab(const std::string& uuid);
    Gtk::Widget& indicator() { return _indicator; }
    Gtk::Button& addControl() { return _add; }
    const TabIndicatorMotion& motion() const { return _motion; }
    Gtk::ScrolledWindow& scroller() { return _scroller; }

private:
    void rebuild();
    void measureAfterFrame();
    void measure();
    void placeIndicator();
    void scrollSelectedIntoView();
    void updateAddControl();

    Actions _actions;
    std::string _newVersionText;
    std::vector<VersionTabItem> _versions;
    std::optional<std::string> _selected;
    std::map<std::string, Gtk::Button*> _tabs;
    TabIndicatorMotion _motion;
    Animator _slide;
    Animator _scroll;
    FadedScroller _scroller;
    Gtk::Overlay _strip;
    Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL};
    PaintLayer _indicator;  // paints over the tabs without taking their clicks
    Gtk::Button _add;
    guint _measureTick = 0;
    bool _scrollPending = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

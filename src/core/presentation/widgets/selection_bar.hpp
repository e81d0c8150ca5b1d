#pragma once

// Multi-selection pieces. Main thread only.
//
// SelectionAppBar: the bar that stands in for a screen's own while rows are
// selected: close, "N selected", an optional select-all toggle, and the
// caller's action buttons at the other end. It keeps no selection: update()
// it from the caller's state.

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/app_icon.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Label;
class DrawingArea;
}  // namespace Gtk

namespace bramet {

class SelectionAppBar : public Gtk::Box {
public:
    struct Parts {
        std::function<void()> onCancel;
        std::vector<Gtk::Widget*> actions;  // managed
        std::function<void()> onToggleAll;  // none: no select-all toggle
    };

    SelectionAppBar(const AppLocalizations& l10n, Parts parts);
    void update(int count, bool allSelected);
    std::string countText() const;
    // The symbol the select-all toggle shows ("select_all" or "deselect"); empty without one.
    std::string toggleIcon() const { return _toggleIcon ? _toggleIcon->icon() : std::string(); }

private:
    const AppLocalizations& _l10n;
    Gtk::Label* _count = nullptr;
    Gtk::Button* _toggle = nullptr;
    AppIcon* _toggleIcon = nullptr;
};

// The round tick of a selected row (with its order number when
// `showNumber`), of `radius` centred at (cx, cy), coloured from
// `styleSource`'s theme: for rows painted on a canvas (the picker's list).
void paintSelectionDisc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& styleSource, double cx, double cy,
                        double radius, std::optional<std::size_t> position, bool showNumber);

}  // namespace bramet

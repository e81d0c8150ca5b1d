#pragma once

// The standard parts a scrub menu is made of. Main thread only.
//
// ScrubMenuCard: the card of rows an anchor's menu builder returns: rows of
// one fixed height in a list that scrolls with the anchor's adjustment (at
// most 0.55 x the screen height), the hovered row highlighted (else the
// current one), and an optional action pill under the rows.
// ScrubMenuButton: the button an anchor usually wraps: a one-line label cut
// with an ellipsis and a small down arrow.

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/providers/observable.hpp"
#include "core/providers/subscriptions.hpp"

namespace Gtk {
class Adjustment;
class ScrolledWindow;
}  // namespace Gtk

namespace bramet {

// The pill under the rows: an icon, a label and what a tap does.
struct ScrubMenuAction {
    std::string icon;
    std::string label;
    std::function<void()> onTap;
};

using HoveredRow = Observable<std::optional<int>>;

class ScrubMenuCard : public Gtk::Box {
public:
    // Builds the content of one row; `highlighted` says whether the row
    // shows as the hovered (or, with nothing hovered, the current) one.
    using RowBuilder = std::function<Gtk::Widget&(int index, bool highlighted)>;

    struct Inputs {
        int itemCount = 0;
        int currentIndex = 0;
        double rowHeight = 52;
        // The screen's height: the list is at most 0.55 of it.
        double screenHeight = 0;
        std::optional<ScrubMenuAction> action;
        RowBuilder rowBuilder;
    };

    ScrubMenuCard(Inputs inputs, HoveredRow& hovered, Glib::RefPtr<Gtk::Adjustment> scroll);

    // Whether row `index` shows highlighted now (tests and screen readers).
    bool isHighlighted(int index) const;

private:
    struct Row;
    void showHovered(const std::optional<int>& hovered);
    void fillRow(int index, bool highlighted);

    Inputs _inputs;
    std::vector<Row*> _rows;
    std::optional<int> _highlighted;
    Subscriptions _subscriptions;
};

class ScrubMenuButton : public Gtk::Button {
public:
    enum class Weight { normal, bold };
    // `maxLabelWidth` <= 0: the label takes what it needs.
    ScrubMenuButton(const std::string& label, std::function<void()> onPressed, Weight weight = Weight::normal,
                    double maxLabelWidth = 0);
    void setLabel(const std::string& label);

private:
    class Label;
    Label* _label;
};

}  // namespace bramet

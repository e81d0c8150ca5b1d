#pragma once

// The letter rail's behaviour without its drawing: which label a pointer
// position picks, what is current during a gesture, and when the owner is
// told. Plain C++; main thread.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace bramet {

class AlphabetRail {
public:
    static constexpr double kCellWidth = 32;
    static constexpr double kCellHeight = 20;

    struct Actions {
        std::function<void(const std::string&)> letterSelected;
        std::function<void()> dragStart;
        std::function<void()> dragEnd;
        // A selection click; the desktop has no haptics, so this only counts.
        std::function<void()> haptic;
    };

    AlphabetRail(std::vector<std::string> letters, Actions actions);

    // New inputs keep the current index.
    void setLetters(std::vector<std::string> letters);
    // An empty set makes every label active.
    void setActiveLetters(std::set<std::string> active);

    const std::vector<std::string>& letters() const { return _letters; }
    bool isActive(std::size_t index) const;
    int currentIndex() const { return _current; }

    // y in the column's unscaled coordinates.
    void pressAt(double y);   // tap down, drag start
    void moveTo(double y);    // drag update
    void release();           // tap up, drag end, drag cancel
    // The accessibility action of one cell: selects without changing the
    // current index and without drag actions.
    void activate(std::size_t index);

    // Natural height of the column, and the scale that fits it into `height`
    // (never above 1).
    double naturalHeight() const { return kCellHeight * static_cast<double>(_letters.size()); }
    double fitScale(double height) const;

    // Accessibility texts of a cell, in the app's language.
    std::string cellLabel(std::size_t index, std::string_view localeName) const;
    std::string cellHint(std::size_t index, std::string_view localeName) const;

private:
    void positionToLabel(double y);

    std::vector<std::string> _letters;
    std::set<std::string> _active;
    Actions _actions;
    int _current = -1;
};

// "#", "A" … "Z" ascending; "Z" … "A", "#" descending.
std::vector<std::string> railLabels(bool ascending);

}  // namespace bramet

/*
 * Turns a vertical position on a rail of letters into the choice of a letter, and words the label
 * and hint of each cell. pressAt, moveTo and release follow one drag, in which a letter is
 * reported only when it differs from the last one reported. activate chooses a cell by index and
 * leaves the drag state alone. Both ways skip inactive letters, and an empty active set makes
 * every letter active.
 */
#include "features/library/presentation/alphabet_rail.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

// Gives 27 labels: "#", then A to Z, or Z to A and then "#" when descending.
std::vector<std::string> railLabels(bool ascending) {
    std::vector<std::string> out{"#"};
    for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
    if (!ascending) std::reverse(out.begin(), out.end());
    return out;
}

AlphabetRail::AlphabetRail(std::vector<std::string> letters, Actions actions)
    : _letters(std::move(letters)), _actions(std::move(actions)) {}

void AlphabetRail::setLetters(std::vector<std::string> letters) { _letters = std::move(letters); }

void AlphabetRail::setActiveLetters(std::set<std::string> active) { _active = std::move(active); }

bool AlphabetRail::isActive(std::size_t index) const {
    return index < _letters.size() && (_active.empty() || _active.count(_letters[index]) > 0);
}

// The scale only shrinks: with a natural height of 540, a height of 270 gives 0.5 and 600 gives
// 1.0. A natural height of zero also gives 1.0, which avoids the division.
double AlphabetRail::fitScale(double height) const {
    const double natural = naturalHeight();
    if (natural <= 0 || height >= natural) return 1.0;
    return std::max(0.0, height / natural);
}

void AlphabetRail::positionToLabel(double y) {
    if (_letters.empty()) return;
    const long last = static_cast<long>(_letters.size()) - 1;
    // Positions beyond the ends count as the first or last cell; 2.5 cell heights gives index 2,
    // which is "B" in the ascending rail. No scale is applied here, so `y` must be in unscaled
    // cells.
    const long index = std::clamp(static_cast<long>(std::floor(y / kCellHeight)), 0L, last);
    // An inactive letter leaves `_current` as it was: dragging from C over an inactive D and back
    // to C reports C once.
    if (!isActive(static_cast<std::size_t>(index))) return;
    if (index == _current) return;
    _current = static_cast<int>(index);
    if (_actions.letterSelected) _actions.letterSelected(_letters[static_cast<std::size_t>(index)]);
    if (_actions.haptic) _actions.haptic();
}

// The drag starts before any letter is reported, even when the press lands on an inactive one.
void AlphabetRail::pressAt(double y) {
    if (_actions.dragStart) _actions.dragStart();
    positionToLabel(y);
}

void AlphabetRail::moveTo(double y) { positionToLabel(y); }

void AlphabetRail::release() {
    // -1 matches no cell, so the next press can report the same letter again.
    _current = -1;
    if (_actions.dragEnd) _actions.dragEnd();
}

void AlphabetRail::activate(std::size_t index) {
    if (!isActive(index)) return;
    if (_actions.letterSelected) _actions.letterSelected(_letters[index]);
    if (_actions.haptic) _actions.haptic();
}

// An index out of range throws here, while isActive just answers false. Locales other than "it"
// and "es" get English.
std::string AlphabetRail::cellLabel(std::size_t index, std::string_view localeName) const {
    const std::string& label = _letters.at(index);
    if (label == "#") {
        if (localeName == "it") return "Caratteri speciali";
        if (localeName == "es") return "Caracteres especiales";
        return "Special characters";
    }
    if (localeName == "it") return "Lettera " + label;
    if (localeName == "es") return "Letra " + label;
    return "Letter " + label;
}

// The hint depends on the active set, so one kept from before setActiveLetters may be out of date.
std::string AlphabetRail::cellHint(std::size_t index, std::string_view localeName) const {
    const std::string& label = _letters.at(index);
    if (isActive(index)) {
        if (localeName == "it") return "Tocca due volte per saltare alla sezione " + label;
        if (localeName == "es") return "Toca dos veces para saltar a la sección " + label;
        return "Double-tap to jump to section " + label;
    }
    if (localeName == "it") return "Nessun brano per la lettera " + label;
    if (localeName == "es") return "Ninguna canción con la letra " + label;
    return "No songs for the letter " + label;
}

}  // namespace bramet

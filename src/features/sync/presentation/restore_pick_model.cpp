/*
 * Holds which songs of a restore point are listed and which are ticked, and words the picker's
 * rows and button. The songs stay in one shared, unchanged list; _visible holds indexes into it
 * and _ticked holds uuids. The filter rebuilds _visible but leaves _ticked alone, so a tick on a
 * hidden song comes back with its row. What is taken is the overlap of the two.
 */
#include "features/sync/presentation/restore_pick_model.hpp"

#include <algorithm>

namespace bramet {

namespace {

const char* restorePickText(std::string_view language, const char* en, const char* es, const char* it) {
    if (language == "es") return es;
    if (language == "it") return it;
    return en;
}

}  // namespace

RestorePickModel::RestorePickModel(Choices choices) : _choices(std::move(choices)) {
    // A null list becomes an empty one, so the other methods can dereference _choices without a
    // check.
    if (!_choices) _choices = std::make_shared<const std::vector<RestoreSongChoice>>();
    setOnlyDifferent(true);
}

void RestorePickModel::setOnlyDifferent(bool on) {
    _onlyDifferent = on;
    _visible.clear();
    _visible.reserve(_choices->size());
    for (std::size_t i = 0; i < _choices->size(); ++i) {
        const auto& choice = (*_choices)[i];
        // A song missing now always counts as different.
        if (!on || choice.differs || choice.missingNow) _visible.push_back(i);
    }
}

void RestorePickModel::toggle(const std::string& uuid) {
    // erase() returns how many it removed: 1 means the tick was there and is now gone, 0 means it
    // has to be added.
    if (!_ticked.erase(uuid)) _ticked.insert(uuid);
}

// Walks the visible rows rather than the ticks, so the result follows the list's order and leaves
// out hidden songs.
std::vector<std::string> RestorePickModel::taken() const {
    std::vector<std::string> out;
    if (_ticked.empty()) return out;
    for (std::size_t index : _visible) {
        const auto& uuid = (*_choices)[index].uuid;
        if (_ticked.contains(uuid)) out.push_back(uuid);
    }
    return out;
}

std::size_t RestorePickModel::takenCount() const {
    // With everything visible the ticks are the count; else the switch
    // hides ticked songs from it too.
    if (!_onlyDifferent || _ticked.empty()) return _ticked.size();
    // With three songs ticked and one of them hidden by the filter, this gives 2, the same number
    // taken() returns.
    std::size_t count = 0;
    for (std::size_t index : _visible) {
        if (_ticked.contains((*_choices)[index].uuid)) ++count;
    }
    return count;
}

// The result is a position among the visible rows, not in the full list: with songs 0 and 3
// visible, song 3 is in row 1. A hidden or unknown uuid gives none.
std::optional<std::size_t> RestorePickModel::rowOf(const std::string& uuid) const {
    for (std::size_t row = 0; row < _visible.size(); ++row) {
        if ((*_choices)[_visible[row]].uuid == uuid) return row;
    }
    return std::nullopt;
}

std::string restorePickSubtitle(std::string_view language, const RestoreSongChoice& choice, bool onlyDifferent) {
    std::vector<std::string> parts;
    if (choice.artist && !choice.artist->empty()) parts.push_back(*choice.artist);
    if (choice.missingNow) {
        parts.emplace_back(restorePickText(language, "Not in the library any more", "Ya no está en la biblioteca",
                                           "Non c'è più adesso"));
    } else if (choice.differs && !onlyDifferent) {
        parts.emplace_back(restorePickText(language, "Different from now", "Distinta de ahora", "Diversa da adesso"));
    }
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

// Zero gives a prompt instead of a count, and 1 has its own singular text; 4 in English gives
// "Take 4 songs".
std::string restorePickTakeLabel(std::string_view language, std::size_t taken) {
    if (taken == 0) return restorePickText(language, "Choose at least one song", "Elige al menos una canción",
                                           "Scegli almeno un brano");
    if (taken == 1) return restorePickText(language, "Take 1 song", "Coger 1 canción", "Prendi 1 brano");
    const std::string n = std::to_string(taken);
    if (language == "es") return "Coger " + n + " canciones";
    if (language == "it") return "Prendi " + n + " brani";
    return "Take " + n + " songs";
}

}  // namespace bramet

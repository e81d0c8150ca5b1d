#include "features/songs/domain/utils/chords/note_names.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"

namespace bramet {

namespace {

struct NoteNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct Table {
    std::unordered_map<std::string, NoteName, NoteNameHash, std::equal_to<>> byName;
    std::vector<std::string_view> sorted;

    Table() {
        // Earlier entries win: a lone "b" is B natural from the sharp list,
        // never B-flat.
        auto add = [this](std::string_view written, NoteName entry) {
            byName.emplace(text::asciiLower(written), entry);
        };
        for (const ChordNotationSystem* system : {&ChordNotationSystem::angloSaxon, &ChordNotationSystem::latin}) {
            for (int i = 0; i < 12; ++i) add(system->sharpNotes[i], {false, system->notation, i});
            for (int i = 0; i < 12; ++i) {
                const std::string_view name = system->flatNotes[i];
                add(name, {name.size() > 1 && name.back() == 'b', system->notation, i});
            }
        }
        add("Cb", {true, ChordNotation::angloSaxon, 11});
        add("Fb", {true, ChordNotation::angloSaxon, 4});
        add("E#", {false, ChordNotation::angloSaxon, 5});
        add("B#", {false, ChordNotation::angloSaxon, 0});

        for (const auto& [name, entry] : byName) sorted.emplace_back(name);
        // Names of equal length never both begin one text; sorting them too
        // keeps the order stable from run to run.
        std::sort(sorted.begin(), sorted.end(), [](std::string_view a, std::string_view b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

std::optional<NoteName> NoteNames::lookup(std::string_view lowerName) {
    const auto& map = table().byName;
    const auto it = map.find(lowerName);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

std::optional<NoteName> NoteNames::lookupAnyCase(std::string_view name) {
    // Every note name is a few letters: one that long is lowered in place.
    char lower[16];
    if (name.size() > sizeof lower) return lookup(text::asciiLower(name));
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lookup(std::string_view(lower, name.size()));
}

const std::vector<std::string_view>& NoteNames::sortedNames() {
    return table().sorted;
}

}  // namespace bramet

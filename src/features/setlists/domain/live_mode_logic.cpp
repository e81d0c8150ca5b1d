/*
 * Answers the questions live mode asks about a setlist's entries, from the entries alone and
 * without keeping any state. Positions are int indexes into the entry list, while titles, keys and
 * the written capo come from the version joined to an entry. Where an entry has nothing to show,
 * the result is none and not an empty text.
 */
#include "features/setlists/domain/live_mode_logic.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

int clampLiveIndex(int index, int count) {
    // std::clamp needs its lower bound not above the upper one, so an empty list has to leave
    // first.
    if (count <= 0) return 0;
    return std::clamp(index, 0, count - 1);
}

std::optional<std::string> nextSongTitle(const std::vector<SetlistItem>& items, int index) {
    // The index is raised to 0 before the cast, as a negative int would turn into a huge unsigned
    // value. Index -1 thus starts the search at the first entry.
    for (std::size_t i = static_cast<std::size_t>(std::max(index + 1, 0)); i < items.size(); ++i) {
        if (items[i].score) return items[i].score->title();
    }
    return std::nullopt;
}

std::map<std::string, int> indexByScoreUuid(const std::vector<SetlistItem>& items) {
    std::map<std::string, int> index;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& uuid = items[i].scoreUuid;
        // Assigning through [] lets a later entry overwrite an earlier one. The empty uuid is
        // skipped, or all songs without their version would share one key.
        if (uuid && !uuid->empty()) index[*uuid] = static_cast<int>(i);
    }
    return index;
}

std::optional<std::string> liveKeyShown(const SetlistItem& item) {
    if (!item.score) return std::nullopt;
    const auto& key = item.score->musicalKey();
    if (!key) return std::nullopt;
    const std::string stored = text::trim(*key);
    if (stored.empty()) return std::nullopt;
    const int shift = item.transposition.value_or(0);
    if (shift == 0) return stored;
    // The spelling follows the key arrived at: Eb, not D#, three above C.
    const auto accidentals = ChordTransposer::forKey(PreferredAccidentals::automatic, stored, shift);
    return ChordTransposer::transposeChord(stored, shift, ChordNotation::angloSaxon, accidentals);
}

std::optional<int> liveCapoShown(const SetlistItem& item, std::optional<int> savedCapo) {
    std::optional<int> capo = item.capo;
    // Only a missing capo falls through to the next source. An entry capo of 0 counts as set: with
    // a saved capo of 3 the result is none, not 3.
    if (!capo) capo = savedCapo;
    if (!capo && item.score) {
        if (const auto* chordPro = chordProTextOf(item.score->content())) capo = ChordProParser::extractCapo(*chordPro);
    }
    if (!capo || *capo <= 0) return std::nullopt;
    return capo;
}

std::optional<std::string> pauseLabelOf(const SetlistItem& item) {
    if (!item.label) return std::nullopt;
    std::string label = text::trim(*item.label);
    if (label.empty()) return std::nullopt;
    return label;
}

}  // namespace bramet

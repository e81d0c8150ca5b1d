/*
 * Looks a chord's shown name up in a store and works it out on a miss. The key holds the chord
 * together with the settings passed to the naming calls, so a change of settings leads to new
 * entries and old ones need no clearing.
 */
#include "features/viewer/presentation/layout/chord_names.hpp"

#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/nashville_numbers.hpp"

namespace bramet {

std::size_t ChordNameCache::KeyHash::operator()(const Key& k) const {
    return HashBuilder()
        .add(k.chord)
        .add(k.transpose)
        .add(k.accidentals)
        .add(k.notation)
        .add(k.degreeKey)
        .add(k.minor)
        .add(k.degrees)
        .value();
}

std::string ChordNameCache::displayName(std::string_view chord, const ViewerSettings& s) {
    Key key{std::string(chord), s.transposeOffset, s.preferredAccidentals, s.chordNotation, s.nashvilleKey,
            s.nashvilleMinor, s.degrees};
    if (auto it = _names.find(key); it != _names.end()) return it->second;
    // Emptied whole rather than evicted one by one: cheap, and a long song
    // refills it in one pass.
    if (_names.size() > limit) _names.clear();
    std::optional<std::string> name;
    if (s.nashvilleKey) {
        // May give no name; the chord is then transposed and spelled as if no key were set.
        name = NashvilleNumbers::of(chord, *s.nashvilleKey, s.nashvilleMinor, s.degrees == ChordNotation::roman);
    }
    if (!name) {
        name = ChordTransposer::transposeChord(chord, s.transposeOffset, s.chordNotation, s.preferredAccidentals);
    }
    // The size is tested before adding, so the store can hold one entry more than the limit.
    return _names.emplace(std::move(key), *name).first->second;
}

}  // namespace bramet

/*
 * Produces changed editor states and recent-chord lists as new values, leaving the inputs
 * untouched.
 */
#include "features/editor/domain/editor_state.hpp"

#include <algorithm>

namespace bramet {

EditorState EditorState::copyWith(const EditorStateChanges& changes) const {
    // An empty optional keeps the field, while one that holds an empty list clears the recent
    // chords.
    return EditorState{
        .mode = changes.mode.value_or(mode),
        .isDirty = changes.isDirty.value_or(isDirty),
        .recentChords = changes.recentChords.value_or(recentChords),
    };
}

std::vector<MusicalChord> EditorState::withRecentChord(const std::vector<MusicalChord>& recent,
                                                       const MusicalChord& chord) {
    std::vector<MusicalChord> next;
    next.reserve(recent.size() + 1);
    next.push_back(chord);
    // Skipping the equal chord prevents duplicates: G added to C, G, D gives G, C, D.
    std::copy_if(recent.begin(), recent.end(), std::back_inserter(next),
                 [&](const MusicalChord& c) { return !(c == chord); });
    if (next.size() > maxRecentChords) next.resize(maxRecentChords);
    return next;
}

}  // namespace bramet

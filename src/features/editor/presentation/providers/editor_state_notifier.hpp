#pragma once

// Holds the editor's app-wide EditorState: the edit mode and the recent
// chords carry over from one editor to the next; the dirty flag is cleared
// by each editor as it opens. Publishes only real changes, so typing does
// not rebuild every watcher on each key. Main thread only.

#include "core/providers/observable.hpp"
#include "features/editor/domain/editor_state.hpp"

namespace bramet {

class EditorStateNotifier {
public:
    Observable<EditorState>& state() { return _state; }
    const EditorState& value() const { return _state.get(); }

    void markDirty() {
        if (!_state.get().isDirty) _state.set(_state.get().copyWith({.isDirty = true}));
    }
    void clearDirty() {
        if (_state.get().isDirty) _state.set(_state.get().copyWith({.isDirty = false}));
    }
    void toggleMode() { _state.set(_state.get().copyWith({.mode = otherMode(_state.get().mode)})); }
    void addRecentChord(const MusicalChord& chord) {
        _state.set(_state.get().copyWith({.recentChords = EditorState::withRecentChord(_state.get().recentChords, chord)}));
    }

private:
    Observable<EditorState> _state;
};

// The active version's text as the field shows it, for the chord palette.
// Main thread only.
class EditorControllerNotifier {
public:
    Observable<std::string>& text() { return _text; }
    void set(std::string text) { _text.set(std::move(text)); }

private:
    Observable<std::string> _text;
};

}  // namespace bramet

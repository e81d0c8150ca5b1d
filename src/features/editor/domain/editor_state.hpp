#pragma once

// The editor's app-wide state: the edit mode every session shows, whether
// the open editor has unsaved changes, and the chords recently inserted from
// the toolbar. Immutable value; any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/utils/enum_names.hpp"
#include "features/songs/domain/models/musical_chord.hpp"

namespace bramet {

// ChordPro keeps chords inline; visual puts them on bracketed lines above the lyrics.
enum class EditMode { chordPro, visual };

template <>
struct EnumNames<EditMode> {
    static constexpr std::string_view typeName = "EditMode";
    static constexpr std::array<std::string_view, 2> names{"chordPro", "visual"};
};

inline EditMode otherMode(EditMode mode) {
    return mode == EditMode::chordPro ? EditMode::visual : EditMode::chordPro;
}

struct EditorStateChanges {
    std::optional<EditMode> mode;
    std::optional<bool> isDirty;
    std::optional<std::vector<MusicalChord>> recentChords;
};

struct EditorState {
    static constexpr std::size_t maxRecentChords = 20;

    EditMode mode = EditMode::chordPro;
    bool isDirty = false;
    // Newest first, no two equal.
    std::vector<MusicalChord> recentChords;

    bool operator==(const EditorState&) const = default;

    EditorState copyWith(const EditorStateChanges& changes) const;

    // The list with `chord` moved (or added) to the front, capped at 20.
    static std::vector<MusicalChord> withRecentChord(const std::vector<MusicalChord>& recent,
                                                     const MusicalChord& chord);
};

}  // namespace bramet

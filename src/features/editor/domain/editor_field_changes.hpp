#pragma once

// What the editor does with header directives found in a pasted or typed
// text: each value moves into its field, with a note of what changed and
// whether a field that already held something was overwritten; the capo is
// kept for the next save; new listening links are appended. Also the
// numbering of "{c: Verse}" headings. Offsets count UTF-16 code units.
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/score_enums.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

namespace bramet {

// The field texts as the editor holds them (key in the user's notation).
struct EditorFieldTexts {
    std::string title;
    std::string artist;
    std::string key;
    std::string bpm;
    std::string duration;
    std::string timeSignature;

    bool operator==(const EditorFieldTexts&) const = default;
};

enum class EditorField { title, artist, key, tempo, duration, timeSignature, capo };

struct EditorFieldChange {
    EditorField field;
    std::string value;

    bool operator==(const EditorFieldChange&) const = default;
};

struct AppliedEditorFields {
    EditorFieldTexts texts;
    std::optional<int> pendingCapo;
    std::vector<ScoreMediaLink> links;
    std::vector<EditorFieldChange> changes;  // in field order, capo last
    bool overwritten = false;                 // a non-empty field got another value
    bool versionChanged = false;              // a version field or the capo changed
    bool songChanged = false;                 // title, artist or links changed
};

AppliedEditorFields applyMetadataFields(const EditorFieldTexts& current, std::optional<int> pendingCapo,
                                        const std::vector<ScoreMediaLink>& links,
                                        const ChordProMetadataResult& found, ChordNotation notation,
                                        PreferredAccidentals accidentals);

// The directives of `found` (the text as a save sees it) that the save moves
// into their fields. A directive that was already in the text when the
// editor opened it (`opened`, same value) gives way to a field the user
// changed since then (`current` differs from `atOpen`); a directive typed
// or pasted in this session, or a stored one whose field nobody touched,
// still moves. The body is kept as found: a stored line that gave way is
// dropped all the same, since its field now holds the user's value.
ChordProMetadataResult directivesToAbsorb(const ChordProMetadataResult& found, const ChordProMetadataResult& opened,
                                          const EditorFieldTexts& current, const EditorFieldTexts& atOpen);

struct RenumberedVerses {
    std::u16string text;
    int caret = 0;
};

// Every "{c: Verse}" / "{c: Verse n}" heading (case-sensitive) numbered
// 1, 2, 3 ... in order; none when they already read so. The caret follows
// the text before it; a caret inside or at the end of a rewritten heading
// goes right after it.
std::optional<RenumberedVerses> renumberVerses(std::u16string_view text, int caret);

}  // namespace bramet

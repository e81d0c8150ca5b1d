#pragma once

// The input filters of the editor's text field. Each takes the field's value
// before an edit and the value produced so far and returns the value to
// keep: line endings become line feeds, pasted header directives move into
// the version's fields, and a pasted chords-over-lyrics sheet becomes the
// editor's form. The filters keep no state; callbacks hand the unconverted
// value to the screen so that it can offer Undo. Pure; any thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "features/editor/domain/text_edit_value.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

namespace bramet {

// What an edit inserted, and the whole lines around it in the new text.
struct PastedRegion {
    std::u16string text;
    int start = 0;  // start of the line where the insertion begins
    int end = 0;    // first line feed at or after the insertion's end, else the length

    bool operator==(const PastedRegion&) const = default;

    // None unless the new text is longer than the old one.
    static std::optional<PastedRegion> between(const TextEditValue& oldValue, const TextEditValue& newValue);

    // The region's lines replaced; the caret keeps its distance from the text's end.
    TextEditValue replaceIn(const TextEditValue& newValue, std::u16string_view replacement) const;
};

struct LineEndingsFormatter {
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;
};

struct DirectivePasteFormatter {
    std::function<void(const ChordProMetadataResult&, const TextEditValue&)> onDirectives;

    static std::optional<std::pair<ChordProMetadataResult, TextEditValue>> convertPaste(
        const TextEditValue& oldValue, const TextEditValue& newValue);
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;
};

struct ChordSheetPasteFormatter {
    bool visual = false;
    std::function<void(const TextEditValue&)> onConverted;

    static std::optional<TextEditValue> convertPaste(const TextEditValue& oldValue, const TextEditValue& newValue,
                                                     bool visual);
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;
};

// The three filters in the field's order.
struct EditorInputFilters {
    LineEndingsFormatter lineEndings;
    DirectivePasteFormatter directives;
    ChordSheetPasteFormatter chordSheet;

    TextEditValue apply(const TextEditValue& oldValue, const TextEditValue& newValue) const;
};

}  // namespace bramet

#pragma once

// Turns ChordPro text (this app's dialect, including the lines LinkeSoft
// Songbook writes) into a ChordProDocument. Pure and stateless: never fails,
// gives the same document for the same text, safe on any thread.

#include <optional>
#include <string>
#include <string_view>

#include "features/songs/domain/models/chordpro_document.hpp"

namespace bramet {

// A chord sheet converted by web import: the ChordPro text and its capo.
struct ParsedChordProResult {
    std::string chordPro;
    std::optional<int> capo;  // none unless at least 1

    ParsedChordProResult(std::string chordPro, std::optional<int> capo = std::nullopt)
        : chordPro(std::move(chordPro)), capo(capo && *capo >= 1 ? capo : std::nullopt) {}

    bool operator==(const ParsedChordProResult&) const = default;
};

class ChordProParser {
public:
    static ChordProDocument parse(std::string_view text);

    // A line that begins with "#" is a comment of the file's author: kept in
    // the text, never shown or printed (outside tab blocks, taken as written).
    static bool isCommentLine(std::string_view line) { return !line.empty() && line.front() == '#'; }

    // The capo fret named by a "capo" directive, a capo comment or a line
    // starting with "Capo"; none when absent or too long for an int.
    static std::optional<int> extractCapo(std::string_view text);

    // "n/d" from a "time" or "meter" directive, digits as written.
    static std::optional<std::string> extractTimeSignature(std::string_view text);
};

namespace chordpro_detail {

// The general path of the parser, every line read on its UTF-16 form.
// parse() reads the usual lines straight from the bytes and hands only the
// others to this path; both give the same document for any text.
ChordProDocument parseEveryLineAsUtf16(std::string_view text);

}  // namespace chordpro_detail

}  // namespace bramet

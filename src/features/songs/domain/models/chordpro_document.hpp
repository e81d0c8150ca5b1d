#pragma once

// The in-memory form of a ChordPro text: lines of segments, directive lines
// and tab blocks. Immutable values (value equality, hash, text and map form),
// safe to share between threads.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace bramet {

// A stretch of a segment's text that ChordPro's text markup styles ("<b>",
// "<i>", "<span weight=\"bold\">" ...): byte offsets into the text (the
// tags are not in it) and the look the tags open there ask for together.
struct ChordProMark {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool monospace = false;
    int rise = 0;       // above 0 superscript, below 0 subscript
    int sizeSteps = 0;  // +1 per "big" (or a larger span), -1 per "small"

    // The same look, wherever it lies.
    bool sameLook(const ChordProMark& other) const;
    bool plain() const;
    bool operator==(const ChordProMark&) const = default;
};

// A chord or an annotation in brackets with the lyric text that follows it up
// to the next "[". At most one of `chord` and `annotation` is set; a segment
// with neither is plain text.
struct ChordProSegment {
    std::optional<std::string> chord;       // the bracket's inside as written
    std::optional<std::string> annotation;  // "[*...]" without the star, trimmed
    std::string text;
    // The styled stretches of `text`, in order and apart; none for plain text.
    std::vector<ChordProMark> marks = {};

    bool operator==(const ChordProSegment&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::ordered_json toMap() const;
    // Missing or mistyped members read as none (text as empty).
    static ChordProSegment fromMap(const nlohmann::ordered_json& json);
};

struct ChordProLine {
    std::vector<ChordProSegment> segments;
    // The text between the braces exactly as written; the parser itself
    // writes "tab" for a tab block and "divider" for a divider line.
    std::optional<std::string> directive;
    // Only on a tab block: its lines exactly as written.
    std::optional<std::vector<std::string>> tabLines;

    // No directive, no tab lines, and no segment with a chord, an annotation
    // or non-blank text.
    bool isEmpty() const;
    // No directive, no tab lines, at least one segment, and only blank text
    // (chords and annotations may be present). Test isEmpty first: a line of
    // blank text is both.
    bool isChordOnly() const;

    bool operator==(const ChordProLine&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::ordered_json toMap() const;
    static ChordProLine fromMap(const nlohmann::ordered_json& json);
};

// Lines dropped by the dialect rewriting have no entry and a tab block is one
// entry, so an index into `lines` is not a line number of the text.
struct ChordProDocument {
    std::vector<ChordProLine> lines;

    bool operator==(const ChordProDocument&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::ordered_json toMap() const;
    static ChordProDocument fromMap(const nlohmann::ordered_json& json);
};

std::ostream& operator<<(std::ostream& out, const ChordProSegment& value);
std::ostream& operator<<(std::ostream& out, const ChordProLine& value);
std::ostream& operator<<(std::ostream& out, const ChordProDocument& value);

}  // namespace bramet

template <>
struct std::hash<bramet::ChordProSegment> {
    std::size_t operator()(const bramet::ChordProSegment& v) const { return v.hash(); }
};
template <>
struct std::hash<bramet::ChordProLine> {
    std::size_t operator()(const bramet::ChordProLine& v) const { return v.hash(); }
};
template <>
struct std::hash<bramet::ChordProDocument> {
    std::size_t operator()(const bramet::ChordProDocument& v) const { return v.hash(); }
};

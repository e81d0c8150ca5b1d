#pragma once

// Parsed ASCII tablature: one TabStaff per system of a tab block, with the
// records it is made of. Immutable values, any thread.
//
// Every column is a body column: column 0 is the opening "|" of a string
// line, and columns count UTF-16 code units from there.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

enum class TabNoteKind { fret, muted, ghost, harmonic };
enum class TabLinkKind { hammerOn, pullOff, slideUp, slideDown, slide };

// "TabNoteKind.fret" and so on.
std::string_view toString(TabNoteKind kind);
std::string_view toString(TabLinkKind kind);

struct TabBend {
    std::optional<int> amount;  // in frets: 1 half tone, 2 a whole ("full") tone
    bool release = false;
    bool prebend = false;

    bool operator==(const TabBend&) const = default;
    std::string toString() const;
};

struct TabNote {
    int stringIndex = 0;
    int column = 0;
    // Columns taken by the note and the notation attached to it (bend, target, release).
    int width = 1;
    std::string text;  // the fret as written; "x" for a muted note
    TabNoteKind kind = TabNoteKind::fret;
    bool tapped = false;
    std::optional<TabBend> bend;
    std::optional<int> vibratoEnd;  // column of the last "~" after the note

    bool operator==(const TabNote&) const = default;
    std::string toString() const;
};

// A technique between two notes of one string. No `to`: a slide out of
// `from`; no `from`: a slide into `to`. Indexes point into TabStaff::notes().
struct TabLink {
    int stringIndex = 0;
    TabLinkKind kind = TabLinkKind::hammerOn;
    int column = 0;
    std::optional<int> from;
    std::optional<int> to;

    bool operator==(const TabLink&) const = default;
    std::string toString() const;
};

// Text written on a string that is not notation ("let ring", stray symbols).
struct TabMark {
    int stringIndex = 0;
    int column = 0;
    std::string text;

    bool operator==(const TabMark&) const = default;
    std::string toString() const;
};

struct TabBar {
    int column = 0;  // of the second stroke for a double bar
    bool isDouble = false;

    bool operator==(const TabBar&) const = default;
    std::string toString() const;
};

// One run of non-blank characters of a count line ("1 & 2 &").
struct TabCount {
    int column = 0;
    std::string text;

    bool operator==(const TabCount&) const = default;
    std::string toString() const;
};

// A run of columns drawn as one system, both ends inclusive. Consecutive
// systems share their boundary column.
struct TabSystem {
    int start = 0;
    int end = 0;

    bool operator==(const TabSystem&) const = default;
    std::string toString() const;
};

class TabStaff {
public:
    TabStaff(std::vector<std::string> labels, int width, int labelColumns, std::vector<TabNote> notes,
             std::vector<TabLink> links, std::vector<TabBar> bars, std::vector<TabMark> marks,
             std::vector<TabCount> counts, std::set<int> gaps);

    // The staves of a tab block, one per system, or none when the block is
    // not tablature (callers then show it as plain monospaced text).
    static std::optional<std::vector<TabStaff>> parseBlock(const std::vector<std::string>& lines);

    // Breaks the staff into systems of at most `widthColumns` columns,
    // keeping `lastReserve` columns free after the last one when it can.
    std::vector<TabSystem> systems(int widthColumns, int lastReserve = 0) const;

    // One per string line, top first; empty when the line has no label.
    const std::vector<std::string>& labels() const { return _labels; }
    int width() const { return _width; }
    // Characters before the first string line's opening "|", blanks included.
    int labelColumns() const { return _labelColumns; }
    const std::vector<TabNote>& notes() const { return _notes; }
    const std::vector<TabLink>& links() const { return _links; }
    const std::vector<TabBar>& bars() const { return _bars; }
    const std::vector<TabMark>& marks() const { return _marks; }
    const std::vector<TabCount>& counts() const { return _counts; }
    // Columns at which every string line has a blank.
    const std::set<int>& gaps() const { return _gaps; }
    int stringCount() const { return static_cast<int>(_labels.size()); }

    // What lies in the columns [from, to], as indexes in ascending order:
    // notes, links (by their own column), links with an end note there (the
    // first note, else the second), bars, marks and counts. Drawing a system
    // looks only at its own columns, so a staff of thousands of columns is
    // drawn in time linear in its size.
    struct Window {
        std::vector<std::size_t> notes;
        std::vector<std::size_t> links;
        std::vector<std::size_t> linkEnds;
        std::vector<std::size_t> bars;
        std::vector<std::size_t> marks;
        std::vector<std::size_t> counts;
    };
    Window window(int from, int to) const;

    bool operator==(const TabStaff&) const = default;
    std::string toString() const;

private:
    std::vector<std::string> _labels;
    int _width;
    int _labelColumns;
    std::vector<TabNote> _notes;
    std::vector<TabLink> _links;
    std::vector<TabBar> _bars;
    std::vector<TabMark> _marks;
    std::vector<TabCount> _counts;
    std::set<int> _gaps;
    // (column, index) pairs in column order, made once with the staff.
    using ColumnIndex = std::vector<std::pair<int, std::size_t>>;
    struct ColumnIndexes {
        ColumnIndex notes, links, linkEnds, bars, marks, counts;
        bool operator==(const ColumnIndexes&) const = default;
    };
    ColumnIndexes _byColumn;
};

std::ostream& operator<<(std::ostream& out, const TabBend& value);
std::ostream& operator<<(std::ostream& out, const TabNote& value);
std::ostream& operator<<(std::ostream& out, const TabLink& value);
std::ostream& operator<<(std::ostream& out, const TabMark& value);
std::ostream& operator<<(std::ostream& out, const TabBar& value);
std::ostream& operator<<(std::ostream& out, const TabCount& value);
std::ostream& operator<<(std::ostream& out, const TabSystem& value);
std::ostream& operator<<(std::ostream& out, const TabStaff& value);

}  // namespace bramet

template <>
struct std::hash<bramet::TabBend> {
    std::size_t operator()(const bramet::TabBend& v) const noexcept;
};
template <>
struct std::hash<bramet::TabNote> {
    std::size_t operator()(const bramet::TabNote& v) const noexcept;
};
template <>
struct std::hash<bramet::TabLink> {
    std::size_t operator()(const bramet::TabLink& v) const noexcept;
};
template <>
struct std::hash<bramet::TabMark> {
    std::size_t operator()(const bramet::TabMark& v) const noexcept;
};
template <>
struct std::hash<bramet::TabBar> {
    std::size_t operator()(const bramet::TabBar& v) const noexcept;
};
template <>
struct std::hash<bramet::TabCount> {
    std::size_t operator()(const bramet::TabCount& v) const noexcept;
};
template <>
struct std::hash<bramet::TabSystem> {
    std::size_t operator()(const bramet::TabSystem& v) const noexcept;
};
template <>
struct std::hash<bramet::TabStaff> {
    std::size_t operator()(const bramet::TabStaff& v) const noexcept;
};

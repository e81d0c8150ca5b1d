/*
 * Gives the tablature records their text forms, stream output and hashes, and finds what lies in a
 * range of a staff's columns. The constructor stores the parsed lists as given and sorts one list
 * of (column, index) pairs per kind of item; window answers its queries by binary search in those.
 * Text and hashes nest: a staff's are made from those of its notes, links, bars, marks and counts.
 * Link ends are resolved against the notes, so the notes must be in place before the link index is
 * built.
 */
#include "features/songs/domain/models/tab_staff.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

std::string optionalText(const std::optional<int>& value) {
    return value ? std::to_string(*value) : "null";
}

std::string plain(std::string_view text) { return std::string(text); }

// Strings go in unquoted, so the one label "a, b" and the two labels "a" and "b" both read [a, b].
// An empty list reads [].
template <typename T>
std::string listText(const std::vector<T>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        // std::string has no toString() member, so the choice must be made at compile time for
        // both kinds of list to build.
        if constexpr (std::is_same_v<T, std::string>) {
            out += plain(items[i]);
        } else {
            out += items[i].toString();
        }
    }
    return out + "]";
}

// The tab values hash through their std::hash specialisations (they have no
// hash() member), so nested values and lists of them go through these.
template <typename T>
std::size_t tabHashOf(const T& value) {
    return std::hash<T>{}(value);
}

// More specialised than the overload above, so optionals land here. Absence stays a nullopt for
// HashBuilder instead of becoming some number that a real hash could equal.
template <typename T>
std::optional<std::size_t> tabHashOf(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return tabHashOf(*value);
}

template <typename T>
void addEach(HashBuilder& hash, const std::vector<T>& items) {
    // The count goes in first to mark where one list stops and the next starts; without it, lists
    // of different lengths could feed the same sequence.
    hash.add(items.size());
    for (const auto& item : items) hash.add(tabHashOf(item));
}

}  // namespace

// The last return is reached only by a value outside the enumerators, such as one from a cast.
// Having no default label lets compilers warn when a new kind is not handled.
std::string_view toString(TabNoteKind kind) {
    switch (kind) {
        case TabNoteKind::fret: return "TabNoteKind.fret";
        case TabNoteKind::muted: return "TabNoteKind.muted";
        case TabNoteKind::ghost: return "TabNoteKind.ghost";
        case TabNoteKind::harmonic: return "TabNoteKind.harmonic";
    }
    return "TabNoteKind.?";
}

std::string_view toString(TabLinkKind kind) {
    switch (kind) {
        case TabLinkKind::hammerOn: return "TabLinkKind.hammerOn";
        case TabLinkKind::pullOff: return "TabLinkKind.pullOff";
        case TabLinkKind::slideUp: return "TabLinkKind.slideUp";
        case TabLinkKind::slideDown: return "TabLinkKind.slideDown";
        case TabLinkKind::slide: return "TabLinkKind.slide";
    }
    return "TabLinkKind.?";
}

std::string TabBend::toString() const {
    return fmt::format("TabBend(amount: {}, release: {}, prebend: {})", optionalText(amount), release,
                       prebend);
}

std::string TabNote::toString() const {
    // Inside a member function the name toString finds the member first, so the enum's overload
    // needs its namespace in front.
    return fmt::format(
        "TabNote(stringIndex: {}, column: {}, width: {}, text: {}, kind: {}, tapped: {}, bend: {}, "
        "vibratoEnd: {})",
        stringIndex, column, width, plain(text), bramet::toString(kind), tapped,
        bend ? bend->toString() : "null", optionalText(vibratoEnd));
}

std::string TabLink::toString() const {
    return fmt::format("TabLink(stringIndex: {}, kind: {}, column: {}, from: {}, to: {})", stringIndex,
                       bramet::toString(kind), column, optionalText(from), optionalText(to));
}

std::string TabMark::toString() const {
    return fmt::format("TabMark(stringIndex: {}, column: {}, text: {})", stringIndex, column, plain(text));
}

std::string TabBar::toString() const {
    return fmt::format("TabBar(column: {}, isDouble: {})", column, isDouble);
}

std::string TabCount::toString() const {
    return fmt::format("TabCount(column: {}, text: {})", column, plain(text));
}

std::string TabSystem::toString() const { return fmt::format("TabSystem(start: {}, end: {})", start, end); }

// The arguments are moved into the members, so the body must read the members and not the
// parameters, which no longer hold the data.
TabStaff::TabStaff(std::vector<std::string> labels, int width, int labelColumns, std::vector<TabNote> notes,
                   std::vector<TabLink> links, std::vector<TabBar> bars, std::vector<TabMark> marks,
                   std::vector<TabCount> counts, std::set<int> gaps)
    : _labels(std::move(labels)),
      _width(width),
      _labelColumns(labelColumns),
      _notes(std::move(notes)),
      _links(std::move(links)),
      _bars(std::move(bars)),
      _marks(std::move(marks)),
      _counts(std::move(counts)),
      _gaps(std::move(gaps)) {
    // Builds the index of one list. columnOf returns an item's column, or nullopt to leave the
    // item out.
    auto index = [](const auto& items, auto columnOf) {
        ColumnIndex out;
        out.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (auto column = columnOf(items[i])) out.emplace_back(*column, i);
        }
        // Pairs sort by column, then by index. The binary searches in window rely on this order.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The optional matters at column 0: the test in index asks whether there is a column, not
    // whether it is non-zero.
    auto own = [](const auto& item) { return std::optional<int>(item.column); };
    _byColumn.notes = index(_notes, own);
    _byColumn.links = index(_links, own);
    // Files a link under the column of its first note, or of its second when it has no first: with
    // no from and a to of 3, that is the column of note 3.
    _byColumn.linkEnds = index(_links, [this](const TabLink& link) -> std::optional<int> {
        const auto end = link.from ? link.from : link.to;
        // A link with no ends gets no entry, nor does one whose chosen end is outside the notes; a
        // bad from is not replaced by to. Such links are still found by their own column.
        if (!end || *end < 0 || static_cast<std::size_t>(*end) >= _notes.size()) return std::nullopt;
        return _notes[static_cast<std::size_t>(*end)].column;
    });
    _byColumn.bars = index(_bars, own);
    _byColumn.marks = index(_marks, own);
    _byColumn.counts = index(_counts, own);
}

TabStaff::Window TabStaff::window(int from, int to) const {
    // For notes at columns 5, 2 and 4 the index is (2, 1), (4, 2), (5, 0). A window of 4 to 5
    // takes the last two pairs, indexes 2 and 0, and returns them as 0 and 2.
    auto in = [from, to](const ColumnIndex& index) {
        auto lo = std::lower_bound(index.begin(), index.end(), from,
                                   [](const auto& entry, int column) { return entry.first < column; });
        auto hi = std::upper_bound(lo, index.end(), to,
                                   [](int column, const auto& entry) { return column < entry.first; });
        std::vector<std::size_t> out;
        out.reserve(static_cast<std::size_t>(hi - lo));
        for (auto it = lo; it != hi; ++it) out.push_back(it->second);
        // The hits arrive in column order, but callers are promised ascending indexes.
        std::sort(out.begin(), out.end());
        return out;
    };
    // A reversed range holds nothing; equal ends still cover that one column.
    if (to < from) return {};
    // The values are matched to Window's members by position. All have the same type, so a swapped
    // pair would compile unnoticed.
    return Window{in(_byColumn.notes), in(_byColumn.links), in(_byColumn.linkEnds),
                  in(_byColumn.bars),  in(_byColumn.marks), in(_byColumn.counts)};
}

// Gaps come out ascending because std::set iterates in order. The column index is left out, as it
// follows from the lists printed here.
std::string TabStaff::toString() const {
    std::string gapText = "{";
    bool first = true;
    for (int g : _gaps) {
        if (!first) gapText += ", ";
        gapText += std::to_string(g);
        first = false;
    }
    gapText += "}";
    return fmt::format(
        "TabStaff(labels: {}, width: {}, labelColumns: {}, notes: {}, links: {}, bars: {}, marks: {}, "
        "counts: {}, gaps: {})",
        listText(_labels), _width, _labelColumns, listText(_notes), listText(_links), listText(_bars),
        listText(_marks), listText(_counts), gapText);
}

std::ostream& operator<<(std::ostream& out, const TabBend& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabNote& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabLink& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabMark& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabBar& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabCount& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabSystem& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const TabStaff& value) { return out << value.toString(); }

}  // namespace bramet

using namespace bramet;

// Hashes the same fields that operator== compares. This and the hashes below are noexcept, so an
// exception thrown inside them ends the program.
std::size_t std::hash<TabBend>::operator()(const TabBend& v) const noexcept {
    return HashBuilder().add(v.amount).add(v.release).add(v.prebend).value();
}

std::size_t std::hash<TabNote>::operator()(const TabNote& v) const noexcept {
    return HashBuilder()
        .add(v.stringIndex)
        .add(v.column)
        .add(v.width)
        .add(v.text)
        .add(v.kind)
        .add(v.tapped)
        .add(tabHashOf(v.bend))
        .add(v.vibratoEnd)
        .value();
}

std::size_t std::hash<TabLink>::operator()(const TabLink& v) const noexcept {
    return HashBuilder().add(v.stringIndex).add(v.kind).add(v.column).add(v.from).add(v.to).value();
}

std::size_t std::hash<TabMark>::operator()(const TabMark& v) const noexcept {
    return HashBuilder().add(v.stringIndex).add(v.column).add(v.text).value();
}

std::size_t std::hash<TabBar>::operator()(const TabBar& v) const noexcept {
    return HashBuilder().add(v.column).add(v.isDouble).value();
}

std::size_t std::hash<TabCount>::operator()(const TabCount& v) const noexcept {
    return HashBuilder().add(v.column).add(v.text).value();
}

std::size_t std::hash<TabSystem>::operator()(const TabSystem& v) const noexcept {
    return HashBuilder().add(v.start).add(v.end).value();
}

// operator== also compares the column index, which is not hashed: it is derived from the lists, so
// equal lists give equal indexes.
std::size_t std::hash<TabStaff>::operator()(const TabStaff& v) const noexcept {
    HashBuilder hash;
    hash.add(v.labels()).add(v.width()).add(v.labelColumns());
    addEach(hash, v.notes());
    addEach(hash, v.links());
    addEach(hash, v.bars());
    addEach(hash, v.marks());
    addEach(hash, v.counts());
    // Count first, as in addEach. The set's fixed order makes equal sets feed the same sequence,
    // however they were filled.
    hash.add(v.gaps().size());
    for (int g : v.gaps()) hash.add(g);
    return hash.value();
}

/*
 * Gives the tablature types, from a single bend up to the whole staff, their printed form and
 * their hashes. Printing runs from the stream operators to each type's toString, and the staff's
 * toString reaches those of its items through listText. Hashing mirrors this: the staff folds in
 * one hash per list, and listHash uses the std::hash of each item. The helpers at the top serve
 * both paths and give a missing optional value a fixed form, "null" in text and 0 in a hash.
 */
#include "features/scores/domain/models/tab_staff.hpp"

#include <fmt/format.h>

#include <utility>

namespace bramet {

namespace {

// Folds one value into the running seed. Mixing in shifted copies of the old seed makes the result
// depend on the order of the calls, and the added constant lets even a zero value count: seed 0
// with value 0 becomes the constant itself.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
std::size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}

// An empty optional gives 0 and a present value its own hash plus one. Where std::hash<int>
// returns the number itself, an optional holding 0 thus gives 1 and stays apart from an empty one.
template <typename T>
std::size_t hashOf(const std::optional<T>& value) {
    return value ? hashOf(*value) + 1 : 0;
}

std::string optionalText(const std::optional<int>& value) {
    return value ? std::to_string(*value) : "null";
}

std::string plain(std::string_view text) { return std::string(text); }

template <typename T>
std::string listText(const std::vector<T>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        // The branch is chosen at compile time because std::string has no toString member, so the
        // other branch would not compile for the labels.
        if constexpr (std::is_same_v<T, std::string>) {
            out += plain(items[i]);
        } else {
            out += items[i].toString();
        }
    }
    return out + "]";
}

template <typename T>
std::size_t listHash(const std::vector<T>& items) {
    // The seed starts from the size, so an empty list gives 0 and the length counts along with the
    // items and their order.
    std::size_t seed = items.size();
    for (const auto& item : items) combine(seed, hashOf(item));
    return seed;
}

}  // namespace

std::string_view toString(TabNoteKind kind) {
    switch (kind) {
        case TabNoteKind::fret: return "TabNoteKind.fret";
        case TabNoteKind::muted: return "TabNoteKind.muted";
        case TabNoteKind::ghost: return "TabNoteKind.ghost";
        case TabNoteKind::harmonic: return "TabNoteKind.harmonic";
    }
    // Reached only by a value outside the four named kinds, since each of those returns above.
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

// Inside this member the plain name toString finds the member itself, so the text of the kind
// needs the bramet:: qualifier. A note without a bend or a vibrato end prints null in that place.
std::string TabNote::toString() const {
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

// Takes the lists by value and moves them into the members, so a caller that hands over
// temporaries avoids copying them. Nothing is checked here: columns are not compared with the
// width, nor string indexes with the number of labels.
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
      _gaps(std::move(gaps)) {}

std::string TabStaff::toString() const {
    std::string gapText = "{";
    bool first = true;
    // A std::set is walked in ascending order, so equal gaps print alike whatever order they were
    // inserted in: 7 and then 3 give {3, 7}, and no gaps give {}.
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

// The hash operators are defined at global scope because members of std::hash cannot be defined
// inside bramet. The using directive above is what lets them name the types, combine and hashOf
// without a qualifier. Values that compare equal must hash equally, so a field that equality
// ignores must not be folded in.
std::size_t std::hash<TabBend>::operator()(const TabBend& v) const noexcept {
    std::size_t seed = hashOf(v.amount);
    combine(seed, v.release);
    combine(seed, v.prebend);
    return seed;
}

std::size_t std::hash<TabNote>::operator()(const TabNote& v) const noexcept {
    std::size_t seed = hashOf(v.stringIndex);
    combine(seed, hashOf(v.column));
    combine(seed, hashOf(v.width));
    combine(seed, hashOf(v.text));
    combine(seed, static_cast<std::size_t>(v.kind));
    combine(seed, v.tapped);
    // A present bend goes through the std::hash of TabBend, while a missing one contributes 0 to
    // the fold.
    combine(seed, hashOf(v.bend));
    combine(seed, hashOf(v.vibratoEnd));
    return seed;
}

std::size_t std::hash<TabLink>::operator()(const TabLink& v) const noexcept {
    std::size_t seed = hashOf(v.stringIndex);
    combine(seed, static_cast<std::size_t>(v.kind));
    combine(seed, hashOf(v.column));
    // The two ends are folded one after the other, so a link from 5 to 7 is not treated as the
    // same input as one from 7 to 5.
    combine(seed, hashOf(v.from));
    combine(seed, hashOf(v.to));
    return seed;
}

std::size_t std::hash<TabMark>::operator()(const TabMark& v) const noexcept {
    std::size_t seed = hashOf(v.stringIndex);
    combine(seed, hashOf(v.column));
    combine(seed, hashOf(v.text));
    return seed;
}

std::size_t std::hash<TabBar>::operator()(const TabBar& v) const noexcept {
    std::size_t seed = hashOf(v.column);
    combine(seed, v.isDouble);
    return seed;
}

std::size_t std::hash<TabCount>::operator()(const TabCount& v) const noexcept {
    std::size_t seed = hashOf(v.column);
    combine(seed, hashOf(v.text));
    return seed;
}

std::size_t std::hash<TabSystem>::operator()(const TabSystem& v) const noexcept {
    std::size_t seed = hashOf(v.start);
    combine(seed, hashOf(v.end));
    return seed;
}

std::size_t std::hash<TabStaff>::operator()(const TabStaff& v) const noexcept {
    std::size_t seed = listHash(v.labels());
    combine(seed, hashOf(v.width()));
    combine(seed, hashOf(v.labelColumns()));
    combine(seed, listHash(v.notes()));
    combine(seed, listHash(v.links()));
    combine(seed, listHash(v.bars()));
    combine(seed, listHash(v.marks()));
    combine(seed, listHash(v.counts()));
    // The gaps go straight into the seed, without a list hash or a size of their own. The
    // ascending order of the set keeps the result the same for equal sets, and an empty set leaves
    // the seed as it is.
    for (int g : v.gaps()) combine(seed, hashOf(g));
    return seed;
}

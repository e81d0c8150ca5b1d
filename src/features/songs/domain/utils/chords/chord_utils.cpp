/*
 * Turns chord text into lists of MusicalChord values. parseChord is the gate for text: it changes
 * the parser's exception into an empty result, so the key and text readers can leave out what does
 * not parse. A scale is spelled by first choosing the sharp or the flat note table and then
 * stepping through it from the root. Text extraction and variant building gather candidates freely
 * and drop repeats by printed form at the end, keeping the first.
 */
#include "features/songs/domain/utils/chords/chord_utils.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"

namespace bramet {

namespace {

using NoteTable = std::array<std::string_view, 12>;
// Both tables are indexed by pitch class, so one index names the same note in either spelling.
const NoteTable& kNotes = ChordNotationSystem::angloSaxon.sharpNotes;
const NoteTable& kNotesFlat = ChordNotationSystem::angloSaxon.flatNotes;

std::optional<std::size_t> indexIn(const NoteTable& table, std::string_view name) {
    const auto it = std::find(table.begin(), table.end(), name);
    if (it == table.end()) return std::nullopt;
    return static_cast<std::size_t>(it - table.begin());
}

// The scale's note names read from `preferred`, starting at `root`'s index
// there or, failing that, in the other table.
std::vector<std::string> scale(std::string_view root, bool flats, std::initializer_list<int> offsets) {
    const NoteTable& preferred = flats ? kNotesFlat : kNotes;
    const NoteTable& other = flats ? kNotes : kNotesFlat;
    auto start = indexIn(preferred, root);
    if (!start) start = indexIn(other, root);
    if (!start) return {};
    std::vector<std::string> out;
    // The remainder wraps past the end of the table: from A at index 9, the offset 5 gives 14 % 12
    // = 2, which is D.
    for (int offset : offsets) out.emplace_back(preferred[(*start + offset) % 12]);
    return out;
}

const text::Regex& bracketGroup() {
    // At least one character is needed between the brackets, so "[]" gives no match.
    static const text::Regex pattern(R"(\[([^\]]+)\])");
    return pattern;
}

MusicalChord chordOf(std::string root, std::optional<std::string> variation) {
    return MusicalChord{std::move(root), std::move(variation)};
}

}  // namespace

std::optional<MusicalChord> ChordUtils::parseChord(std::string_view text) {
    try {
        return ChordParser::parse(text);
    } catch (const InvalidChordSymbolError&) {
        return std::nullopt;
    }
}

std::vector<MusicalChord> ChordUtils::getDiatonicChords(std::string_view key) {
    if (key.empty()) return {};
    const auto parsed = parseChord(key);
    if (!parsed) return {};
    // Only the variation "m" selects the minor scale; a key with any other variation is treated as
    // major.
    const bool minor = parsed->variation == "m";
    // A move by 0 semitones only rewrites the name: a root such as "Sol" becomes "G", which the
    // letter-name tables can find.
    const std::string root = ChordTransposer::transposeChord(parsed->root, 0);

    std::vector<std::string> notes;
    std::array<std::optional<std::string>, 7> qualities;
    if (minor) {
        // These natural roots have flats in their minor scale although their own name shows none.
        // D minor read from the flat table gives D E F G A Bb C; the sharp table would give A# for
        // the sixth note.
        const bool flats = root.find('b') != std::string::npos || root == "D" || root == "G" || root == "C" ||
                           root == "F";
        notes = scale(root, flats, {0, 2, 3, 5, 7, 8, 10});
        qualities = {"m", "dim", std::nullopt, "m", "m", std::nullopt, std::nullopt};
    } else {
        const bool flats = root.find('b') != std::string::npos || root == "F";
        notes = scale(root, flats, {0, 2, 4, 5, 7, 9, 11});
        qualities = {std::nullopt, "m", "m", std::nullopt, std::nullopt, "m", "dim"};
    }
    std::vector<MusicalChord> chords;
    // The qualities run parallel to the notes, with an empty one for a major triad. When the root
    // is in neither table, notes is empty and so is the result.
    for (std::size_t i = 0; i < notes.size(); ++i) chords.push_back(chordOf(notes[i], qualities[i]));
    return chords;
}

std::vector<MusicalChord> ChordUtils::extractChordsFromText(std::string_view input) {
    const std::u16string text = text::toUtf16(input);
    std::vector<std::u16string> found;
    std::unordered_set<std::u16string> seen;
    // The set takes a copy before the string is moved into the list; the list is what keeps the
    // order of finding.
    auto collect = [&](std::u16string s) {
        if (seen.insert(s).second) found.push_back(std::move(s));
    };

    // Bracket groups of the whole text are collected before any chord line is searched, so a chord
    // found only by the second pass comes after them.
    for (const auto& m : bracketGroup().all(text)) collect(std::u16string(*m.group(1)));
    // A line of bracket groups only, such as an intro written as one group,
    // may hold several chords inside one group.
    for (const auto& line : text::splitLines(std::u16string_view(text))) {
        if (!isChordLine(std::u16string_view(line))) continue;
        for (const auto& m : ChordRegex::visualPattern().all(line)) collect(std::u16string(text::trim(*m.group(0))));
    }

    // Groups are collected as written, so [G] and [ G ] differ until parsed:
    // the palette lists each chord once.
    std::vector<MusicalChord> chords;
    std::unordered_set<std::string> printed;
    for (const auto& s : found) {
        auto chord = parseChord(text::toUtf8(s));
        // A group that is not a chord is dropped here. The printed form is taken before the chord
        // is moved away.
        if (chord && printed.insert(chord->toString()).second) chords.push_back(std::move(*chord));
    }
    return chords;
}

std::vector<MusicalChord> ChordUtils::getChordExtensions(const MusicalChord& chord) {
    // This root has no variants, so the symbol is returned alone, without any bass note.
    if (chord.root == "N.C.") return {MusicalChord{"N.C."}};

    struct Variant {
        std::optional<std::string> variation;
        std::optional<std::string> extension;
        std::optional<std::string> alterations;
    };
    const std::optional<std::string>& v = chord.variation;
    const bool familyVariation = v == "m" || v == "dim" || v == "aug";
    // The list opens with the bare triad. A variation outside the three families, such as "sus4",
    // is dropped here, so Dsus4 opens with plain D and gets the major family, which lists sus4
    // again.
    std::vector<Variant> family{{familyVariation ? v : std::nullopt, std::nullopt, std::nullopt}};
    const std::nullopt_t none = std::nullopt;
    if (v == "m") {
        family.insert(family.end(), {{"m", "7", none}, {"m", "9", none}, {"m", "11", none}, {"m", "13", none},
                                     {"m", "6", none}, {"m", "maj7", none}, {"m", "add9", none}});
    } else if (v == "dim") {
        family.insert(family.end(), {{"dim", "7", none}, {"m", "7", "b5"}});
    } else if (v == "aug") {
        family.insert(family.end(), {{"aug", "7", none}, {none, "7", "#5"}});
    } else {
        family.insert(family.end(),
                      {{none, "maj7", none}, {none, "7", none}, {none, "9", none}, {none, "11", none},
                       {none, "13", none}, {none, "6", none}, {none, "6/9", none}, {none, "add9", none},
                       {"sus4", none, none}, {"sus2", none, none}, {"sus4", "7", none}, {none, "7", "b9"},
                       {none, "7", "#9"}, {none, "7", "b5"}, {none, "7", "#5"}, {none, none, "alt"}});
    }

    std::vector<MusicalChord> list;
    for (const auto& f : family) list.push_back(MusicalChord{chord.root, f.variation, f.extension, f.alterations});
    if (chord.bassNote) {
        // This must be a copy taken before the bass note is added. For C/E the list then starts
        // with C/E, goes on with the variants over E and ends with plain C.
        const MusicalChord base = list.front();
        for (auto& c : list) c = c.copyWith({.bassNote = chord.bassNote});
        list.push_back(base);
    }

    std::vector<MusicalChord> unique;
    std::unordered_set<std::string> texts;
    for (auto& c : list) {
        // Variants that print alike count as one, and the earlier one stays.
        if (texts.insert(c.toString()).second) unique.push_back(std::move(c));
    }
    return unique;
}

}  // namespace bramet

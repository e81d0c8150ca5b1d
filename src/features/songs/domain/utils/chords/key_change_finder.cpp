/*
 * Finds the places in a ChordPro song where the chords leave the current key and proposes a key
 * change there. The text is cut into sections, the chords of each are reduced to triads, and the
 * share of triads inside the current key decides whether it is kept. find walks the sections in
 * order and carries the key along, so each verdict depends on the ones before it. answer writes
 * the user's decision into the text as a directive, which a later find reads back as a mark.
 */
#include "features/songs/domain/utils/chords/key_change_finder.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_utils.hpp"
#include "features/songs/domain/utils/chords/chord_quality.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"

namespace bramet {

namespace {

const auto& kFlatNames = ChordNotationSystem::angloSaxon.flatNotes;
const auto& kKeySharpNames = ChordNotationSystem::angloSaxon.sharpNotes;
// The scale has eight steps: the lowered sixth, 8, is added so that a minor fourth chord still
// fits, as Fm (F Ab C) does in C major.
constexpr std::array<int, 8> kMajorSteps{0, 2, 4, 5, 7, 8, 9, 11};
// Both the natural seventh, 10, and the raised one, 11, belong here, so Em and E each fit in A
// minor.
constexpr std::array<int, 8> kMinorSteps{0, 2, 3, 5, 7, 8, 10, 11};

// A fitting section must reach these shares of triads in the key.
constexpr double kSettledFit = 0.85;
// From this share up to kSettledFit a section keeps the current key without confirming it.
// Reaching 0.85 takes every triad in a section of up to six; with seven, one may miss (6/7 is
// about 0.857).
constexpr double kKeptFit = 0.5;

struct Key {
    int pitchClass = 0;
    bool minor = false;
    std::optional<bool> flats;  // spelled with a flat (true) or a sharp (false)

    bool inScale(int pc) const {
        const auto& steps = minor ? kMinorSteps : kMajorSteps;
        // The remainder brings a negative distance back into 0..11: C (0) in A minor (9) gives -9,
        // which becomes 3, the minor third.
        const int step = pitchClassMod(pc - pitchClass);
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }

    std::string name(bool useFlats) const {
        std::string out(useFlats ? kFlatNames[pitchClass] : kKeySharpNames[pitchClass]);
        if (minor) out += 'm';
        return out;
    }

    static std::optional<Key> parse(std::optional<std::string_view> text) {
        if (!text || text->empty()) return std::nullopt;
        const auto pc = ChordTransposer::getPitchClass(*text);
        if (!pc) return std::nullopt;
        // getPitchClass reads leniently and would accept a word such as "Bar", so the text must
        // parse as a chord as well.
        const auto chord = ChordUtils::parseChord(*text);
        if (!chord) return std::nullopt;
        const std::string variation = text::toLower(chord->variation.value_or(""));
        Key key;
        key.pitchClass = *pc;
        key.minor = variation == "m" || variation == "min" || variation == "mi" || variation == "-";
        // Only a second character 'b' counts as the flat sign. "Bbm" gives true, "F#m" gives
        // false, and "A" leaves the spelling open for the section's chords to decide.
        if (text->size() >= 2 && (*text)[1] == 'b') {
            key.flats = true;
        } else if (text->find('#') != std::string_view::npos) {
            key.flats = false;
        }
        return key;
    }
};

// A chord reduced to its root, thirds and fifths as pitch classes; minor is set only when there is
// a minor third and no major one.
struct Triad {
    int root = 0;
    std::set<int> notes;
    bool minor = false;
};

// Indices into the song's lines, ascending but not always adjacent: a tab block is left out
// without closing the section around it.
struct Section {
    std::vector<std::size_t> lines;
};

// The name of a "{name: ...}" line before its first ":", trimmed and
// lower-cased; none for a line that is not one directive.
std::optional<std::string> directiveName(std::string_view line) {
    const std::string trimmed = text::trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '{' || trimmed.back() != '}') return std::nullopt;
    const std::string_view inner = std::string_view(trimmed).substr(1, trimmed.size() - 2);
    // Without a colon, find gives npos and the whole inside is taken, so "{soc}" yields "soc". An
    // empty "{}" yields an empty name, not none.
    return text::toLower(text::trim(inner.substr(0, inner.find(':'))));
}

// Comment directives count too, since songs often use them as section headings.
bool isBoundary(const std::string& name) {
    return name.starts_with("start_of_") || name == "soc" || name == "sov" || name == "sob" || name == "c" ||
           name == "comment" || name == "ci";
}

bool isKeyMark(const std::optional<std::string>& name) {
    return name && (*name == "key" || *name == "x_key_ignored");
}

// Blank lines and headings separate sections, and a heading belongs to the section it opens.
// Nothing inside a tab block is looked at, blank lines included, and a block without an end
// directive runs to the end of the text.
std::vector<Section> sectionsOf(const std::vector<std::string>& lines) {
    std::vector<Section> sections;
    Section current;
    bool inTab = false;
    auto close = [&] {
        if (!current.lines.empty()) sections.push_back(std::move(current));
        // The moved-from section is replaced by a fresh one before more lines are added.
        current = Section{};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = directiveName(lines[i]);
        if (name && (*name == "start_of_tab" || *name == "sot")) {
            inTab = true;
            continue;
        }
        if (name && (*name == "end_of_tab" || *name == "eot")) {
            inTab = false;
            continue;
        }
        if (inTab) continue;
        if (text::isBlank(lines[i])) {
            close();
            continue;
        }
        // A key mark written just above a heading belongs to that section.
        if (name && isBoundary(*name) && !current.lines.empty() &&
            !isKeyMark(directiveName(lines[current.lines.back()]))) {
            close();
        }
        current.lines.push_back(i);
    }
    close();
    return sections;
}

struct Marks {
    std::optional<Key> marked;
    std::optional<Key> ignored;
};

// Expects the trimmed directive with its closing brace last. In "{key: G}" the colon is at 4 and
// the brace at 7, so the two characters between them are taken and trimmed to "G".
std::optional<Key> markValue(std::string_view trimmedLine) {
    const std::size_t colon = trimmedLine.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::size_t last = trimmedLine.size() - 1;
    if (colon >= last) return std::nullopt;
    const std::string value = text::trim(trimmedLine.substr(colon + 1, last - colon - 1));
    if (value.empty()) return std::nullopt;
    return Key::parse(value);
}

Marks marksOf(const Section& section, const std::vector<std::string>& lines) {
    Marks marks;
    // The flags are kept apart from the values so that the first mark of each kind decides: if it
    // cannot be read, a later one in the section is not used instead.
    bool markedSeen = false;
    bool ignoredSeen = false;
    for (const std::size_t i : section.lines) {
        const std::string trimmed = text::trim(lines[i]);
        const auto name = directiveName(trimmed);
        if (!name) continue;
        if (*name == "key" && !markedSeen) {
            markedSeen = true;
            marks.marked = markValue(trimmed);
        } else if (*name == "x_key_ignored" && !ignoredSeen) {
            ignoredSeen = true;
            marks.ignored = markValue(trimmed);
        }
    }
    return marks;
}

std::string sectionText(const Section& section, const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t k = 0; k < section.lines.size(); ++k) {
        if (k > 0) out += '\n';
        out += lines[section.lines[k]];
    }
    return out;
}

std::vector<Triad> triadsOf(const std::vector<MusicalChord>& chords) {
    std::vector<Triad> triads;
    for (const auto& chord : chords) {
        const auto root = ChordTransposer::getPitchClass(chord.root);
        if (!root) continue;
        const auto intervals = ChordQuality::intervalsOf(ChordQuality::suffixOf(chord));
        if (!intervals) continue;
        Triad triad{*root, {*root}, false};
        bool third = false;
        bool majorThird = false;
        for (const int interval : *intervals) {
            // Sevenths and higher extensions are left out, so C7 is judged as C E G and its Bb
            // does not count against C major. A chord without a third keeps just its root and
            // fifth.
            if (interval == 3 || interval == 4 || interval == 6 || interval == 7 || interval == 8) {
                triad.notes.insert((*root + interval) % 12);
            }
            third = third || interval == 3;
            majorThird = majorThird || interval == 4;
        }
        triad.minor = third && !majorThird;
        triads.push_back(std::move(triad));
    }
    return triads;
}

// A triad counts only when all its notes are in the scale. Of D, G, A and Bm only G fits C major,
// giving 0.25, while D major holds all four and gives 1.0.
double fitOf(const std::vector<Triad>& triads, const Key& key) {
    if (triads.empty()) return 0.0;
    std::size_t fitting = 0;
    for (const auto& triad : triads) {
        if (std::all_of(triad.notes.begin(), triad.notes.end(), [&](int pc) { return key.inScale(pc); })) {
            ++fitting;
        }
    }
    return static_cast<double>(fitting) / static_cast<double>(triads.size());
}

struct Candidate {
    Key key;
    double fit = 0.0;
};

// The best key other than the current one or its parallel mode. The small
// bonuses break ties: a tonic triad present first, then the current mode.
std::optional<Candidate> bestKey(const std::vector<Triad>& triads, const Key& current) {
    double bestScore = -1.0;
    Candidate best;
    for (int pc = 0; pc < 12; ++pc) {
        for (const bool minor : {false, true}) {
            const Key key{pc, minor, std::nullopt};
            const double fit = fitOf(triads, key);
            // D, G, A and Bm fit both D major and B minor fully, and both tonics are present. If
            // the current key is major, D major wins by 1.011 to 1.010; if it is minor, B minor
            // does.
            double score = fit;
            const bool hasTonic = std::any_of(triads.begin(), triads.end(), [&](const Triad& t) {
                return t.root == pc && t.notes.size() > 1 && t.minor == minor;
            });
            if (hasTonic) score += 0.01;
            if (minor == current.minor) score += 0.001;
            // The strict comparison lets the earlier candidate win a full tie: the lower pitch
            // class, then major before minor.
            if (score > bestScore) {
                bestScore = score;
                // The fit is stored without the bonuses, so the caller's threshold is tested
                // against the plain share of triads.
                best = Candidate{key, fit};
            }
        }
    }
    // No runner-up is tried when the best key shares the current tonic.
    if (best.key.pitchClass == current.pitchClass) return std::nullopt;
    return best;
}

bool usesFlats(const std::vector<MusicalChord>& chords) {
    std::size_t sharps = 0;
    std::size_t flats = 0;
    for (const auto& chord : chords) {
        const std::string& root = chord.root;
        if (root.ends_with('#')) ++sharps;
        if (root.size() >= 2 && root.ends_with('b')) ++flats;
    }
    // A tie, including a section of natural roots only, means sharps.
    return flats > sharps;
}

}  // namespace

std::vector<KeyChangeProposal> KeyChangeFinder::find(std::string_view chordPro,
                                                      std::optional<std::string_view> songKey) {
    const std::vector<std::string> lines = text::splitLines(chordPro);
    const std::vector<Section> sections = sectionsOf(lines);

    std::string startText;
    // The song's own key comes first, then a key written in the text, then one detected from the
    // chords. A given key that cannot be read ends the search below and does not fall through to
    // the others.
    if (songKey && !text::isBlank(*songKey)) {
        startText = text::trim(*songKey);
    } else if (auto written = KeyDetector::writtenIn(chordPro)) {
        startText = *written;
    } else {
        startText = KeyDetector::detectKeyFromText(chordPro);
    }
    std::optional<Key> parsed = Key::parse(startText);
    if (!parsed) return {};

    Key current = *parsed;
    // The key that was current before a refused change, kept so that a return to it raises no
    // proposal.
    std::optional<Key> beforeRefused;
    // started means that a section with enough chords has been judged; settled means that the
    // current key has been confirmed, by a close fit, a mark or a proposal.
    bool started = false;
    bool settled = false;
    std::vector<KeyChangeProposal> proposals;
    for (const auto& section : sections) {
        const Marks marks = marksOf(section, lines);
        // A key mark counts as a change only after the music has started. Then it is taken as
        // given and the section's chords are not judged; before that, the section is judged
        // against the starting key.
        if (marks.marked && started) {
            settled = true;
            beforeRefused.reset();
            current = *marks.marked;
            continue;
        }
        // The refused key is followed all the same, so later sections that stay in it are not
        // proposed again.
        if (marks.ignored) {
            beforeRefused = current;
            current = *marks.ignored;
            continue;
        }
        const std::vector<MusicalChord> chords = KeyDetector::extractChordsSequence(sectionText(section, lines));
        const std::vector<Triad> triads = triadsOf(chords);
        std::set<int> roots;
        for (const auto& t : triads) roots.insert(t.root);
        // Fewer than four triads or three different roots say too little about a key, so the
        // section is passed over and leaves the state as it was.
        if (triads.size() < 4 || roots.size() < 3) continue;

        // Must be read before started is set below, or the first judged section could not be told
        // from later ones.
        const bool first = !started;
        const double fit = fitOf(triads, current);
        if (fit >= kSettledFit) settled = true;
        if (fit >= kKeptFit) {
            started = true;
            continue;
        }
        const auto best = bestKey(triads, current);
        // Without a clear winner the current key stays, even though it fits less than half of the
        // triads.
        if (!best || best->fit < kSettledFit) {
            started = true;
            continue;
        }
        started = true;
        if (first || !settled) {
            // The starting key was wrong: follow the music without a proposal.
            current = best->key;
            // The new key is itself a guess until a section confirms it, so another move before
            // then is also followed silently.
            settled = false;
            continue;
        }
        if (beforeRefused && best->key.pitchClass == beforeRefused->pitchClass &&
            best->key.minor == beforeRefused->minor) {
            // Back in the key before a refused change.
            current = best->key;
            // Clearing this lets a later move away from the key be proposed again.
            beforeRefused.reset();
            continue;
        }
        const bool flats = usesFlats(chords);
        // The old key keeps its known spelling and borrows this section's only when it has none.
        // The line is the section's first, so the answer lands above its heading.
        proposals.push_back(KeyChangeProposal{static_cast<int>(section.lines.front()),
                                              current.name(current.flats.value_or(flats)),
                                              best->key.name(flats)});
        // The search goes on as if the change were accepted, so each proposal starts from the key
        // before it. Storing the spelling makes the next "from" match this "to".
        current = best->key;
        current.flats = flats;
        settled = true;
    }
    return proposals;
}

int KeyChangeFinder::semitones(const KeyChangeProposal& proposal) {
    const auto from = Key::parse(proposal.from);
    const auto to = Key::parse(proposal.to);
    if (!from || !to) return 0;
    const int d = pitchClassMod(to->pitchClass - from->pitchClass);
    // Takes the shorter way round, within -5..6: C to G is 7 and becomes -5, while C to F# stays
    // 6.
    return d < 7 ? d : d - 12;
}

// The inserted line pushes the following ones down by one, so several proposals from one search
// must be answered from the last to the first, or found anew after each answer.
std::string KeyChangeFinder::answer(std::string_view chordPro, const KeyChangeProposal& proposal, bool accepted) {
    std::vector<std::string> lines = text::splitLines(chordPro);
    const std::string directive =
        std::string("{") + (accepted ? "key" : "x_key_ignored") + ": " + directiveValue(proposal.to) + "}";
    // A line outside the text is brought to its nearest end; a value equal to the line count
    // appends the directive.
    const auto at = static_cast<std::size_t>(std::clamp<long long>(proposal.line, 0, static_cast<long long>(lines.size())));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), directive);
    return text::join(lines, "\n");
}

}  // namespace bramet

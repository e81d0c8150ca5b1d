/*
 * Builds the printable form of one song in a single pass. The content is parsed, the song's key is
 * found, and the naming rules made from both are handed to a walk that turns the visible score
 * lines into sections. Diagrams and header facts are then added from the same document and key.
 * Chords move by chordOffset() while keys move by transposeOffset, so the two are spelled with
 * separately chosen accidentals. When degrees are asked for and the key gives a tonic, that tonic
 * switches chords, key changes and the key fact to degrees together.
 */
#include "features/print/domain/services/song_sheet_builder.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"
#include "features/songs/domain/utils/chords/nashville_numbers.hpp"
#include "features/songs/domain/utils/chords/used_chords.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"
#include "features/songs/domain/utils/tab/tab_chord_columns.hpp"

namespace bramet {

namespace {

// Keeps blank fields off the sheet: " Trio " becomes "Trio", while a value of spaces alone counts
// as none.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::string t = text::trim(*value);
    if (t.empty()) return std::nullopt;
    return t;
}

bool isBlankText(const std::string& s) { return text::isBlank(s); }

// Borrows the reading, so it must not outlive the input it was made from. A set tonic means degree
// mode; without one, names follow the chosen chord notation.
struct Naming {
    const SheetReading& reading;
    std::optional<std::string> songKey;
    PreferredAccidentals chordAccidentals;
    std::optional<std::string> tonic;

    // In degree mode the key in force on the line wins over the song's key. Chord and key are both
    // passed untransposed, since moving the two by the same amount leaves the degree unchanged. A
    // chord that yields no degree falls through to its transposed name instead of vanishing.
    std::string chordName(const std::string& chord, const std::optional<std::string>& lineKey) const {
        if (tonic) {
            const std::optional<std::string>& key = lineKey ? lineKey : songKey;
            auto degree = NashvilleNumbers::of(chord, key ? std::optional<std::string_view>(*key) : std::nullopt,
                                               reading.nashvilleMinor, reading.degrees == ChordNotation::roman);
            if (degree) return *degree;
        }
        return ChordTransposer::transposeChord(chord, reading.chordOffset(), reading.chordNotation,
                                               chordAccidentals);
    }

    std::string oneText() const { return reading.degrees == ChordNotation::roman ? "I" : "1"; }

    // "1 = A" for a key; none when the key gives no tonic.
    std::optional<std::string> keyChangeText(const std::optional<std::string>& key) const {
        if (!tonic) return std::nullopt;
        auto name = NashvilleNumbers::tonicName(key ? std::optional<std::string_view>(*key) : std::nullopt,
                                                reading.nashvilleMinor);
        if (!name) return std::nullopt;
        // The accidentals are chosen anew for the key changed to, because the song's own key may
        // call for the other kind.
        const PreferredAccidentals accidentals = ChordTransposer::forKey(
            reading.preferredAccidentals, key ? std::optional<std::string_view>(*key) : std::nullopt,
            reading.transposeOffset);
        return oneText() + " = " +
               ChordTransposer::transposeChord(*name, reading.transposeOffset, reading.chordNotation, accidentals);
    }
};

// Holds the section being filled (_label, _labelChunks, _chorus, _lines) and the finished ones in
// _sections. The three references must outlive the walk, and run() serves one document per object
// because it moves the sections out at the end.
class SectionWalk {
public:
    SectionWalk(const Naming& naming, const SongSheetInput& input, const SheetLabels& labels)
        : _naming(naming), _input(input), _labels(labels) {}

    std::vector<SheetSection> run(const ChordProDocument& document) {
        const bool hideTabs = VisibleScoreLines::hideTabsFor(document, _input.reading.isFretted(), _input.showChords);
        VisibleLineOptions options;
        options.keepEmptyLines = true;
        options.labelChoruses = true;
        // Key changes are shown only beside visible degrees. With chord names, or with chords
        // hidden, they would explain nothing on the sheet.
        options.showKeyChanges = _naming.tonic ? _input.showChords : false;
        const auto lines = VisibleScoreLines::of(document, hideTabs, options);
        // A chord line standing directly over a tab block. It waits here for one step, until the
        // tab line takes it as its ruler.
        std::optional<ChordProLine> pendingRuler;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const VisibleScoreLine& visible = lines[i];
            const ChordProLine& line = visible.line;
            const ChordProLine* previous = i > 0 ? &lines[i - 1].line : nullptr;
            const ChordProLine* next = i + 1 < lines.size() ? &lines[i + 1].line : nullptr;
            if (visible.isKeyChange) {
                if (auto t = _naming.keyChangeText(visible.key)) _lines.push_back(KeyChangeSheetLine{*t});
                continue;
            }
            // This repeat note was already attached to the tab block before it, so printing it
            // here would show it twice.
            if (repeatAfterTab(&line, previous)) continue;
            // Only a line holding nothing but chords, at least one of them non-empty, can become a
            // ruler, and only when the very next visible line is tab. With chords hidden the line
            // goes through the ordinary path, where annotations can still keep it.
            if (_input.showChords && next && next->tabLines && line.isChordOnly() && !line.directive &&
                std::any_of(line.segments.begin(), line.segments.end(),
                            [](const ChordProSegment& s) { return s.chord && !s.chord->empty(); })) {
                pendingRuler = line;
                continue;
            }
            if (line.isEmpty()) {
                // A heading that has no chunks and no lines yet stays open, so a blank line
                // between "Chorus" and its first words does not cut the label off from them. In
                // the other cases the blank line ends the section.
                if (!_lines.empty() || !_labelChunks.empty() || !_label) close();
                continue;
            }
            if (line.directive && !line.tabLines) {
                // A divider is drawn inside the current section. Other directives outside tab
                // blocks end that section and open a new one.
                if (text::trim(*line.directive) == "divider") {
                    _lines.push_back(DividerSheetLine{});
                    continue;
                }
                close();
                // Set after close(), which clears it. The heading thus decides the chorus state
                // before the first line of its section arrives.
                _chorus = visible.inChorus;
                std::vector<SheetChunk> chunks;
                for (const auto& segment : line.segments) {
                    SheetChunk chunk = chunkOf(segment, visible.key);
                    // Pieces that are only spacing between marks are dropped from a heading; text
                    // or a chord or annotation keeps a piece.
                    if (!chunk.hasMark() && isBlankText(chunk.text)) continue;
                    chunks.push_back(std::move(chunk));
                }
                if (_input.showSectionHeaders) {
                    // Without a label function the raw directive text serves as the heading.
                    _label = _labels.sectionLabel ? _labels.sectionLabel(*line.directive) : *line.directive;
                    _labelChunks = std::move(chunks);
                } else if (std::any_of(chunks.begin(), chunks.end(), [](const SheetChunk& c) { return c.hasMark(); })) {
                    // With headings switched off, chords written beside a heading still have to be
                    // played, so they become the first line of the section. Heading text without
                    // marks is dropped.
                    _lines.push_back(ChordSheetLine{std::move(chunks)});
                }
                continue;
            }
            if (line.tabLines) {
                followChorus(visible.inChorus);
                // The same test as at the top of the loop, with this tab as the earlier line. Both
                // must agree, or the note would be lost or printed twice.
                std::optional<std::string> repeat = repeatAfterTab(next, &line);
                std::vector<TabChord> chords;
                if (pendingRuler) {
                    // Each chord keeps the column it had in the source line so that it can stand
                    // over the right place in the tab. Columns left without chord or annotation
                    // add nothing.
                    for (const auto& column : chordColumnsOf(*pendingRuler)) {
                        SheetChunk chunk = chunkOf(column.segment, visible.key);
                        if (chunk.hasMark()) chords.push_back(TabChord{std::move(chunk), column.column});
                    }
                }
                _lines.push_back(TabSheetLine{*line.tabLines, repeat, std::move(chords)});
                pendingRuler.reset();
                continue;
            }
            followChorus(visible.inChorus);
            std::vector<SheetChunk> chunks;
            for (const auto& segment : line.segments) chunks.push_back(chunkOf(segment, visible.key));
            // Text made only of spaces between chords does not count as lyric, so "[G]   [D]"
            // becomes a chord line. A line without segments does count.
            const bool lyric = line.segments.empty() ||
                               std::any_of(line.segments.begin(), line.segments.end(),
                                           [](const ChordProSegment& s) { return !isBlankText(s.text); });
            const bool marked = std::any_of(chunks.begin(), chunks.end(), [](const SheetChunk& c) { return c.hasMark(); });
            if (lyric) {
                // With no marks left there is no reason to keep the pieces apart: "[G]Hel[D]lo"
                // with chords hidden gives "Hel" and "lo", joined here into one chunk "Hello".
                if (!marked) {
                    std::string joined;
                    for (const auto& c : chunks) joined += c.text;
                    chunks = {SheetChunk{std::nullopt, std::nullopt, joined}};
                }
                _lines.push_back(LyricSheetLine{std::move(chunks)});
            } else if (marked) {
                _lines.push_back(ChordSheetLine{std::move(chunks)});
            }
        }
        // The last section has no blank line or heading after it to end it.
        close();
        return std::move(_sections);
    }

private:
    // Hiding chords removes only the chord; annotations and text stay. Empty chords and
    // annotations are left unset so that hasMark() is not asked about empty strings.
    SheetChunk chunkOf(const ChordProSegment& segment, const std::optional<std::string>& lineKey) const {
        SheetChunk chunk;
        if (_input.showChords && segment.chord && !segment.chord->empty())
            chunk.chord = _naming.chordName(*segment.chord, lineKey);
        if (segment.annotation && !segment.annotation->empty()) chunk.annotation = segment.annotation;
        chunk.text = segment.text;
        return chunk;
    }

    // Starts a new section when the chorus state flips, but only once the current one has lines.
    // Before that, the state set by the heading stands. close() clears _chorus, so the second test
    // then adopts the new state.
    void followChorus(bool inChorus) {
        if (_chorus && *_chorus != inChorus && !_lines.empty()) close();
        if (!_chorus) _chorus = inChorus;
    }

    // Files the open section and resets all four parts of the state, even when the section was
    // empty and is dropped. The explicit clears matter because a moved-from vector has no
    // guaranteed content.
    void close() {
        SheetSection section{_label, std::move(_labelChunks), _chorus.value_or(false), std::move(_lines)};
        if (!section.isEmpty()) _sections.push_back(std::move(section));
        _label.reset();
        _labelChunks.clear();
        _chorus.reset();
        _lines.clear();
    }

    const Naming& _naming;
    const SongSheetInput& _input;
    const SheetLabels& _labels;
    std::vector<SheetSection> _sections;
    std::optional<std::string> _label;
    std::vector<SheetChunk> _labelChunks;
    std::optional<bool> _chorus;
    std::vector<SheetLine> _lines;
};

// The view borrows the string's storage, so the optional passed in must outlive its use.
std::optional<std::string_view> viewOf(const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

}  // namespace

// The key comes first because accidentals, tonic and naming depend on it, and the naming must be
// ready before the walk. Diagrams and metadata are optional additions that leave the sections
// untouched.
SongSheet SongSheetBuilder::build(const SongSheetInput& input, const SheetLabels& labels) {
    const SheetReading& reading = input.reading;
    const ChordProDocument document = ChordProParser::parse(input.content);
    const std::optional<std::string> songKey = KeyDetector::songKey(viewOf(input.musicalKey), input.content);
    const PreferredAccidentals chordAccidentals =
        ChordTransposer::forKey(reading.preferredAccidentals, viewOf(songKey), reading.chordOffset());
    // Chords and key may be moved by different offsets, and each result may need sharps where the
    // other needs flats.
    const PreferredAccidentals keyAccidentals =
        ChordTransposer::forKey(reading.preferredAccidentals, viewOf(songKey), reading.transposeOffset);
    std::optional<std::string> tonic;
    if (reading.degrees) tonic = NashvilleNumbers::tonicName(viewOf(songKey), reading.nashvilleMinor);
    const Naming naming{reading, songKey, chordAccidentals, tonic};

    SongSheet sheet;
    sheet.title = input.title;
    sheet.subtitle = trimmedOrNone(input.artist);
    sheet.note = trimmedOrNone(input.note);
    sheet.sections = SectionWalk(naming, input, labels).run(document);

    if (input.showChords && input.showDiagrams && input.diagrams) {
        // Names are collected with the same notation, accidentals and offset as the printed chord
        // names, so diagrams match them. In degree mode the diagrams still carry chord names.
        const auto used = UsedChords::of(document, reading.chordNotation, chordAccidentals, input.musicalKey,
                                         reading.chordOffset());
        // Stays empty for instruments other than guitar and ukulele.
        std::optional<FrettedInstrument> fretted;
        if (reading.instrument == InstrumentMode::guitar) fretted = FrettedInstrument::guitar;
        if (reading.instrument == InstrumentMode::ukulele) fretted = FrettedInstrument::ukulele;
        const AuthoredChordShapes authored = AuthoredChordShapes::of(document, fretted, reading.chordOffset());
        for (const auto& name : used) {
            // A shape written in the song itself is offered to the lookup under the chord's final
            // name. When the lookup has no diagram for a name, that name is skipped.
            std::optional<ChordVoicing> shape;
            if (!authored.isEmpty()) shape = authored[name];
            if (auto diagram = input.diagrams(name, shape)) sheet.diagrams.push_back(std::move(*diagram));
        }
    }

    if (reading.showMetadata) {
        // Outside degree mode only the stored key is printed. Without one the key fact is left
        // out, even when songKey holds a value.
        const std::string storedKey = input.musicalKey ? text::trim(*input.musicalKey) : std::string();
        if (tonic) {
            sheet.meta.push_back({labels.key, naming.oneText() + " = " +
                                                  ChordTransposer::transposeChord(*tonic, reading.transposeOffset,
                                                                                  reading.chordNotation,
                                                                                  keyAccidentals)});
        } else if (!storedKey.empty()) {
            sheet.meta.push_back({labels.key, ChordTransposer::transposeChord(storedKey, reading.transposeOffset,
                                                                              reading.chordNotation, keyAccidentals)});
        }
        // Capo, tempo and duration appear only above zero, so a capo of 0 prints nothing.
        if (reading.usesCapo() && reading.capo > 0) sheet.meta.push_back({labels.capo, std::to_string(reading.capo)});
        if (input.bpm && *input.bpm > 0) sheet.meta.push_back({labels.bpm, std::to_string(*input.bpm)});
        if (input.timeSignature && !input.timeSignature->empty())
            sheet.meta.push_back({labels.time, *input.timeSignature});
        if (input.durationSec && *input.durationSec > 0)
            sheet.meta.push_back({labels.duration, formatDuration(*input.durationSec)});
    }
    return sheet;
}

}  // namespace bramet

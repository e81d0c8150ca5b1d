/*
 * Works out, from one score and the settings, the values the sheet is laid out from. composeSheet
 * fills one SheetComposition from top to bottom, and later steps read fields set by earlier ones:
 * transposition and capo, the song key, the line settings, then chords, lines and proposals. Two
 * transpositions run side by side: the effective one names keys, the shape one names the chords
 * drawn. The badge, divider and banner texts are made from a finished composition, and
 * proposalsFor keeps a cache that outlives the call.
 */
#include "features/viewer/presentation/layout/sheet_composition.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/key_change_finder.hpp"
#include "features/songs/domain/utils/chords/key_changes.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"
#include "features/songs/domain/utils/chords/nashville_numbers.hpp"
#include "features/songs/domain/utils/chords/used_chords.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"

namespace bramet {

namespace {

const SheetWords kKeyChange{"Key change", "Cambio de tonalidad", "Cambio di tonalità"};

bool isRoman(const ViewerSettings& s) { return s.degrees == ChordNotation::roman; }

// A score whose content holds no ChordPro text gives an empty string, so composeSheet goes on with
// empty text.
std::string compositionTextOf(const Score& score) {
    if (const auto* t = chordProTextOf(score.content())) return *t;
    return {};
}

// The proposals' document lines become positions in the visible lines:
// the first visible line at or after the document line, stepped back over
// the chorus labels just before it. The first proposal at a position wins.
std::vector<ProposalAnchor> anchorProposals(const std::vector<VisibleScoreLine>& lines,
                                            const std::vector<std::pair<int, KeyChangeProposal>>& proposals) {
    std::vector<ProposalAnchor> out;
    for (const auto& [docLine, proposal] : proposals) {
        // Lines without a sourceIndex can't match. With source indices 0, none, 4, 5 and a
        // proposal at 3, the match is position 2, and the step back over the line without an index
        // makes it 1.
        auto it = std::find_if(lines.begin(), lines.end(), [docLine = docLine](const VisibleScoreLine& v) {
            return v.sourceIndex && *v.sourceIndex >= docLine;
        });
        // A proposal behind the last visible source line has nothing to stand above and is
        // dropped.
        if (it == lines.end()) continue;
        auto pos = static_cast<int>(it - lines.begin());
        while (pos > 0 && !lines[static_cast<std::size_t>(pos - 1)].sourceIndex) --pos;
        bool taken = std::any_of(out.begin(), out.end(), [pos](const ProposalAnchor& a) { return a.visibleIndex == pos; });
        if (!taken) out.push_back(ProposalAnchor{pos, docLine, proposal});
    }
    return out;
}

}  // namespace

std::string prettyKey(std::string_view key) {
    static const std::string_view roots[] = {"sol", "do", "re", "mi", "fa", "la", "si"};
    auto lowerPrefix = [&](std::string_view root) {
        if (key.size() < root.size()) return false;
        for (std::size_t i = 0; i < root.size(); ++i) {
            // tolower needs a value in the unsigned char range; a plain char holding a UTF-8 byte
            // may be negative.
            if (std::tolower(static_cast<unsigned char>(key[i])) != root[i]) return false;
        }
        return true;
    };
    auto accidentalAt = [&](std::size_t n) { return key.size() > n && (key[n] == 'b' || key[n] == '#' || key[n] == 'B'); };
    auto replaced = [&](std::size_t n) {
        // The accidental "b" is matched without regard to case, like the root.
        std::string out(key.substr(0, n));
        out += (key[n] == '#') ? "♯" : "♭";
        out += key.substr(n + 1);
        return out;
    };
    // Syllable roots are tried first and count only with an accidental right behind them: "Sib" is
    // split after 2 bytes, "Bb" falls through to the letter test and is split after 1, and "Do"
    // passes neither test and comes back unchanged.
    for (auto root : roots) {
        if (lowerPrefix(root) && accidentalAt(root.size())) return replaced(root.size());
    }
    if (!key.empty()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
        if (c >= 'a' && c <= 'g' && accidentalAt(1)) return replaced(1);
    }
    return std::string(key);
}

// The order of the steps matters: degreesShown() reads lineSettings, and nashvilleNamesFor reads
// keysPerLine, the key fields and the shape transposition, so these have to be set before either
// is called.
SheetComposition composeSheet(const Score& score, const ViewerSettings& settings, const SheetRequest& request) {
    SheetComposition c;
    const std::string text = compositionTextOf(score);
    c.document = ChordProParser::parse(text);
    c.base = request.lyricsOnly ? settings.copyWith({.showChords = false}) : settings;
    const auto& base = c.base;
    c.effectiveTransposition = base.transposeOffset + request.itemTransposition.value_or(0);
    c.capoInEffect = request.itemCapo.value_or(base.capo);
    c.capoInstrument =
        base.instrumentMode == InstrumentMode::guitar || base.instrumentMode == InstrumentMode::ukulele;
    // A capo raises what the shapes sound, so they are written that much lower: +2 with a capo at
    // 3 gives -1 on a guitar but stays +2 on a keyboard.
    c.shapeTransposition = c.capoInstrument ? c.effectiveTransposition - c.capoInEffect : c.effectiveTransposition;
    // Kept apart from songKey, which is worked out with the text as well: a missing storedKey is
    // what puts the "?" behind the degree label.
    if (score.musicalKey() && !text::isBlank(*score.musicalKey())) c.storedKey = text::trim(*score.musicalKey());
    c.songKey = KeyDetector::songKey(score.musicalKey() ? std::optional<std::string_view>(*score.musicalKey())
                                                         : std::nullopt,
                                     text);
    if (base.degrees) c.degreeTonic = NashvilleNumbers::tonicName(c.songKey, base.nashvilleMinor);

    auto songKeyView = c.songKey ? std::optional<std::string_view>(*c.songKey) : std::nullopt;
    // nashvilleKey takes the song key only when a tonic was found, and degreesShown() goes by that
    // field, not by base.degrees. The accidentals are chosen for the shape transposition, as the
    // chords are drawn with it.
    c.lineSettings = base.copyWith({
        .fontSize = request.fitFontSize.value_or(base.fontSize),
        .transposeOffset = c.shapeTransposition,
        .preferredAccidentals = ChordTransposer::forKey(base.preferredAccidentals, songKeyView, c.shapeTransposition),
        .capo = c.capoInEffect,
        .nashvilleKey = c.degreeTonic ? c.songKey : std::nullopt,
    });
    // For keys named at sounding pitch, so neither the capo nor the reader's accidental preference
    // enters into it.
    c.keyAccidentals = ChordTransposer::forKey(PreferredAccidentals::automatic, songKeyView, c.effectiveTransposition);
    if (c.degreeTonic) {
        std::string label = isRoman(base) ? "I" : "1";
        label += " = ";
        label += ChordTransposer::transposeChord(*c.degreeTonic, c.effectiveTransposition, base.chordNotation,
                                                 c.keyAccidentals);
        // A tonic of G moved by +2 reads "1 = A?" without a stored key and "1 = A" with one.
        if (!c.storedKey) label += "?";
        c.degreeLabel = label;
    }

    const auto& ls = c.lineSettings;
    if (ls.showsChordDiagrams() && ls.showChords) {
        c.stripChords = UsedChords::of(c.document, ls.chordNotation, ls.preferredAccidentals, score.musicalKey(),
                                       c.shapeTransposition);
    }
    // Has to be filled before nashvilleNamesFor runs below; while it is empty, each line counts as
    // standing before any key change.
    if (c.degreesShown()) c.keysPerLine = KeyChanges::of(c.document);
    c.diagramNames = UsedChords::diagramNames(c.document, ls.chordNotation, ls.preferredAccidentals,
                                              score.musicalKey(), c.shapeTransposition);
    if (c.degreesShown()) {
        // emplace leaves an existing entry alone, so a name from the line above wins over a degree
        // label spelled the same.
        for (auto& [label, name] : c.nashvilleNamesFor(std::nullopt)) c.diagramNames.emplace(label, name);
    }

    bool fretted = base.instrumentMode != InstrumentMode::keyboard;
    bool hideTabs = VisibleScoreLines::hideTabsFor(c.document, fretted, base.showChords);
    VisibleLineOptions options{.labelChoruses = true, .showKeyChanges = c.degreesShown() && base.showChords};
    c.lines = VisibleScoreLines::of(c.document, hideTabs, options);
    if (!base.showChords) c.lines = VisibleScoreLines::withoutChords(c.lines);

    // The anchors are indices into c.lines, so the lines must be final by now; adding or removing
    // one afterwards would shift them.
    if (request.offerKeyChanges && !request.measuring && c.degreesShown() && base.showChords) {
        c.proposals = anchorProposals(c.lines, proposalsFor(text, score.musicalKey()));
    }
    return c;
}

ViewerSettings SheetComposition::settingsForLine(const VisibleScoreLine& line) const {
    // A line without a key of its own counts from the song key already in lineSettings.
    if (!degreesShown() || !line.key) return lineSettings;
    return lineSettings.copyWith({.nashvilleKey = line.key});
}

// Named at sounding pitch, with accidentals fitted to this key and not to the song key. A tonic of
// G moved by +2 gives "Key change · 1 = A" in English.
std::string SheetComposition::keyChangeText(const std::optional<std::string>& key, SectionLanguage language) const {
    auto tonic = NashvilleNumbers::tonicName(key, base.nashvilleMinor);
    if (!tonic) return {};
    auto keyView = key ? std::optional<std::string_view>(*key) : std::nullopt;
    auto accidentals = ChordTransposer::forKey(PreferredAccidentals::automatic, keyView, effectiveTransposition);
    auto name = prettyKey(ChordTransposer::transposeChord(*tonic, effectiveTransposition, base.chordNotation, accidentals));
    std::string out(kKeyChange.in(language));
    out += " · ";
    out += isRoman(base) ? "I" : "1";
    out += " = ";
    out += name;
    return out;
}

std::map<std::string, std::string> SheetComposition::nashvilleNamesFor(const std::optional<std::string>& key) const {
    std::vector<ChordProLine> lines;
    for (std::size_t i = 0; i < document.lines.size(); ++i) {
        std::optional<std::string> inEffect = i < keysPerLine.size() ? keysPerLine[i] : std::nullopt;
        // Two empty optionals compare equal, so asking with no key collects the lines before the
        // first change, and songKey then stands in for the key below.
        if (inEffect == key) lines.push_back(document.lines[i]);
    }
    auto notation = lineSettings.chordNotation == ChordNotation::german ? ChordNotation::angloSaxon
                                                                         : lineSettings.chordNotation;
    std::optional<std::string> stored;
    if (storedKey) stored = storedKey;
    return UsedChords::nashvilleNames(document, notation, lines, key ? key : songKey, base.nashvilleMinor,
                                      lineSettings.preferredAccidentals, isRoman(base), stored,
                                      shapeTransposition);
}

std::optional<std::string> keyBadgeText(const SheetComposition& sheet) {
    if (!sheet.base.showMetadata) return std::nullopt;
    std::string text;
    if (sheet.degreeLabel) {
        text = *sheet.degreeLabel;
    } else if (sheet.storedKey) {
        text = ChordTransposer::transposeChord(*sheet.storedKey, sheet.effectiveTransposition,
                                               sheet.base.chordNotation, sheet.keyAccidentals);
    } else {
        return std::nullopt;
    }
    // The name is already moved; the number tells by how much. to_string brings its own minus, so
    // only a rise needs a sign: " (+2)", " (-3)".
    if (int e = sheet.effectiveTransposition; e != 0) {
        text += " (";
        if (e > 0) text += "+";
        text += std::to_string(e);
        text += ")";
    }
    return text;
}

ProposalBannerText proposalBannerOf(const SheetComposition& sheet, const KeyChangeProposal& proposal) {
    const auto& base = sheet.base;
    int e = sheet.effectiveTransposition;
    auto accidentals = ChordTransposer::forKey(PreferredAccidentals::automatic, proposal.to, e);
    ProposalBannerText out;
    out.keyName = prettyKey(ChordTransposer::transposeChord(proposal.to, e, base.chordNotation, accidentals));
    out.step = KeyChangeFinder::semitones(proposal);
    // If no tonic can be worked out, the proposed key itself stands in the badge.
    auto tonic = NashvilleNumbers::tonicName(proposal.to, base.nashvilleMinor).value_or(proposal.to);
    // The "?" is unconditional, unlike in composeSheet, where a stored key removes it.
    out.badge = std::string(isRoman(base) ? "I" : "1") + " = " +
                ChordTransposer::transposeChord(tonic, e, base.chordNotation, accidentals) + "?";
    return out;
}

// The reference points into the cache and holds only until a later call empties it, so use or copy
// the list before asking about another text. Text and stored key both belong to the cache key
// because the finder is given both.
const std::vector<std::pair<int, KeyChangeProposal>>& proposalsFor(const std::string& text,
                                                                   const std::optional<std::string>& musicalKey) {
    using Key = std::pair<std::string, std::optional<std::string>>;
    static std::map<Key, std::vector<std::pair<int, KeyChangeProposal>>> cache;
    Key key{text, musicalKey};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // Tested only on a miss and before inserting: 17 entries can be held, and the next new text or
    // key clears them all.
    if (cache.size() > 16) cache.clear();
    std::vector<std::string> split;
    {
        std::size_t start = 0;
        while (true) {
            auto nl = text.find('\n', start);
            // Empty lines are kept, also the one behind a final newline: "a\n" gives "a" and "".
            // An empty text gives one empty line, so split is never empty.
            split.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    std::vector<std::pair<int, KeyChangeProposal>> list;
    auto keyView = musicalKey ? std::optional<std::string_view>(*musicalKey) : std::nullopt;
    for (const auto& p : KeyChangeFinder::find(text, keyView)) {
        // The number of text lines ahead of the proposal, clamped so that the loop below can't run
        // past split.
        auto n = static_cast<std::size_t>(std::clamp(p.line, 0, static_cast<int>(split.size())));
        std::string head;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) head += '\n';
            head += split[i];
        }
        // Text lines and document lines need not pair up, so the text ahead of the proposal is
        // parsed and its lines counted. If 5 text lines parse into 3 document lines, the proposal
        // belongs to index 3.
        int docLine = n == 0 ? 0 : static_cast<int>(ChordProParser::parse(head).lines.size());
        list.emplace_back(docLine, p);
    }
    return cache.emplace(std::move(key), std::move(list)).first->second;
}

}  // namespace bramet

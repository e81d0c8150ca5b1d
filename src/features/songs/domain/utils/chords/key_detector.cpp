/*
 * Scores the 24 major and minor keys against the chords of a song and names the best one. Chords
 * are pulled out of the text, then summed into twelve pitch-class weights, which are correlated
 * with a major and a minor profile turned to each tonic. Line endings and the first and last chord
 * add small bonuses on top. A song's own key field goes before detection, and the last detected
 * text and its key are kept in one process-wide entry behind a mutex. Reading a written {key} uses
 * neither the scoring nor that entry.
 */
#include "features/songs/domain/utils/chords/key_detector.hpp"

#include <array>
#include <cmath>
#include <mutex>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"
#include "features/songs/domain/utils/chords/chord_regex.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/chords/chord_utils.hpp"
#include "features/songs/domain/utils/chordpro/chordpro_visual_converter.hpp"

namespace bramet {

namespace {

using Profile = std::array<double, 12>;

// Weights by interval above the tonic.
constexpr Profile kMajorProfile{5.0, 2.0, 3.5, 2.0, 4.5, 4.0, 2.0, 4.5, 2.0, 3.5, 1.5, 4.0};
constexpr Profile kMinorProfile{5.0, 2.0, 3.5, 4.5, 2.0, 4.0, 2.0, 4.5, 3.5, 2.0, 1.5, 4.0};

using KeyNames = std::array<std::string_view, 12>;
// Indexed by pitch class, C = 0. The major tables differ only at 6 (F# or Gb), the minor ones at
// 1, 3, 6 and 8, so the choice between them changes the spelling and never the key.
constexpr KeyNames kMajorSharp{"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr KeyNames kMajorFlat{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr KeyNames kMinorSharp{"Cm", "C#m", "Dm", "D#m", "Em", "Fm", "F#m", "Gm", "G#m", "Am", "Bbm", "Bm"};
constexpr KeyNames kMinorFlat{"Cm", "Dbm", "Dm", "Ebm", "Em", "Fm", "Gbm", "Gm", "Abm", "Am", "Bbm", "Bm"};

const text::Regex& keyBracketGroup() {
    static const text::Regex pattern(R"(\[([^\]]+)\])");
    return pattern;
}

bool containsText(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

std::string lowerOrEmpty(const std::optional<std::string>& s) {
    return s ? text::toLower(*s) : std::string();
}

std::optional<int> rootPitchClass(const MusicalChord& chord) {
    return ChordTransposer::getPitchClass(chord.root);
}

std::vector<std::string> words(std::string_view line) {
    static const text::Regex blanks(R"(\s+)");
    std::vector<std::string> out;
    for (const auto& w : blanks.split(text::trim(std::u16string_view(text::toUtf16(line))))) {
        if (!w.empty()) out.push_back(text::toUtf8(w));
    }
    return out;
}

// A line of chords-over-lyrics text that holds mostly chords.
bool isPlainChordText(std::string_view line) {
    if (text::isBlank(line)) return false;
    const auto ws = words(line);
    std::size_t chords = 0;
    for (const auto& w : ws) {
        if (ChordUtils::parseChord(w)) ++chords;
    }
    // Three chords among four words pass (0.75), two among three do not (0.67), so a longer lyric
    // line with one word that happens to read as a chord is left out.
    return chords > 0 && static_cast<double>(chords) >= 0.7 * static_cast<double>(ws.size());
}

Profile songProfile(const std::vector<MusicalChord>& chords) {
    Profile p{};
    for (const auto& chord : chords) {
        const auto r = rootPitchClass(chord);
        if (!r) continue;
        const std::string v = lowerOrEmpty(chord.variation);
        const std::string e = lowerOrEmpty(chord.extension);
        const std::string a = lowerOrEmpty(chord.alterations);
        // The root weighs 1, third and fifth 0.5 each, a seventh 0.25. Root 9 with variation "m"
        // and extension "7" adds 1 at 9, 0.5 at 0 and at 4, and 0.25 at 7; the modulo wraps notes
        // past the octave.
        p[*r] += 1.0;
        const int third = (v == "m" || containsText(v, "dim")) ? 3 : (v == "sus" || v == "sus4") ? 5 : 4;
        p[(*r + third) % 12] += 0.5;
        const int fifth = (containsText(v, "dim") || containsText(a, "b5")) ? 6 : (v == "aug" || containsText(a, "#5")) ? 8 : 7;
        p[(*r + fifth) % 12] += 0.5;
        if (containsText(e, "7")) p[(*r + (containsText(e, "maj7") ? 11 : 10)) % 12] += 0.25;
    }
    return p;
}

// How often phrases (lines) end on each pitch class, as shares of all endings.
std::optional<Profile> phraseEndingProfile(const std::u16string& text) {
    Profile counts{};
    double total = 0;
    for (const auto& line : text::splitLines(std::u16string_view(text))) {
        const auto groups = keyBracketGroup().all(line);
        if (groups.empty()) continue;
        // Only the last group of a line counts: when it is an annotation or no chord, the line is
        // left out of the total as well, so the shares still add up to 1.
        const std::string last = text::toUtf8(text::trim(*groups.back().group(1)));
        if (last.starts_with("*")) continue;
        const auto chord = ChordUtils::parseChord(last);
        if (!chord) continue;
        const auto r = rootPitchClass(*chord);
        if (!r) continue;
        counts[*r] += 1;
        total += 1;
    }
    if (total == 0) return std::nullopt;
    for (auto& c : counts) c /= total;
    return counts;
}

bool prefersFlats(const std::vector<MusicalChord>& chords) {
    int sharps = 0, flats = 0;
    for (const auto& chord : chords) {
        if (containsText(chord.root, "#")) ++sharps;
        if (chord.bassNote && containsText(*chord.bassNote, "#")) ++sharps;
        // The search is case-sensitive, so the root "B" is not taken for a flat. A tie, such as no
        // accidentals at all, goes to the sharp names.
        if (containsText(chord.root, "b")) ++flats;
        if (chord.bassNote && containsText(*chord.bassNote, "b")) ++flats;
    }
    return sharps < flats;
}

double pearson(const Profile& x, const Profile& y) {
    double meanX = 0, meanY = 0;
    for (int i = 0; i < 12; ++i) meanX += x[i], meanY += y[i];
    meanX /= 12;
    meanY /= 12;
    double products = 0, squaresX = 0, squaresY = 0;
    for (int i = 0; i < 12; ++i) {
        const double dx = x[i] - meanX, dy = y[i] - meanY;
        products += dx * dy;
        squaresX += dx * dx;
        squaresY += dy * dy;
    }
    // A profile with equal weights everywhere has no variance; it scores 0 instead of 0/0, which
    // would be NaN.
    if (squaresX == 0 || squaresY == 0) return 0;
    return products / std::sqrt(squaresX * squaresY);
}

Profile rotated(const Profile& profile, int tonic) {
    Profile out{};
    // Moves the tonic's weight from index 0 to index `tonic`: for 7, out[7] takes profile[0] and
    // out[2] takes profile[7], as 2 - 7 = -5 wraps to 7. The difference runs from -11 to 11, so it
    // must be wrapped before indexing.
    for (int i = 0; i < 12; ++i) out[i] = profile[pitchClassMod(i - tonic)];
    return out;
}

std::optional<MusicalChord> parseTrimmed(std::u16string_view s) {
    return ChordUtils::parseChord(text::toUtf8(text::trim(s)));
}

// The mutex guards the three other fields, which are written together so that `key` always belongs
// to `text`. An empty key is a stored result too: the text had no chord.
struct SongKeyCache {
    std::mutex mutex;
    bool filled = false;
    std::string text;
    std::string key;
};

SongKeyCache& songKeyCache() {
    static SongKeyCache cache;
    return cache;
}

}  // namespace

std::vector<MusicalChord> KeyDetector::extractChordsSequence(std::string_view input) {
    const std::u16string text = text::toUtf16(input);
    std::vector<MusicalChord> chords;
    for (const auto& m : keyBracketGroup().all(text)) {
        const std::u16string_view inner = text::trim(*m.group(1));
        if (inner.starts_with(u"*")) continue;  // an annotation
        if (auto chord = parseTrimmed(inner)) chords.push_back(std::move(*chord));
    }
    // Bracketed chords win outright: the fallbacks below run only when not one group could be
    // read. Any '[' in the text also rules out the word-by-word search further down.
    if (!chords.empty()) return chords;

    const auto lines = text::splitLines(std::u16string_view(text));
    if (text.find(u'[') != std::u16string::npos) {
        // Bracketed text without a readable chord group: look inside lines
        // made only of bracket groups (an intro written as one group).
        for (const auto& line : lines) {
            if (!isChordLine(std::u16string_view(line))) continue;
            for (const auto& m : ChordRegex::visualPattern().all(line)) {
                if (auto chord = parseTrimmed(*m.group(0))) chords.push_back(std::move(*chord));
            }
        }
        return chords;
    }
    for (const auto& line : lines) {
        const std::string utf8 = text::toUtf8(line);
        if (!isPlainChordText(utf8)) continue;
        for (const auto& w : words(utf8)) {
            if (auto chord = ChordUtils::parseChord(w)) chords.push_back(std::move(*chord));
        }
    }
    return chords;
}

std::string KeyDetector::detectKeyFromText(std::string_view input) {
    const auto chords = extractChordsSequence(input);
    if (chords.empty()) return "";

    const Profile profile = songProfile(chords);
    const bool flats = prefersFlats(chords);
    const auto endings = phraseEndingProfile(text::toUtf16(input));
    const KeyNames& majorNames = flats ? kMajorFlat : kMajorSharp;
    const KeyNames& minorNames = flats ? kMinorFlat : kMinorSharp;

    // Adds to one mode only, chosen by the chord's variation, and only at the chord's own tonic; a
    // root without a pitch class equals no tonic and adds nothing.
    auto bonus = [](const MusicalChord& chord, int tonic, double amount, double& major, double& minor) {
        if (rootPitchClass(chord) != tonic) return;
        (lowerOrEmpty(chord.variation) == "m" ? minor : major) += amount;
    };

    std::string best;
    double bestScore = -999;
    for (int t = 0; t < 12; ++t) {
        double major = pearson(profile, rotated(kMajorProfile, t));
        double minor = pearson(profile, rotated(kMinorProfile, t));
        // Both modes gain the same share, so endings help pick the tonic but not between major and
        // minor. With half of the phrases ending on G, G and Gm each get 0.125.
        if (endings) {
            major += 0.25 * (*endings)[t];
            minor += 0.25 * (*endings)[t];
        }
        bonus(chords.front(), t, 0.1, major, minor);
        bonus(chords.back(), t, 0.2, major, minor);
        // Strict comparisons: ties keep the earlier key, NaN never wins.
        if (major > bestScore) {
            best = majorNames[t];
            bestScore = major;
        }
        if (minor > bestScore) {
            best = minorNames[t];
            bestScore = minor;
        }
    }
    return best;
}

std::optional<std::string> KeyDetector::songKey(std::optional<std::string_view> keyField, std::string_view text) {
    if (keyField && !text::isBlank(*keyField)) return text::trim(*keyField);

    auto& cache = songKeyCache();
    std::optional<std::string> key;
    {
        std::lock_guard lock(cache.mutex);
        if (cache.filled && cache.text == text) key = cache.key;
    }
    if (!key) {
        // Detection runs outside the lock, so one slow text never blocks a
        // caller that asks about another; the last writer wins the one entry.
        key = detectKeyFromText(text);
        std::lock_guard lock(cache.mutex);
        cache.filled = true;
        cache.text = std::string(text);
        cache.key = *key;
    }
    if (key->empty()) return std::nullopt;
    return key;
}

std::optional<std::string> KeyDetector::writtenIn(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    // Only the directive's name ignores case; the key name must match exactly, so "F#m" is read
    // while "g" and "G minor" give none. A first directive that fails is not followed by a search
    // for a later one.
    static const text::Regex directive(R"(\{\s*key\s*:\s*([^}]*)\})", text::RegexOption::caseInsensitive);
    static const text::Regex keyName(R"(^[A-G][#b]?m?$)");
    const std::u16string subject = text::toUtf16(*text);
    const auto m = directive.search(subject);
    if (!m) return std::nullopt;
    const std::u16string_view value = text::trim(*m->group(1));
    if (!keyName.test(value)) return std::nullopt;
    return text::toUtf8(value);
}

}  // namespace bramet

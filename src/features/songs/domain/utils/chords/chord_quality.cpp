/*
 * Works out which tones a chord's suffix stands for. The parts of a chord are joined and mapped to
 * one canonical spelling, which intervalsOf takes apart piece by piece until a bare number or
 * nothing is left, and then builds up as a set of semitones. If a spelling cannot be read,
 * resolveIntervals moves along the chain of simpler suffixes and reports the one that worked.
 * explicitSevenPlus stands apart: it rewrites chord text, and has to run before the suffix is made
 * canonical, since "7+" becomes "maj7" there.
 */
#include "features/songs/domain/utils/chords/chord_quality.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_notation_system.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

// Spellings that differ from the canonical one, looked up with letter case intact because "M7" and
// "m7" are different chords. Keys and values are views of string literals, so they stay valid for
// the whole run.
const std::unordered_map<std::string_view, std::string_view>& aliases() {
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"", "major"},        {"maj", "major"},      {"M", "major"},
        {"m", "minor"},       {"min", "minor"},      {"mi", "minor"},       {"-", "minor"},
        {"m7", "m7"},         {"min7", "m7"},        {"-7", "m7"},
        {"M7", "maj7"},       {"^7", "maj7"},        {"ma7", "maj7"},       {"7+", "maj7"},
        {"7M", "maj7"},
        {"m7+", "mmaj7"},     {"m7M", "mmaj7"},      {"m/maj7", "mmaj7"},   {"minmaj7", "mmaj7"},
        {"mMaj7", "mmaj7"},   {"mM7", "mmaj7"},
        {"M9", "maj9"},       {"^9", "maj9"},
        {"mMaj9", "mmaj9"},
        {"+", "aug"},         {"+5", "aug"},         {"aug5", "aug"},       {"#5", "aug"},
        {"7+5", "aug7"},      {"7#5", "aug7"},
        {"9+5", "aug9"},      {"9#5", "aug9"},
        {"o", "dim"},         {"°", "dim"},
        {"o7", "dim7"},       {"°7", "dim7"},
        {"h", "m7b5"},        {"ø", "m7b5"},         {"m7-5", "m7b5"},      {"min7b5", "m7b5"},
        {"7-5", "7b5"},
        {"sus", "sus4"},      {"sus11", "sus4"},     {"4", "sus4"},
        {"2", "sus2"},
        {"7/4", "7sus4"},
        {"m7/4", "m7sus4"},
        {"6+", "6"},
        {"m6+", "m6"},
        {"6/9", "69"},
        {"m6/9", "m69"},
        {"7/9", "9"},
        {"m7/9", "m9"},       {"-9", "m9"},          {"m-9", "m9"},
    };
    return table;
}

std::string removeParentheses(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '(' && c != ')') out += c;
    }
    return out;
}

std::string eraseAll(std::string s, std::string_view what) {
    // The search resumes at the same position because the text after the match has moved there.
    // `what` must not be empty, or it would be found there without end.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
    return s;
}

bool contains(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

// Added-tone numbers and where they sound; other numbers add nothing.
std::optional<int> addedToneInterval(std::string_view digits) {
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text has to be a number that fits an int; a number too large adds no tone instead
    // of a wrong one.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    switch (number) {
        // Added tones sit above the octave, so add2 and add9 are both 14 and add4 and add11 both
        // 17; the sixth stays within it.
        case 2: case 9: return 14;
        case 4: case 11: return 17;
        case 6: return 9;
        case 13: return 21;
        default: return std::nullopt;
    }
}

}  // namespace

std::string ChordQuality::suffixOf(const MusicalChord& chord) {
    // Joining the parts makes it unimportant where the grammar cut them. CM7 is read as "M" and
    // "7", because letter case is ignored there, and still gives "M7" and so "maj7".
    return canonicalSuffix(chord.variation.value_or("") + chord.extension.value_or("") +
                           chord.alterations.value_or(""));
}

std::string ChordQuality::canonicalSuffix(std::string_view suffix) {
    // Without parentheses 7(b9) and 7b9 become the same suffix.
    const std::string cleaned = text::trim(removeParentheses(suffix));
    if (cleaned.empty()) return "major";
    const auto& table = aliases();
    if (const auto it = table.find(cleaned); it != table.end()) return std::string(it->second);
    // The lower-case lookup is a second try for spellings such as "Min7", which is not in the
    // table as written but maps to "m7" through "min7".
    const std::string lower = text::toLower(cleaned);
    const auto it = table.find(lower);
    if (it == table.end()) return cleaned;
    // Lower-casing must not turn a major "M7" into the minor "m7".
    if (lower == "m" || lower == "m7" || lower == "m9") return cleaned;
    return std::string(it->second);
}

// Strips one feature after another from the text, so the order of the steps matters. For "m7b5"
// the alteration b5 is set aside, "m" sets the minor third and "7" the seventh, giving 0 3 7 10;
// b5 then moves 7 to 6, so the result is 0 3 6 10.
std::optional<std::vector<int>> ChordQuality::intervalsOf(std::string_view canonical) {
    std::string s(canonical);
    if (s == "major") s.clear();
    else if (s == "minor") s = "m";

    std::set<std::string> alterations;
    {
        // Alterations go first, since their digits would spoil the exact comparison of what is
        // left. A plus is recorded as a sharp and a minus as a flat, so "-5" and "b5" fall
        // together in the set.
        static const text::Regex alteration(R"((b|#|\+|-)(5|9|11|13))");
        const std::u16string subject = text::toUtf16(s);
        for (const auto& m : alteration.all(subject)) {
            const std::string sign = m.str(1);
            std::string recorded(1, sign == "+" || sign == "#" ? '#' : 'b');
            recorded.append(m.str(2));
            alterations.insert(std::move(recorded));
        }
        s = text::toUtf8(alteration.replaceAll(std::u16string_view(subject), std::u16string_view(u"")));
    }
    if (contains(s, "alt")) {
        s = eraseAll(s, "alt");
        // "alt" stands for a raised ninth and a lowered thirteenth here, and alone it also implies
        // the seventh: both "alt" and "7alt" give 0 4 7 10 15 20.
        alterations.insert("#9");
        alterations.insert("b13");
        if (s.empty()) s = "7";
    }

    bool minor = false;
    // The minor "m" has to go before "maj" is tested: "mmaj7" leaves "maj7" and then "7", so both
    // flags are set. "maj7" itself must not lose its "m".
    if (s.starts_with("mmaj") || (s.starts_with("m") && !s.starts_with("maj"))) {
        minor = true;
        s.erase(0, 1);
    }
    bool majorSeventh = false;
    if (s.starts_with("maj")) {
        majorSeventh = true;
        s.erase(0, 3);
    }
    int fifth = 7;
    bool diminishedSeventh = false;
    if (s.starts_with("dim")) {
        s.erase(0, 3);
        fifth = 6;
        minor = true;
        // The 7 of "dim7" is used up here, because its seventh lies at 9 semitones. Left in the
        // text, it would be read below as the ordinary seventh at 10.
        if (s.starts_with("7")) {
            s.erase(0, 1);
            diminishedSeventh = true;
        }
    } else if (s.starts_with("aug")) {
        s.erase(0, 3);
        fifth = 8;
    }
    const bool sus2 = contains(s, "sus2");
    const bool sus4 = contains(s, "sus4");
    // Taken out so that "7sus4" leaves a plain "7" for the comparison below.
    s = eraseAll(eraseAll(s, "sus2"), "sus4");

    std::vector<int> added;
    {
        static const text::Regex addedTone(R"(add(\d+))");
        const std::u16string subject = text::toUtf16(s);
        for (const auto& m : addedTone.all(subject)) {
            // A number without a tone is passed over, but its text is still removed below, so it
            // does not make the suffix unreadable.
            if (const auto interval = addedToneInterval(m.str(1))) added.push_back(*interval);
        }
        s = text::toUtf8(addedTone.replaceAll(std::u16string_view(subject), std::u16string_view(u"")));
    }

    bool power = false, sixth = false, seventh = false;
    int extension = 0;
    // Whatever remains must equal one of these forms exactly, or the suffix has no interval set.
    // With nothing left, a bare "maj" still gets its major seventh.
    if (s.empty()) seventh = majorSeventh;
    else if (s == "5") power = true, seventh = majorSeventh;
    else if (s == "6") sixth = true, seventh = majorSeventh;
    else if (s == "69") sixth = true, extension = 9, seventh = majorSeventh;
    else if (s == "7") seventh = true;
    else if (s == "9") seventh = true, extension = 9;
    else if (s == "11") seventh = true, extension = 11;
    else if (s == "13") seventh = true, extension = 13;
    else return std::nullopt;

    // An altered ninth or thirteenth implies the seventh (C(b9) is C7(b9)).
    if (!seventh && !sixth && added.empty()) {
        for (const auto& a : alterations) {
            if (a.ends_with("9") || a.ends_with("13")) seventh = true;
        }
    }

    std::set<int> tones{0};
    if (!power) {
        if (sus2) tones.insert(2);
        if (sus4) tones.insert(5);
        // A plain eleventh chord drops its third; m11 and maj11 keep it.
        const bool plainEleventh = extension == 11 && !minor && !majorSeventh && !alterations.contains("#11");
        // A suspended tone takes the place of the third, and a power chord skips this block,
        // leaving 0 and 7.
        if (!sus2 && !sus4 && !plainEleventh) tones.insert(minor ? 3 : 4);
    }
    tones.insert(fifth);
    if (sixth || diminishedSeventh) tones.insert(9);
    if (seventh && !diminishedSeventh) tones.insert(majorSeventh ? 11 : 10);
    // A thirteenth brings the ninth along but not the eleventh: "13" is 0 4 7 10 14 21.
    if (extension == 9 || extension == 11 || extension == 13) tones.insert(14);
    if (extension == 11) tones.insert(17);
    if (extension == 13) tones.insert(21);
    tones.insert(added.begin(), added.end());

    // Where each alteration moves its natural tone. No target is the source of another entry, so
    // the order in which they are applied does not change the result.
    struct Shift { std::string_view name; int from; int to; };
    static constexpr Shift shifts[] = {
        {"b5", 7, 6}, {"#5", 7, 8}, {"b9", 14, 13}, {"#9", 14, 15},
        {"b11", 17, 16}, {"#11", 17, 18}, {"b13", 21, 20}, {"#13", 21, 22},
    };
    for (const auto& a : alterations) {
        const auto* shift = std::find_if(std::begin(shifts), std::end(shifts),
                                         [&](const Shift& sh) { return sh.name == a; });
        if (shift == std::end(shifts)) return std::nullopt;
        // Erasing a tone that is absent does nothing, so an alteration can also add one: "7b9" has
        // no 14 and just gains 13. With b9 and #9 together both 13 and 15 remain.
        tones.erase(shift->from);
        tones.insert(shift->to);
    }
    return std::vector<int>(tones.begin(), tones.end());
}

// Collects candidates from closest to plainest: "m9" gives m9, m7, minor, and "7b9" gives 7b9, 7,
// major.
std::vector<std::string> ChordQuality::fallbackChain(std::string_view canonical) {
    const std::string suffix(canonical);
    std::vector<std::string> chain;
    // Several rules may propose the same suffix; the first place it was given is the one that
    // counts.
    auto append = [&chain](std::string entry) {
        if (std::find(chain.begin(), chain.end(), entry) == chain.end()) chain.push_back(std::move(entry));
    };
    append(suffix);

    const bool minor = suffix.starts_with("m") && !suffix.starts_with("maj");
    const bool majorSeventh = suffix.starts_with("maj") || suffix.starts_with("mmaj");

    static const text::Regex trailingAlteration(R"((b|#)(5|9|11|13)$|alt$)");
    // Just the last alteration is removed, so "7b9b13" yields "7b9". "alt" alone would leave
    // nothing and is not added.
    const std::string stripped = trailingAlteration.replaceAll(std::string_view(suffix), std::string_view(""));
    if (stripped != suffix && !stripped.empty()) append(stripped);

    static constexpr std::string_view extensions[] = {"13", "11", "9", "7"};
    // The list runs from high to low, so this finds the largest number in the suffix, and the loop
    // below offers the smaller ones.
    const auto* found = std::find_if(std::begin(extensions), std::end(extensions),
                                     [&](std::string_view e) { return contains(suffix, e); });
    if (found != std::end(extensions)) {
        // Built with append, not `literal + string`: g++ 12 warns falsely on that.
        auto prefixed = [](std::string_view prefix, std::string_view e) {
            std::string out(prefix);
            out.append(e);
            return out;
        };
        for (const auto* e = found + 1; e != std::end(extensions); ++e) {
            if (majorSeventh) {
                append(prefixed("maj", *e));
                if (minor) append(prefixed("mmaj", *e));
            } else if (minor) {
                append(prefixed("m", *e));
            } else {
                append(std::string(*e));
            }
        }
    }

    if (contains(suffix, "sus")) {
        static const text::Regex sus("sus[24]?");
        append(sus.replaceAll(std::string_view(suffix), std::string_view("")));
        append("sus4");
    }
    if (suffix.starts_with("dim")) append("dim");
    else if (suffix.starts_with("aug") || contains(suffix, "#5")) append("aug");
    append(minor ? "minor" : "major");

    // Removing "sus4" from a bare "sus4" leaves an empty entry, which must not reach a caller as a
    // suffix.
    std::erase(chain, std::string());
    return chain;
}

std::optional<ResolvedQuality> ChordQuality::resolveIntervals(const MusicalChord& chord) {
    // The chain contains major or minor, and both have intervals, so the search succeeds there at
    // the latest. C3 has no set for "3" and resolves as "major". The loop owns the temporary
    // chain, so the suffix can be moved out.
    for (auto& suffix : fallbackChain(suffixOf(chord))) {
        if (auto intervals = intervalsOf(suffix)) return ResolvedQuality{std::move(*intervals), std::move(suffix)};
    }
    return std::nullopt;
}

std::string ChordQuality::explicitSevenPlus(std::string_view chord, std::optional<std::string_view> key) {
    if (!key || text::isBlank(*key)) return std::string(chord);
    // The lookahead leaves E7+5 alone, where the plus already belongs to the 5, but accepts a bass
    // as in E7+/G#.
    static const text::Regex pattern(R"(^([A-G][#b]?)7\+(?=$|/))");
    const std::u16string subject = text::toUtf16(chord);
    const auto m = pattern.search(subject);
    if (!m) return std::string(chord);
    const auto root = ChordTransposer::getPitchClass(m->str(1));
    const auto tonic = ChordTransposer::getPitchClass(text::trim(*key));
    // The dominant lies seven semitones above the tonic: A is 9, and 16 modulo 12 is 4, which is
    // E. Without a readable root and key the chord stays as it is.
    if (!root || !tonic || pitchClassMod(*tonic + 7) != *root) return std::string(chord);
    // The match began with the root, so the first "7+" is the matched one, and what follows it,
    // such as a bass, is kept.
    const std::size_t at = chord.find("7+");
    std::string out(chord.substr(0, at));
    out += "7#5";
    out += chord.substr(at + 2);
    return out;
}

}  // namespace bramet

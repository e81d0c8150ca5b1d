/*
 * Folds capo notes written beside listening links into the chords of an imported song.
 * cleanImported splits the text and puts the lines to capoOfLine in turn, which accepts a line
 * only when nothing but one capo note is left after its known links are blanked out. Accepted
 * lines are dropped; the rest are joined and handed to raise, which moves the chords and then the
 * key by that capo.
 */
#include "features/songs/domain/utils/chordpro/listen_capo_lines.hpp"

#include <charconv>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

const Regex& urlTailPattern() {
    static const Regex k(R"([)\].,;:!?}]+$)");
    return k;
}

const Regex& gluedCapoPattern() {
    static const Regex k(R"((https?://\S*?)(capo)(?=\s*\d))", RegexOption::caseInsensitive);
    return k;
}

const Regex& addressPattern() {
    static const Regex k(MediaLinkParser::addressPattern);
    return k;
}

const Regex& capoNotePattern() {
    static const Regex k(R"(^\(?\s*capo\s*(?:on|at)?\s*:?\s*(\d{1,2})(?:st|nd|rd|th)?(?:\s*fret)?\s*\)?\s*\.?$)",
                         RegexOption::caseInsensitive);
    return k;
}

const Regex& keyDirectivePattern() {
    static const Regex k(R"((\{\s*key\s*:\s*)([^}\s]+)(\s*\}))");
    return k;
}

// The capo a line gives, or none when it is not only known links and a note.
std::optional<int> capoOfLine(std::string_view line, const std::set<std::string>& links) {
    std::u16string unglued = text::toUtf16(ListenCapoLines::unglueCapo(line));
    auto matches = addressPattern().all(unglued);
    if (matches.empty()) return std::nullopt;
    for (const auto& match : matches) {
        // One address that can't be sanitised or isn't in the set disqualifies the whole line. The
        // tail is trimmed only for this lookup; the full match is what gets blanked below.
        auto address = MediaLinkParser::sanitize(ListenCapoLines::trimUrlTail(match.str()));
        if (!address || !links.contains(*address)) return std::nullopt;
    }
    // Going from the last match to the first keeps the offsets of the earlier ones valid while the
    // string changes length.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        unglued.replace(it->start(), it->end() - it->start(), u" ");
    }
    std::u16string rest(text::trim(std::u16string_view(unglued)));
    auto note = capoNotePattern().matchAt(rest);
    if (!note || note->end() != rest.size()) return std::nullopt;
    std::string digits = note->str(1);
    int capo = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), capo);
    // Two digits allow 0 to 99. A note of 0, or of 12 and more, gives none, so its line stays in
    // the text.
    if (capo < 1 || capo > 11) return std::nullopt;
    return capo;
}

}  // namespace

std::string ListenCapoLines::trimUrlTail(std::string_view text) {
    return text::toUtf8(urlTailPattern().replaceAll(text::toUtf16(text), u""));
}

std::string ListenCapoLines::unglueCapo(std::string_view line) {
    return text::toUtf8(gluedCapoPattern().replaceAll(text::toUtf16(line), u"$1 $2"));
}

std::optional<ListenCapoResult> ListenCapoLines::cleanImported(std::string_view text,
                                                               const std::set<std::string>& links) {
    if (text.find("http") == std::string_view::npos || links.empty()) return std::nullopt;
    // These views point into the strings of lines, which must outlive them and stay unmodified.
    std::vector<std::string_view> kept;
    std::optional<int> found;
    const std::vector<std::string> lines = text::splitLines(text);
    for (std::string_view line : lines) {
        auto capo = capoOfLine(line, links);
        if (!capo) {
            kept.push_back(line);
            continue;
        }
        // Two notes that disagree leave the reader to decide: change nothing.
        if (found && *found != *capo) return std::nullopt;
        found = capo;
    }
    if (!found) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += kept[i];
    }
    return ListenCapoResult{*found, raise(joined, *found)};
}

std::string ListenCapoLines::raise(std::string_view text, int semitones) {
    if (semitones == 0) return std::string(text);
    // The whole-text move, so the song's own {define} shapes follow its chords.
    std::u16string moved = text::toUtf16(ChordTransposer::transposeText(text, semitones));
    // The key moves in a second pass: "{key: G}" raised by 2 becomes "{key: A}", with groups 1 and
    // 3 copied back to keep the spacing as written.
    moved = keyDirectivePattern().replaceAll(moved, [&](const text::RegexMatch& m) {
        return std::u16string(*m.group(1)) + text::toUtf16(ChordTransposer::transposeChord(m.str(2), semitones)) +
               std::u16string(*m.group(3));
    });
    return text::toUtf8(moved);
}

}  // namespace bramet

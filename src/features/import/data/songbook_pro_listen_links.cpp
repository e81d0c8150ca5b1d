/*
 * Gathers streaming links from the Url field first and the song text second into one Links
 * collector, so a recording named in both places is listed once. The text is worked line by line:
 * accepted addresses are cut out, a line left empty or holding only a capo note is dropped, and
 * other lines stay. If no address in the text is accepted, the text comes back exactly as it was.
 */
#include "features/import/data/songbook_pro_listen_links.hpp"

#include <charconv>
#include <set>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/enum_names.hpp"
#include "core/domain/score_enums.hpp"
#include "features/songs/domain/utils/chordpro/listen_capo_lines.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

// Built on first use and then shared; the language makes this initialisation thread-safe.
const Regex& addressPattern() {
    static const Regex k(MediaLinkParser::addressPattern);
    return k;
}

// The whole line must be the note: "(Capo on 2nd fret)" matches with 2, while "Capo 2 in the
// chorus" does not.
const Regex& capoNotePattern() {
    static const Regex k(R"(^\(?\s*capo\s*(?:on|at)?\s*:?\s*(\d{1,2})(?:st|nd|rd|th)?(?:\s*fret)?\s*\)?\s*\.?$)",
                         RegexOption::caseInsensitive);
    return k;
}

const Regex& blankRunPattern() {
    static const Regex k(R"([ \t]+)");
    return k;
}

// Collects the accepted links in the order they are found, one for each distinct sanitized
// address. The label of the first find is kept.
class Links {
public:
    // Whether the candidate is (now) one of the links.
    bool add(std::string_view candidate, std::optional<std::string> label) {
        auto url = MediaLinkParser::sanitize(ListenCapoLines::trimUrlTail(candidate));
        if (!url) return false;
        const auto kind = MediaLinkParser::kindOf(*url);
        if (kind != ScoreMediaKind::youtube && kind != ScoreMediaKind::youtubeMusic &&
            kind != ScoreMediaKind::spotify && kind != ScoreMediaKind::appleMusic) {
            return false;
        }
        // A repeat still counts as accepted, so the caller removes it from the text although no
        // second entry is made.
        if (!_accepted.insert(*url).second) return true;
        _links.push_back({std::string(enumName(kind)), *url, std::move(label), static_cast<int>(_links.size())});
        return true;
    }
    std::vector<MediaLinkEntry> take() { return std::move(_links); }

private:
    std::vector<MediaLinkEntry> _links;
    std::set<std::string> _accepted;
};

// Numbers outside 1 to 11 are no capo note: "Capo 12" matches the pattern but gives none, so the
// line stays in the text.
std::optional<int> capoNoteOf(const std::u16string& line) {
    auto note = capoNotePattern().matchAt(line);
    if (!note || note->end() != line.size()) return std::nullopt;
    const std::string digits = note->str(1);
    int capo = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), capo);
    if (capo < 1 || capo > 11) return std::nullopt;
    return capo;
}

}  // namespace

SongbookProListenLinks songbookProListenLinks(const std::optional<std::string>& songText,
                                              const std::optional<std::string>& url) {
    SongbookProListenLinks out;
    Links links;
    const std::string trimmedUrl = text::trim(url.value_or(""));
    // Added before the text is read, so an accepted Url is entry 0 and has no label.
    const bool urlAccepted = !trimmedUrl.empty() && links.add(trimmedUrl, std::nullopt);
    out.text = songText;

    if (songText && songText->find("http") != std::string::npos) {
        std::vector<std::string> kept;
        bool anyAccepted = false;
        for (const auto& line : text::splitLines(*songText)) {
            // Work is UTF-16 because the match positions index into it. A line without an accepted
            // link is kept as the original line, not as this altered copy.
            std::u16string work = text::toUtf16(ListenCapoLines::unglueCapo(line));
            const auto matches = addressPattern().all(work);
            if (matches.empty()) {
                kept.push_back(line);
                continue;
            }
            struct Accepted {
                std::size_t start, end;
                bool labelled;
            };
            std::vector<Accepted> accepted;
            for (const auto& match : matches) {
                std::optional<std::string> label;
                if (matches.size() == 1) {
                    const std::string before = text::trim(text::toUtf8(work.substr(0, match.start())));
                    if (before.ends_with(':')) {
                        auto candidate = text::trim(std::string_view(before).substr(0, before.size() - 1));
                        const auto length = text::utf16Length(candidate);
                        if (length >= 1 && length <= 40) label = std::move(candidate);
                    }
                }
                // Must be read before the label is moved into add.
                const bool labelled = label.has_value();
                if (links.add(match.str(), std::move(label))) accepted.push_back({match.start(), match.end(), labelled});
            }
            if (accepted.empty()) {
                kept.push_back(line);
                continue;
            }
            anyAccepted = true;
            // Runs from the last match to the first, so that a cut does not shift the positions of
            // those still to be cut.
            for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
                // A labelled link takes its label with it.
                const std::size_t from = it->labelled ? 0 : it->start;
                work.replace(from, it->end - from, u" ");
            }
            const std::u16string rest(text::trim(std::u16string_view(blankRunPattern().replaceAll(work, u" "))));
            if (rest.empty()) continue;
            if (auto capo = capoNoteOf(rest)) {
                // The first note wins, but later note lines are dropped from the text too.
                if (!out.capo) out.capo = capo;
                continue;
            }
            kept.push_back(text::toUtf8(rest));
        }
        // Joining rewrites the line ends as "\n", so it is done only when a link was taken out.
        if (anyAccepted) out.text = text::join(kept, "\n");
    }
    out.links = links.take();
    if (!trimmedUrl.empty() && !urlAccepted) out.sourceUrl = trimmedUrl;
    return out;
}

}  // namespace bramet

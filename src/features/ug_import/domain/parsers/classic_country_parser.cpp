/*
 * Finds the song on a loosely structured page by rendering several candidate blocks to plain text
 * and scoring them. Candidates are the "pre" blocks and the body text that follows a large title;
 * a block with chord lines wins over one without, then the one with more lines. The song reader
 * takes the title from the page's title element, lets it steer the choice of block, then peels
 * heading and credits off the block before turning the rest into ChordPro. Page offsets here count
 * UTF-16 units.
 */
#include "features/ug_import/domain/parsers/classic_country_parser.hpp"

#include <algorithm>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/html_document.hpp"
#include "features/ug_import/domain/utils/classic_country_index.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

// The lazy group ends a block at the first closing tag, so two blocks on a page stay two matches.
const Regex& preBlock() {
    static const Regex kPreBlock(R"(<pre\b[^>]*>(.*?)</pre>)", RegexOption::caseInsensitive | RegexOption::dotAll);
    return kPreBlock;
}

enum class Block { pre, body };

// A piece of page HTML as lines of plain text: line-break and block tags
// become line feeds; outside "pre" the page's own line feeds are layout.
std::string render(std::u16string_view html, Block kind) {
    static const Regex kComment(R"(<!--.*?-->)", RegexOption::dotAll);
    static const Regex kCollapsible(R"([ \t\r\n]+)");
    static const Regex kLineBreak(R"(<br\b[^>]*>)", RegexOption::caseInsensitive);
    static const Regex kBlockTag(R"(</?(?:p|div|tr|table|h\d)\b[^>]*>)", RegexOption::caseInsensitive);
    // Comments go first, so that tags inside them add no line feeds.
    std::u16string piece = kComment.replaceAll(html, u"");
    // This has to come before the tags become line feeds, or those feeds would be collapsed as
    // well.
    if (kind == Block::body) piece = kCollapsible.replaceAll(piece, u" ");
    piece = kLineBreak.replaceAll(piece, u"\n");
    piece = kBlockTag.replaceAll(piece, u"\n");
    std::vector<std::string> lines = text::split(htmlFragmentText(text::toUtf8(piece)), "\n");
    for (auto& line : lines) {
        if (kind == Block::body) {
            // Plain blanks at the edges are layout and go, while no-break spaces are still in
            // place and become blanks afterwards. A body line of a blank, a no-break space and "G"
            // thus ends as " G": the indentation the page asked for survives.
            const auto first = line.find_first_not_of(' ');
            line = first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(' ') + 1 - first);
        }
        line = text::trimRight(text::replaceAll(line, "\u00a0", " "));
    }
    return text::join(lines, "\n");
}

// Where the song's large title ("<big><big>…") may start: the places whose
// text begins with the title, or every such place when none does.
std::vector<std::size_t> titleStarts(std::u16string_view page, const std::optional<std::string>& title) {
    static const Regex kBigTitle(R"(<big\b[^>]*>\s*<big)", RegexOption::caseInsensitive);
    std::vector<std::size_t> all;
    for (const auto& match : kBigTitle.all(page)) all.push_back(match.start());
    const std::string wanted = ClassicCountryIndex::normalize(title.value_or(""));
    if (wanted.empty()) return all;
    std::vector<std::size_t> kept;
    for (std::size_t at : all) {
        // Each place is judged by its first 500 UTF-16 units of markup, so a long page isn't
        // parsed whole for each large title. The wanted title has to begin within that cut.
        const std::u16string_view head = text::cutUtf16(page.substr(at), 500);
        const std::string found = ClassicCountryIndex::normalize(htmlFragmentText(text::toUtf8(head)));
        if (found.starts_with(wanted)) kept.push_back(at);
    }
    return kept.empty() ? all : kept;
}

std::size_t nonBlankLines(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !text::isBlank(l); }));
}

}  // namespace

std::optional<std::pair<std::string, std::string>> ClassicCountryParser::pageTitle(std::string_view html) {
    static const Regex kPageTitle(R"(<title>([^<]*)</title>)", RegexOption::caseInsensitive);
    const std::u16string page = text::toUtf16(html);
    const auto match = kPageTitle.search(page);
    if (!match) return std::nullopt;
    auto read = ClassicCountryIndex::parsePageTitle(htmlFragmentText(match->str(1)));
    if (!read) return std::nullopt;
    auto& artist = read->second;
    // Whatever follows a bar in the artist part is dropped: "Artist | Lyrics" becomes "Artist".
    if (const auto bar = artist.find('|'); bar != std::string::npos) artist = text::trim(artist.substr(0, bar));
    return read;
}

std::optional<std::string> ClassicCountryParser::songText(std::string_view html,
                                                          const std::optional<std::string>& title) {
    static const Regex kBanner(R"(<!--\s*start:\s*SSI)", RegexOption::caseInsensitive);
    const std::u16string page = text::toUtf16(html);
    std::vector<std::pair<std::size_t, std::size_t>> preSpans;
    std::vector<std::pair<std::string, Block>> candidates;
    for (const auto& match : preBlock().all(page)) {
        preSpans.emplace_back(match.start(), match.end());
        candidates.emplace_back(render(*match.group(1), Block::pre), Block::pre);
    }
    for (std::size_t at : titleStarts(page, title)) {
        const bool insidePre = std::any_of(preSpans.begin(), preSpans.end(),
                                           [at](const auto& span) { return at >= span.first && at < span.second; });
        // A title inside a "pre" is already part of that block's candidate, where line feeds are
        // kept; as body text the same song would lose them.
        if (insidePre) continue;
        const auto banner = kBanner.search(page, at);
        // The body text ends at the first banner comment after the title, or at the page's end
        // when there is none.
        const std::size_t end = banner ? banner->start() : page.size();
        candidates.emplace_back(render(std::u16string_view(page).substr(at, end - at), Block::body), Block::body);
    }

    // Points into candidates, which must not grow or be reordered from here until the text is
    // copied out.
    const std::string* best = nullptr;
    std::size_t bestScore = 0;
    for (const auto& [candidate, kind] : candidates) {
        const auto lines = text::split(candidate, "\n");
        if (nonBlankLines(lines) <= 2) continue;
        const bool chords = ChordsOverLyrics::hasChordLines(candidate);
        // Body text needs chord lines to count, since prose under a large title would pass the
        // line test too.
        if (kind == Block::body && !chords) continue;
        // Chord lines outweigh any length: a long block of chords beats a longer one without.
        const std::size_t score = lines.size() + (chords ? 100000 : 0);
        // A block of 60 lines with chords scores 100060, one of 300 lines without scores 300. On a
        // tie the earlier candidate stays, which puts a "pre" before body text.
        if (best == nullptr || score > bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

bool ClassicCountryParser::isSongPage(std::string_view html) {
    const auto title = pageTitle(html);
    return title && songText(html, title->first).has_value();
}

ClassicCountrySong ClassicCountryParser::parse(std::string_view html) {
    static const Regex kWrittenBy(R"(^(?:written|composed|words|music|lyrics)\b)", RegexOption::caseInsensitive);
    static const Regex kCredit(R"(^(?:(?:written|recorded|composed|words|music|lyrics)\b[^\n]*?\bby\b)\s*(.*)$)",
                               RegexOption::caseInsensitive);
    static const Regex kExtraBlankLines(R"(\n{3,})");
    static const Regex kEdgeLineFeeds(R"(^\n+|\n+$)");

    const auto heading = pageTitle(html);
    const auto found = songText(html, heading ? std::optional(heading->first) : std::nullopt);
    if (!found) throw SitePageFormatError("classic-country: nessun brano");
    const std::vector<std::string> lines = text::split(*found, "\n");
    std::string title = heading ? heading->first : std::string();

    std::size_t at = 0;
    while (at < lines.size() && text::isBlank(lines[at])) ++at;
    if (at < lines.size()) {
        // The block's first line repeats the song's name: it is no lyric.
        if (title.empty()) title = text::trim(lines[at]);
        ++at;
    }
    std::vector<std::string> credits;
    for (; at < lines.size(); ++at) {
        const std::u16string line = text::toUtf16(text::trim(lines[at]));
        const auto credit = kCredit.search(line);
        // The first line that isn't a credit ends the run, and a blank line does so too. "Words
        // and music by A" yields "A"; a "Recorded by" line is passed over without becoming a
        // composer, as is a credit with no name after "by".
        if (!credit) break;
        const std::string who = text::trim(credit->str(1));
        if (kWrittenBy.test(line) && !who.empty()) credits.push_back(who);
    }
    std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());
    std::string body = kExtraBlankLines.replaceAll(text::join(rest, "\n"), "\n\n");
    body = kEdgeLineFeeds.replaceAll(body, "");
    // Covers a block that had a heading and credits but nothing after them.
    if (text::isBlank(body)) throw SitePageFormatError("classic-country: brano vuoto");

    std::vector<std::string> content;
    for (const auto& credit : credits) content.push_back("{composer: " + directiveValue(credit) + "}");
    // The empty entry becomes a blank line between the composer directives and the song.
    if (!credits.empty()) content.emplace_back();
    content.push_back(ChordsOverLyrics::toChordPro(body));
    // Chord lines are looked for in the plain body, where chords still stand on lines of their own
    // above the lyrics.
    return ClassicCountrySong{std::move(title), heading ? heading->second : std::string(), text::join(content, "\n"),
                              ChordsOverLyrics::hasChordLines(body)};
}

}  // namespace bramet

/*
 * Rebuilds a Chordie sheet as ChordPro and lists the hits of its search page. The song reader
 * walks the sheet's lines in order: tab lines become tab sections, comment lines become
 * directives, and other lines go through Line, which writes chord spans inline in brackets. The
 * resulting blocks are joined and their surplus blank lines folded, and title and artist are read
 * last. Pages without the expected elements end in a UgImportException whose kind tells a removed
 * song from a changed layout.
 */
#include "features/ug_import/domain/parsers/chordie_parser.hpp"

#include <functional>
#include <optional>
#include <set>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chord_line.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/html_document.hpp"
#include "features/ug_import/domain/utils/chordie_link.hpp"

namespace bramet {

namespace {

constexpr std::string_view kNoBreakSpace = "\u00a0";

// White space and no-break spaces made one blank, then trimmed.
std::string clean(std::string_view value) {
    static const text::Regex kRuns(R"([\s\u00a0]+)");
    return text::trim(kRuns.replaceAll(value, " "));
}

std::string cleanTextOf(const std::optional<HtmlNode>& node) { return node ? clean(node->text()) : std::string(); }

bool hasLineFeed(std::string_view value) { return value.find('\n') != std::string_view::npos; }

// One sheet line being read: its text and how many chords went into it.
struct Line {
    std::string buffer;
    int chords = 0;

    // Text that holds no white space and that ChordLine accepts is written as "[Am]" and counted;
    // the count later decides the song's hasChords. Other text goes on to addSectionLabel, which
    // adds nothing to the count.
    void addChord(std::string_view raw) {
        static const text::Regex kWhiteSpace(R"(\s)");
        const std::string chord = text::trim(raw);
        if (chord.empty()) return;
        if (!kWhiteSpace.test(std::string_view(chord)) && ChordLine::chordOf(std::string_view(chord))) {
            buffer += "[" + chord + "]";
            ++chords;
            return;
        }
        addSectionLabel(chord);
    }

    // A span that is no chord may still name a section ("Chorus 2"); anything
    // else in a chord span ("x2 (repeat)") is left out.
    void addSectionLabel(const std::string& label) {
        static const text::Regex kLabel(R"(^[A-Za-z][A-Za-z0-9 '\-]{0,29}$)");
        // The site's own misspelling of its section labels.
        static const text::Regex kChorus(R"((?<![A-Za-z])c[b](?=[a-z]))", text::RegexOption::caseInsensitive);
        const std::u16string label16 = text::toUtf16(label);
        // One letter and up to 29 more characters are allowed, so a label has at most 30. "x2
        // (repeat)" fails on its parentheses.
        if (!kLabel.fullMatch(label16)) return;
        // Puts an "h" for the "b" of a word starting with "cb", keeping the case of both letters:
        // "Cborus 2" becomes "Chorus 2" and "CBORUS" becomes "CHORUS". The look-behind keeps the
        // inside of other words as it is.
        buffer += text::toUtf8(kChorus.replaceAll(label16, [](const text::RegexMatch& m) {
            const std::u16string found(*m.group(0));
            return std::u16string{found[0], found[1] == u'B' ? u'H' : u'h'};
        }));
    }

    void readNodes(const HtmlNode& parent) {
        // Iterative: a hostile page may nest deeper than the stack allows.
        std::vector<std::vector<HtmlNode>> stack{parent.children()};
        // Runs in step with the stack: at[k] is the index of the next child to read in stack[k].
        // Both are pushed and popped together, or the walk would read a level with another level's
        // index.
        std::vector<std::size_t> at{0};
        while (!stack.empty()) {
            if (at.back() >= stack.back().size()) {
                stack.pop_back();
                at.pop_back();
                continue;
            }
            // The index moves on before the node is handled, so after its children are done the
            // walk resumes at its next sibling.
            const HtmlNode node = stack.back()[at.back()++];
            if (node.isText()) {
                const std::string value = node.text();
                // Layout white space between tags, not text of the line.
                if (text::isBlank(value) && hasLineFeed(value)) continue;
                buffer += value;
            } else if (node.isElement()) {
                // A chord span is read whole and not entered; entering it would add its text to
                // the line a second time.
                if (node.hasClass("chord")) {
                    addChord(node.text());
                } else {
                    stack.push_back(node.children());
                    at.push_back(0);
                }
            }
        }
    }
};

// Gives one tab section, or an empty string when there is no "pre" or it holds blank lines alone.
// Blanks at line ends are cut first, so blank-only lines are empty by the time the edges are
// trimmed and the indentation is tested.
std::string tabBlock(const std::optional<HtmlNode>& pre) {
    static const text::Regex kTrailingSpaces(R"([ \t]+$)");
    if (!pre) return {};
    std::vector<std::string> lines;
    for (auto& line : text::split(text::replaceAll(pre->text(), kNoBreakSpace, " "), "\n")) {
        lines.push_back(kTrailingSpaces.replaceAll(line, ""));
    }
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) return {};
    // One leading space is dropped, and just when each non-empty line has one: " e|-0-" and "
    // B|-1-" become "e|-0-" and "B|-1-". Taking it from some lines alone would shift the strings
    // against each other.
    const bool indented = std::all_of(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.empty() || l.front() == ' '; });
    if (indented) {
        for (auto& line : lines) {
            if (!line.empty()) line.erase(0, 1);
        }
    }
    return "{start_of_tab}\n" + text::join(lines, "\n") + "\n{end_of_tab}";
}

// The page's own elements come first, and the title element fills in whichever of the two is
// missing. In "Day by Day by Artist | Chords" the piece before the bar is split at its last " by
// ", at index 10, giving "Day by Day" and "Artist".
std::pair<std::string, std::string> chordieTitleAndArtist(const HtmlDocument& document) {
    static const text::Regex kTitleSplit(R"(\s+[·|]\s+)");
    std::string title = cleanTextOf(document.first("h1.song-reader-label"));
    std::string artist = cleanTextOf(document.first("a.source-reader-artist-link"));
    if (!title.empty() && !artist.empty()) return {title, artist};

    const auto titleElement = document.first("title");
    const std::u16string whole = text::toUtf16(titleElement ? titleElement->text() : std::string());
    const auto pieces = kTitleSplit.split(whole);
    const std::string piece = clean(text::toUtf8(pieces.empty() ? std::u16string() : pieces.front()));
    std::string titleCandidate = piece;
    std::string artistCandidate;
    const auto by = piece.rfind(" by ");
    if (by != std::string::npos && by >= 1) {
        titleCandidate = piece.substr(0, by);
        artistCandidate = piece.substr(by + 4);
    }
    if (title.empty()) title = clean(titleCandidate);
    if (artist.empty()) artist = clean(artistCandidate);
    return {title, artist};
}

}  // namespace

// Searches the raw page for exact, case-sensitive phrases. The song reader asks this after finding
// no sheet, so a page that has a sheet is read even if one of the phrases occurs in it.
bool ChordieParser::isRemovedPage(std::string_view html) {
    for (std::string_view notice : {"Song unavailable", "rights complaint", "violates their copyright"}) {
        if (html.find(notice) != std::string_view::npos) return true;
    }
    return false;
}

ChordieSong ChordieParser::parse(std::string_view html) {
    static const text::Regex kTrailingSpaces(R"([ \t]+$)");
    static const text::Regex kExtraBlankLines(R"(\n{3,})");
    static const text::Regex kEdgeBlankLines(R"(^\n+|\n+$)");
    static const text::Regex kTabJoinEnd(R"(\n\{end_of_tab\}$)");

    const HtmlDocument document = HtmlDocument::parse(html);
    auto sheet = document.first("#song-chart section.song-sheet");
    if (!sheet) sheet = document.first("section.song-sheet");
    if (!sheet) {
        if (isRemovedPage(html)) {
            throw UgImportException(UgImportFailure::songRemoved, std::nullopt, "Chordie: brano tolto per copyright");
        }
        throw UgImportException(UgImportFailure::structureChanged, std::nullopt,
                                "Chordie: nessun section.song-sheet nella pagina del brano");
    }

    std::vector<std::string> blocks;
    bool lastIsTab = false;
    bool hasChords = false;
    for (const HtmlNode& child : sheet->children()) {
        if (!child.isElement() || !child.hasClass("sheet-line")) continue;
        if (child.hasClass("kind-tab")) {
            std::string tab = tabBlock(child.first("pre"));
            // An empty tab leaves lastIsTab as it was, so the tab lines on either side of it still
            // join.
            if (tab.empty()) continue;
            if (lastIsTab) {
                // Tab lines in a row are one tab section.
                const std::string earlier = kTabJoinEnd.replaceAll(blocks.back(), "");
                // The earlier block loses its closing directive and the new one its opening
                // directive, so two sections become one with a single pair. There is a last block
                // to change, since lastIsTab is set just after one was added or extended.
                blocks.back() = earlier + "\n" + tab.substr(std::string_view("{start_of_tab}\n").size());
            } else {
                blocks.push_back(std::move(tab));
            }
            lastIsTab = true;
            continue;
        }
        Line line;
        line.readNodes(child);
        std::string value = text::replaceAll(line.buffer, kNoBreakSpace, " ");
        // One leading blank goes, not the whole indentation; what remains still places the text.
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        value = kTrailingSpaces.replaceAll(value, "");
        if (child.hasClass("kind-comment")) {
            if (!value.empty()) blocks.push_back("{c: " + directiveValue(value) + "}");
        } else {
            // An empty line is kept as an empty block: joined with line feeds it becomes the blank
            // line between two verses. Longer runs are folded to one blank line after the loop.
            blocks.push_back(std::move(value));
        }
        lastIsTab = false;
        if (line.chords > 0) hasChords = true;
    }

    std::string content = kExtraBlankLines.replaceAll(text::join(blocks, "\n"), "\n\n");
    content = kEdgeBlankLines.replaceAll(content, "");
    if (content.empty()) {
        throw UgImportException(UgImportFailure::structureChanged, std::nullopt, "Chordie: brano vuoto");
    }
    auto [title, artist] = chordieTitleAndArtist(document);
    return ChordieSong{std::move(title), std::move(artist), std::move(content), hasChords};
}

std::vector<UGSearchResult> ChordieParser::parseSearchResults(std::string_view html) {
    const HtmlDocument document = HtmlDocument::parse(html);
    // A search without hits may lack the list but still show the count; that gives an empty
    // result. With neither of them the layout is taken as changed, so the caller can tell the two
    // cases apart.
    if (!document.first("ul.search-result-list") && !document.first(".search-section-count")) {
        throw UgImportException(UgImportFailure::structureChanged, std::nullopt,
                                "Chordie: la ricerca non ha né lista né conteggio");
    }
    std::vector<UGSearchResult> results;
    std::set<std::string> taken;
    for (const auto& item : document.select("li.search-result-with-score")) {
        const auto anchor = item.first("a.search-result-song-link");
        if (!anchor) continue;
        // The href is appended to the site's origin, which expects a path relative to the site.
        // The link that comes back is both the key for duplicates and the hit's address.
        const auto link = ChordieLink::find(ChordieLink::canonicalOrigin() + anchor->attribute("href").value_or(""));
        if (!link || taken.contains(*link)) continue;
        std::string title = cleanTextOf(anchor->first("span:not(.search-result-artist)"));
        std::string artist = cleanTextOf(anchor->first(".search-result-artist"));
        if (title.empty()) continue;
        taken.insert(*link);
        UGSearchResult result;
        result.id = static_cast<std::int64_t>(std::hash<std::string>{}(*link));
        result.title = std::move(title);
        result.artistName = std::move(artist);
        result.type = "Chords";
        result.tabUrl = *link;
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace bramet

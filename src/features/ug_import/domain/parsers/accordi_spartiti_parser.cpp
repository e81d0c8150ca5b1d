/*
 * Turns a song page's "pre" text into a ChordPro body and a search page into a list of hits. A
 * song page is parsed once into an HtmlDocument; its text is read first, and a page without any is
 * refused before title and artist are looked up. The title and artist helpers prefer the page's
 * own elements and fall back on the title element. The search reader drops hits it can't name and
 * keeps one hit per link.
 */
#include "features/ug_import/domain/parsers/accordi_spartiti_parser.hpp"

#include <functional>
#include <set>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/html_document.hpp"
#include "features/ug_import/domain/utils/accordi_spartiti_link.hpp"

namespace bramet {

namespace {

// The order matters: no-break spaces and "\r\n" are made plain first, or they would hide blanks at
// a line's end. Blank-only lines are then empty, and whole blank lines at either edge go. The
// first text line keeps its indentation, which places chords over their syllables.
std::string cleanPiece(std::string piece) {
    static const text::Regex kTrailingSpaces(R"([ \t\u00a0]+$)", text::RegexOption::multiLine);
    static const text::Regex kEdgeBlankLines(R"(^(?:[ \t]*\n)+|(?:\n[ \t]*)+$)");
    piece = text::replaceAll(piece, "\u00a0", " ");
    piece = text::replaceAll(piece, "\r\n", "\n");
    piece = kTrailingSpaces.replaceAll(piece, "");
    return kEdgeBlankLines.replaceAll(piece, "");
}

std::string songText(const HtmlDocument& document) {
    static const text::Regex kExtraBlankLines(R"(\n{3,})");
    const auto pre = document.first("pre");
    if (!pre) return {};
    std::vector<std::string> pieces;
    const auto keys = pre->select(".chiave");
    // Without ".chiave" parts the whole "pre" is the one piece; with them, text of the "pre"
    // outside those parts is left out.
    if (keys.empty()) {
        pieces.push_back(pre->text());
    } else {
        for (const auto& key : keys) pieces.push_back(key.text());
    }
    std::vector<std::string> kept;
    for (auto& piece : pieces) {
        std::string cleaned = cleanPiece(std::move(piece));
        if (!cleaned.empty()) kept.push_back(std::move(cleaned));
    }
    return kExtraBlankLines.replaceAll(text::join(kept, "\n\n"), "\n\n");
}

std::pair<std::string, std::string> titleAndArtist(const HtmlDocument& document) {
    // "Volare Accordi e testo - Artista" gives "Volare" and "Artista": the split is at the first
    // hyphen after "Accordi". A title without that shape doesn't match, and then the whole page
    // title serves as the song title while the artist may stay empty.
    static const text::Regex kTitleSuffix(R"(^(.*?)\s+Accordi\b.*?-\s*(.*)$)", text::RegexOption::caseInsensitive);
    const auto titleElement = document.first("title");
    const std::string pageTitle = titleElement ? collapseWhiteSpace(titleElement->text()) : std::string();
    const std::u16string pageTitle16 = text::toUtf16(pageTitle);
    const auto match = kTitleSuffix.search(pageTitle16);

    std::string title;
    if (const auto post = document.first("#post-title")) {
        std::string joined;
        for (const auto& piece : post->ownTexts()) joined += piece;
        title = collapseWhiteSpace(joined);
    }
    std::string artist;
    if (const auto category = document.first("#category-name")) artist = collapseWhiteSpace(category->text());
    if (title.empty()) title = match ? text::trim(match->str(1)) : pageTitle;
    if (artist.empty() && match) artist = text::trim(match->str(2));
    return {title, artist};
}

}  // namespace

AccordiSpartitiSong AccordiSpartitiParser::parse(std::string_view html) {
    const HtmlDocument document = HtmlDocument::parse(html);
    const std::string body = songText(document);
    if (body.empty()) throw SitePageFormatError("Accordi e Spartiti: nessun brano");
    auto [title, artist] = titleAndArtist(document);
    return AccordiSpartitiSong{std::move(title), std::move(artist), ChordsOverLyrics::toChordPro(body),
                               ChordsOverLyrics::hasChordLines(body)};
}

std::vector<UGSearchResult> AccordiSpartitiParser::parseSearchResults(std::string_view html) {
    const HtmlDocument document = HtmlDocument::parse(html);
    std::vector<UGSearchResult> results;
    std::set<std::string> taken;
    for (const auto& anchor : document.select("ul.risultati li a[href]")) {
        const auto link = AccordiSpartitiLink::find(anchor.attribute("href").value_or(""));
        if (!link || taken.contains(*link)) continue;
        const auto side = anchor.first(".left-side");
        std::string artist;
        std::string title;
        if (side) {
            if (const auto tags = side->first(".tags-search")) artist = collapseWhiteSpace(tags->text());
            title = collapseWhiteSpace(text::join(side->ownTexts(), " "));
        }
        if (title.empty()) continue;
        // A link counts as taken once a hit with a title is found, so an untitled anchor doesn't
        // block a later, titled one to the same song.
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

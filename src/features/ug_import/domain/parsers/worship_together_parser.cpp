/*
 * Builds a song from a parsed HTML page by reading its body first and its details afterwards. The
 * body comes from the chord-pro lines through chordProLine or, if the page has none, from the
 * lyrics block through lyricsLines. Both produce a list of lines in which an empty string means a
 * blank line, and joined settles the spacing for either source. Title, artist, key and tempo are
 * looked up independently, each with its own fallback or an empty result.
 */
#include "features/ug_import/domain/parsers/worship_together_parser.hpp"

#include <charconv>
#include <utility>
#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chord_line.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"
#include "features/ug_import/domain/parsers/html_document.hpp"

namespace bramet {

namespace {

const text::Regex& spaces() {
    // Blanks, tabs and the no-break spaces the site puts between syllables.
    static const text::Regex kSpaces("[ \\t\u00a0]+");
    return kSpaces;
}

const text::Regex& instruction() {
    // The word boundary keeps longer words out: "Repeat chorus" matches, "Repeatedly" does not.
    static const text::Regex kInstruction(R"(^repeat\b)", text::RegexOption::caseInsensitive);
    return kInstruction;
}

std::string collapsedSpaces(std::string_view value) { return spaces().replaceAll(value, " "); }

std::string cleanText(std::string_view value) { return text::trim(collapsedSpaces(value)); }

std::string nodeTextOf(const std::optional<HtmlNode>& node) { return node ? text::trim(node->text()) : std::string(); }

// A lyric line or heading: "Repeat …" and section names become comments.
std::string lyricLine(std::string line) {
    // Tested before the section names, so a line such as "Repeat Chorus" is kept whole as a
    // comment.
    if (instruction().test(line)) return "{c: " + line + "}";
    if (auto comment = SectionHeaders::plainToComment(line)) return std::move(*comment);
    return line;
}

std::string chordsOnlyLine(std::string chords) {
    chords = text::replaceAll(chords, "\\", "/");  // the site writes "G\B" for G over B
    // ChordsOverLyrics converts the line if it recognises chords in it; otherwise each piece is
    // judged alone below, and one that chordOf rejects is kept as "[* piece]" instead of being
    // passed off as a chord.
    if (ChordsOverLyrics::hasChordLines(chords)) return text::trim(ChordsOverLyrics::toChordPro(chords));
    std::vector<std::string> pieces;
    for (const auto& piece : text::split(chords, " ")) {
        if (piece.empty()) continue;
        pieces.push_back(ChordLine::chordOf(piece) ? "[" + piece + "]" : "[* " + piece + "]");
    }
    return text::join(pieces, " ");
}

std::string chordProLine(const HtmlNode& line) {
    std::vector<std::pair<std::string, std::string>> segments;
    for (const auto& segment : line.select(".chord-pro-segment")) {
        const auto note = segment.first(".chord-pro-note");
        const auto lyric = segment.first(".chord-pro-lyric");
        // The chord is trimmed but the lyric is not: spaces at a segment's edge are what separates
        // words once the segments are put together.
        segments.emplace_back(note ? cleanText(text::trim(note->text())) : std::string(),
                              lyric ? text::replaceAll(lyric->text(), "\u00a0", " ") : std::string());
    }
    bool anyLyric = false;
    bool anyChord = false;
    for (const auto& [chord, lyric] : segments) {
        anyLyric = anyLyric || !text::trim(lyric).empty();
        anyChord = anyChord || !chord.empty();
    }
    if (!anyLyric) {
        // Chords with no words under them: a chord-only line, never a lyric line.
        std::vector<std::string> chords;
        for (const auto& segment : segments) {
            if (!segment.first.empty()) chords.push_back(segment.first);
        }
        return chords.empty() ? std::string() : chordsOnlyLine(text::join(chords, " "));
    }
    // Each chord goes directly before its segment's words, so the segments G over "Ama" and C over
    // "zing grace" give "[G]Ama[C]zing grace". Only the first segment loses its leading spaces,
    // since a later one may begin a new word.
    if (anyChord) {
        std::string out;
        bool first = true;
        for (const auto& [chord, lyric] : segments) {
            if (!chord.empty()) out += "[" + chord + "]";
            std::string words = first ? text::trimLeft(lyric) : lyric;
            first = false;
            if (!words.empty()) out += collapsedSpaces(words);
        }
        return text::trim(out);
    }
    std::string words;
    for (const auto& segment : segments) words += segment.second;
    // Only a line without chords can become a comment; a section name with chords over it stays a
    // lyric line.
    return lyricLine(cleanText(words));
}

std::vector<std::string> lyricsLines(const HtmlDocument& document) {
    static const text::Regex kAnySpace(R"(\s+)");
    std::vector<std::string> lines;
    const auto block = document.first(".lyrics-disp");
    if (!block) return lines;
    for (const auto& paragraph : block->select("p")) {
        const auto parent = paragraph.parent();
        if (parent && parent->hasClass("free-lyrics-download")) continue;
        std::string written;
        for (const auto& child : paragraph.children()) {
            // Only a br element starts a new line. Line breaks in the page source count as white
            // space and are collapsed below, so they do not split a lyric.
            if (child.tag() == "br") {
                written += '\n';
                continue;
            }
            written += kAnySpace.replaceAll(child.text(), " ");
        }
        for (const auto& piece : text::split(written, "\n")) {
            std::string line = cleanText(piece);
            lines.push_back(line.empty() ? std::string() : lyricLine(std::move(line)));
        }
        // Ends the paragraph with a blank line; joined removes the surplus when the paragraph was
        // empty or is the last.
        lines.emplace_back();
    }
    return lines;
}

// No blank line at the start or end, never two in a row, and one before every
// comment that does not open the song.
std::string joined(const std::vector<std::string>& lines) {
    // Example: "", "a", "", "", "b", "{c: X}" becomes "a", "", "b", "", "{c: X}". The leading
    // blank and the second of the pair are skipped, and one is put in before the comment.
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (line.empty()) {
            if (out.empty() || out.back().empty()) continue;
        } else if (line.starts_with("{c:") && !out.empty() && !out.back().empty()) {
            out.emplace_back();
        }
        out.push_back(line);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return text::join(out, "\n");
}

std::pair<std::string, std::string> worshipTitleAndArtist(const HtmlDocument& document) {
    static const text::Regex kDash(" [-\\u2013\\u2014] ");
    const std::string headline = nodeTextOf(document.first(".t-song-details__marquee__headline"));
    std::optional<std::string> leader;
    if (const auto meta = document.first("meta[property=\"cludo:worshipLeader\"]")) {
        if (const auto content = meta->attribute("content")) leader = text::trim(*content);
    }
    std::string pageTitle = nodeTextOf(document.first("title"));
    constexpr std::string_view kSuffix = " | Worship Together";
    // The site suffix goes before the split, or it would end up in the artist's name.
    if (pageTitle.ends_with(kSuffix)) pageTitle.resize(pageTitle.size() - kSuffix.size());
    std::string before = pageTitle;
    std::string after;
    // Match positions count UTF-16 units, so the cuts are made on this copy; on the UTF-8 string
    // they would be off after any accented letter.
    const std::u16string title16 = text::toUtf16(pageTitle);
    const auto dashes = kDash.all(title16);
    if (!dashes.empty()) {
        // The last dash divides title from artist: "A - B - C" gives "A - B" and "C". Without a
        // dash the whole page title is the title and the artist stays empty.
        const auto& last = dashes.back();
        before = text::toUtf8(std::u16string_view(title16).substr(0, last.start()));
        after = text::toUtf8(std::u16string_view(title16).substr(last.end()));
    }
    // The headline and the worship leader each win over their half of the page title when not
    // empty, independently of one another.
    return {headline.empty() ? text::trim(before) : headline,
            leader && !leader->empty() ? *leader : text::trim(after)};
}

std::optional<std::string> keyOf(const HtmlDocument& document) {
    std::optional<std::string> key;
    if (const auto meta = document.first("meta[property=\"cludo:originalKey\"]")) key = meta->attribute("content");
    // The fallback is for a missing tag or attribute; a key that is present but blank ends as no
    // key.
    if (!key) {
        if (const auto marked = document.first("[data-original-key]")) key = marked->attribute("data-original-key");
    }
    if (!key) return std::nullopt;
    std::string trimmed = text::trim(*key);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<int> bpmOf(const HtmlDocument& document) {
    static const text::Regex kNumber(R"(\d+)");
    for (const auto& span : document.select("span")) {
        if (text::trim(span.text()) != "BPM:") continue;
        // The number is expected in the element right after the label. The first run of digits
        // counts, so "72.5" gives 72; without digits the search moves on to the next label.
        const auto next = span.nextElementSibling();
        const std::string value = next ? next->text() : std::string();
        const std::u16string value16 = text::toUtf16(value);
        const auto digits = kNumber.search(value16);
        if (!digits) continue;
        const std::string number = digits->str();
        int bpm = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), bpm);
        // A run of digits too long for a tempo is no tempo.
        if (error == std::errc() && end == number.data() + number.size()) return bpm;
    }
    return std::nullopt;
}

}  // namespace

WorshipTogetherSong WorshipTogetherParser::parse(std::string_view html) {
    const HtmlDocument document = HtmlDocument::parse(html);
    std::vector<std::string> lines;
    const auto chordLines = document.select(".chord-pro-line");
    // The lyrics block is read only if the page has no chord-pro line at all.
    if (!chordLines.empty()) {
        lines.reserve(chordLines.size());
        for (const auto& line : chordLines) lines.push_back(chordProLine(line));
    } else {
        lines = lyricsLines(document);
    }
    std::string content = joined(lines);
    // joined strips outer blank lines, so a page whose lines all came out empty ends here, before
    // its details are read.
    if (text::trim(content).empty()) throw SitePageFormatError("WorshipTogether: né accordi né testo");
    WorshipTogetherSong song;
    std::tie(song.title, song.artist) = worshipTitleAndArtist(document);
    song.content = std::move(content);
    song.key = keyOf(document);
    song.bpm = bpmOf(document);
    // Searches the whole page, not just the lines used for the body. cleanText turns no-break
    // spaces into blanks and trims them, so a note holding only those does not count.
    for (const auto& note : document.select(".chord-pro-note")) {
        if (!cleanText(note.text()).empty()) {
            song.hasChords = true;
            break;
        }
    }
    return song;
}

}  // namespace bramet

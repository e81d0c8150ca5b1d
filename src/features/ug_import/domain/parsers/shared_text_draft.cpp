/*
 * Turns chord text from another app into an unsaved score, keeping no state between calls. The
 * song's name is settled first, from header directives or else from the heading lines, and the
 * work goes on with the text left after it. That text is brought to one markup, converted by
 * UgTabConversion and made into a Score, with settings built from the same conversion. Text
 * without a chord line gives no draft.
 */
#include "features/ug_import/domain/parsers/shared_text_draft.hpp"

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chord_line.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/parsers/section_headers.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/domain/parsers/ug_shared_text.hpp"
#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"

namespace bramet {

namespace {

// Counted in UTF-8 bytes, so an accented letter uses more than one.
constexpr std::size_t kHeadingLineMax = 100;

// The prefix is matched in lower case but cut from the original, so "By Ana" gives "Ana" with its
// capital. A lone "Artist:" gives an empty string, which the caller drops.
std::string withoutByPrefix(std::string line) {
    const std::string lower = text::toLower(line);
    for (const std::string_view prefix : {"by ", "artist:", "artista:", "di ", "de "}) {
        if (lower.starts_with(prefix)) return text::trim(line.substr(prefix.size()));
    }
    return line;
}

// Section labels, directives, "#" lines and chord lines belong to the song itself, so one of them
// in the first block means there is no heading.
bool isHeadingLine(std::string_view line) {
    const std::string trimmed = text::trim(line);
    if (trimmed.empty() || trimmed.size() > kHeadingLineMax) return false;
    if (trimmed.front() == '[' || trimmed.front() == '{' || trimmed.front() == '#') return false;
    if (ChordLine::isChordLine(trimmed)) return false;
    if (SectionHeaders::plainToComment(trimmed)) return false;
    return true;
}

}  // namespace

SharedTextHeading sharedTextHeading(std::string_view text) {
    SharedTextHeading out;
    const std::vector<std::string> lines = text::split(std::string(text), "\n");
    std::size_t at = 0;
    while (at < lines.size() && text::trim(lines[at]).empty()) ++at;
    std::vector<std::string> block;
    std::size_t end = at;
    while (end < lines.size() && !text::trim(lines[end]).empty()) block.push_back(text::trim(lines[end++]));
    std::vector<std::string> rest(lines.begin() + static_cast<std::ptrdiff_t>(end), lines.end());
    std::string after = text::join(rest, "\n");
    // A heading is one or two short lines of words set apart by a blank line
    // from the song that follows.
    if (block.empty() || block.size() > 2 || !ChordsOverLyrics::hasChordLines(after)) return out;
    // All lines are checked before a field is set, so a refusal returns an empty result, `rest`
    // included. Callers must look at `title` before they use `rest`.
    for (const auto& line : block) {
        if (!isHeadingLine(line)) return out;
    }
    out.title = block[0];
    if (block.size() == 2) {
        const std::string artist = withoutByPrefix(block[1]);
        if (!artist.empty()) out.artist = artist;
    } else if (const auto dash = block[0].find(" - "); dash != std::string::npos && dash > 0) {
        // The first " - " splits: "Song - Live - Ana" gives the title "Song" and the artist "Live
        // - Ana". A hyphen without blanks around it stays in the title.
        out.title = text::trim(block[0].substr(0, dash));
        const std::string artist = text::trim(block[0].substr(dash + 3));
        if (!artist.empty()) out.artist = artist;
    }
    out.rest = std::move(after);
    return out;
}

std::optional<ScoreDraft> sharedTextToDraft(std::string_view shared, std::optional<InstrumentMode> defaultMode) {
    if (!ChordsOverLyrics::hasChordLines(shared)) return std::nullopt;
    // Header directives name the song as they do in a paste; else a heading
    // of its first lines does.
    const ChordProMetadataResult directives = ChordProMetadataParser().extract(shared);
    // A blank title directive counts as none. The shared text then goes on with its directives
    // still in it, less a heading if one is found.
    const bool named = directives.title && !text::trim(*directives.title).empty();
    SharedTextHeading heading = named ? SharedTextHeading{} : sharedTextHeading(shared);
    const std::string text = named ? directives.body : heading.title ? heading.rest : std::string(shared);
    const bool fromUgApp = UgSharedText::looksLikeUgApp(text);
    UGTabContent content;
    content.content = fromUgApp ? UgSharedText::toUgMarkup(text)
                                : ChordTransposer::convertChordProText(ChordsOverLyrics::toChordPro(text),
                                                                       ChordNotation::angloSaxon);
    content.isChordPro = false;
    content.hasChords = true;
    const UgTabConversion conversion = UgTabConversion::of(content);
    Score::CreateOptions options;
    options.musicalKey = named && directives.key ? directives.key : conversion.musicalKey;
    const auto artist = named ? directives.artist : heading.artist;
    if (artist && !text::trim(*artist).empty()) options.artist = text::trim(*artist);
    const std::string title = named ? text::trim(*directives.title) : heading.title.value_or("");
    Score score = Score::create(TextContent{conversion.chordPro}, title, std::move(options));
    // Reads the score's uuid, so it must run before the score is moved into the draft.
    auto settings = conversion.initialSettings(score.uuid(), defaultMode);
    return ScoreDraft{std::move(score), std::move(settings), fromUgApp};
}

}  // namespace bramet

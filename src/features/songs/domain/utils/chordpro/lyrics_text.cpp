/*
 * Reduces parsed ChordPro to its sung words and joins the lyrics of several songs into one text.
 * The loop over the visible lines writes nothing for a heading or an empty line; it only remembers
 * them until a lyric follows. A heading without words under it therefore leaves no trace, and
 * empty lines don't pile up.
 */
#include "features/songs/domain/utils/chordpro/lyrics_text.hpp"

#include <optional>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/reading/visible_score_lines.hpp"

namespace bramet {

std::string lyricsText(std::string_view chordPro, const SectionLabel& label) {
    static const text::Regex kBlankRun(R"([ \t]{2,})");
    const auto visible = VisibleScoreLines::of(ChordProParser::parse(chordPro), true,
                                               {.keepEmptyLines = true, .labelChoruses = true});
    std::vector<std::string> out;
    bool gap = false;
    std::optional<std::string> pendingLabel;
    // Adds an empty line unless the output is empty or already ends with one.
    auto separate = [&out] {
        if (!out.empty() && !out.back().empty()) out.emplace_back();
    };
    for (const auto& v : visible) {
        const ChordProLine& line = v.line;
        if (line.isEmpty()) {
            gap = true;
            continue;
        }
        if (line.tabLines) continue;
        if (line.directive) {
            const std::string_view d = *line.directive;
            if (!VisibleScoreLines::isCommentLine(line)) continue;
            std::string shown = label ? text::trim(label(d)) : std::string();
            gap = true;
            // A later label replaces one still waiting: two headings in a row show only the
            // second.
            if (!shown.empty()) pendingLabel = std::move(shown);
            continue;
        }
        std::string joined;
        for (const auto& s : line.segments) joined += s.text;
        const std::string lyric = text::trim(kBlankRun.replaceAll(joined, " "));
        // A chord-only line ends up empty here and is passed over without opening a gap.
        if (lyric.empty()) continue;
        if (pendingLabel) {
            separate();
            out.push_back(std::move(*pendingLabel));
        } else if (gap) {
            separate();
        }
        out.push_back(lyric);
        gap = false;
        // Needed after the move above, since a moved-from optional still holds a value.
        pendingLabel.reset();
    }
    return text::join(out, "\n");
}

std::string setlistLyricsText(const std::vector<SetlistLyricsItem>& items) {
    std::vector<std::string> parts;
    for (const auto& item : items) {
        if (text::isBlank(item.lyrics)) continue;
        parts.push_back(text::trim(item.title) + "\n\n" + item.lyrics);
    }
    return text::join(parts, "\n\n* * *\n\n");
}

}  // namespace bramet

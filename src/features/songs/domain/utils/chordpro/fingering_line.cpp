#include "features/songs/domain/utils/chordpro/fingering_line.hpp"

#include "core/text/text.hpp"

namespace bramet {

const text::Regex& fingeringLinePattern() {
    static const text::Regex k(R"(^(\s*)\[([^\]*]+)\](\s*)(-\s*)?([xX0-9oO\-\s]{4,20})\s*$)");
    return k;
}

const text::Regex& fretsAnnotationPattern() {
    static const text::Regex k(R"(^[xXoO0-9][xXoO0-9 \-]{3,}$)");
    return k;
}

namespace {

// A run of digits only is a fingering when it is six long (one per guitar
// string); other lengths are years or bar counts ("[Coda] 2024").
bool looksLikeFingering(bool hasDash, std::u16string_view frets) {
    if (hasDash || frets.size() == 6) return true;
    for (char16_t c : frets) {
        if (c == u'x' || c == u'X' || c == u'o' || c == u'O' || c == u'-' || text::isEcmaScriptSpace(c)) {
            return true;
        }
    }
    return false;
}

// Cheap test the pattern implies: the first non-blank is "[" and the first
// non-blank after the first "]" is a fret character, "-" or the line's end.
bool mayBeFingering(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size() && text::isWhiteSpace16(line[i])) ++i;
    if (i == line.size() || line[i] != u'[') return false;
    const std::size_t close = line.find(u']', i + 1);
    if (close == std::u16string_view::npos) return false;
    std::size_t j = close + 1;
    while (j < line.size() && text::isWhiteSpace16(line[j])) ++j;
    if (j == line.size()) return true;
    const char16_t c = line[j];
    return c == u'-' || c == u'x' || c == u'X' || c == u'o' || c == u'O' || (c >= u'0' && c <= u'9');
}

}  // namespace

std::optional<FingeringLineViews> parseFingeringLine(std::u16string_view line) {
    if (!mayBeFingering(line)) return std::nullopt;
    const auto m = fingeringLinePattern().matchAt(line);
    if (!m) return std::nullopt;
    const std::u16string_view frets = text::trim(*m->group(5));
    const auto dash = m->group(4);
    if (!looksLikeFingering(dash.has_value(), frets)) return std::nullopt;
    return FingeringLineViews{*m->group(1), text::trim(*m->group(2)), *m->group(3), dash, frets};
}

std::optional<FingeringLineParts> parseFingeringLine(std::string_view line) {
    const std::u16string subject = text::toUtf16(line);
    const auto views = parseFingeringLine(std::u16string_view(subject));
    if (!views) return std::nullopt;
    FingeringLineParts parts{text::toUtf8(views->indent), text::toUtf8(views->chord),
                             text::toUtf8(views->spacing), std::nullopt, text::toUtf8(views->frets)};
    if (views->dash) parts.dash = text::toUtf8(*views->dash);
    return parts;
}

}  // namespace bramet

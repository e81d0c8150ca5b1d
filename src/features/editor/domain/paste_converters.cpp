/*
 * Rewrites what a paste puts into the text field. The old and new values are compared to find the
 * inserted text, which is tested for directives or chord lines; the whole lines around it are then
 * converted and put back with the caret moved to match. A filter that finds nothing to convert
 * returns the value it was given. Line endings go first, because the later steps find line bounds
 * by line feeds alone.
 */
#include "features/editor/domain/paste_converters.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"

namespace bramet {

// Takes the longest common prefix, then the longest common suffix, and calls the rest inserted, so
// a paste over a selection counts too if the text grows.
std::optional<PastedRegion> PastedRegion::between(const TextEditValue& oldValue, const TextEditValue& newValue) {
    const std::u16string& before = oldValue.text;
    const std::u16string& after = newValue.text;
    if (after.size() <= before.size()) return std::nullopt;
    std::size_t i = 0;
    while (i < before.size() && before[i] == after[i]) ++i;
    std::size_t j = 0;
    // Limits the suffix to what the prefix left over, so no old character is matched twice: from
    // "aa" to "aaa" the prefix is 2, the suffix 0 and the inserted text "a".
    const std::size_t maxSuffix = before.size() - i;
    while (j < maxSuffix && before[before.size() - 1 - j] == after[after.size() - 1 - j]) ++j;
    const std::size_t insertedEnd = after.size() - j;

    PastedRegion region;
    region.text = after.substr(i, insertedEnd - i);
    if (i > 0) {
        const std::size_t feed = after.rfind(u'\n', i - 1);
        region.start = feed == std::u16string::npos ? 0 : static_cast<int>(feed + 1);
    }
    const std::size_t feed = after.find(u'\n', insertedEnd);
    region.end = static_cast<int>(feed == std::u16string::npos ? after.size() : feed);
    return region;
}

TextEditValue PastedRegion::replaceIn(const TextEditValue& newValue, std::u16string_view replacement) const {
    const std::u16string& source = newValue.text;
    std::size_t removedEnd = static_cast<std::size_t>(end);
    // With nothing to put back, the line feed after the region goes too, or an empty line would
    // remain; at the end of the text there is none to take.
    if (replacement.empty() && removedEnd < source.size()) ++removedEnd;
    std::u16string next;
    next.reserve(source.size() + replacement.size());
    next.append(source, 0, static_cast<std::size_t>(start));
    next.append(replacement);
    next.append(source, removedEnd, std::u16string::npos);
    // A caret 10 units before the end of the new value stays 10 before the end of the result; the
    // clamp covers a result shorter than that.
    const int caret = std::clamp(static_cast<int>(next.size()) + newValue.extentOffset - newValue.length(), 0,
                                 static_cast<int>(next.size()));
    return TextEditValue::withCaret(std::move(next), caret);
}

TextEditValue LineEndingsFormatter::formatEditUpdate(const TextEditValue&, const TextEditValue& newValue) const {
    std::u16string normalised = normalizeLineEndings(std::u16string_view(newValue.text));
    if (normalised == newValue.text) return newValue;
    // The text before the offset is normalised on its own and its length is the new offset: in
    // "a\r\nb", 3 becomes 2. Negative offsets, meaning no selection, pass through.
    const auto remap = [&](int offset) {
        if (offset < 0) return offset;
        const std::u16string_view head = std::u16string_view(newValue.text).substr(
            0, std::min<std::size_t>(static_cast<std::size_t>(offset), newValue.text.size()));
        return static_cast<int>(normalizeLineEndings(head).size());
    };
    return TextEditValue{std::move(normalised), remap(newValue.baseOffset), remap(newValue.extentOffset)};
}

std::optional<std::pair<ChordProMetadataResult, TextEditValue>> DirectivePasteFormatter::convertPaste(
    const TextEditValue& oldValue, const TextEditValue& newValue) {
    const auto region = PastedRegion::between(oldValue, newValue);
    if (!region) return std::nullopt;
    // Ordinary keystrokes end here, so a directive typed by hand one character at a time is not
    // converted by this filter.
    if (region->text.size() <= 2 || region->text.find(u'{') == std::u16string::npos) return std::nullopt;
    const std::u16string_view lines = std::u16string_view(newValue.text).substr(
        static_cast<std::size_t>(region->start), static_cast<std::size_t>(region->end - region->start));
    // A pasted subtitle is a song detail here, as the details sheet writes it.
    ChordProMetadataResult result = ChordProMetadataParser().extract(text::toUtf8(lines), SubtitleLines::detail);
    if (!result.hasMetadata) return std::nullopt;
    // Must come before result is moved into the pair, since it reads the body from it.
    TextEditValue converted = region->replaceIn(newValue, text::toUtf16(result.body));
    return std::make_pair(std::move(result), std::move(converted));
}

TextEditValue DirectivePasteFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                        const TextEditValue& newValue) const {
    auto converted = convertPaste(oldValue, newValue);
    if (!converted) return newValue;
    if (onDirectives) onDirectives(converted->first, newValue);
    return std::move(converted->second);
}

std::optional<TextEditValue> ChordSheetPasteFormatter::convertPaste(const TextEditValue& oldValue,
                                                                    const TextEditValue& newValue, bool visual) {
    const auto region = PastedRegion::between(oldValue, newValue);
    if (!region) return std::nullopt;
    if (region->text.find(u'\n') == std::u16string::npos) return std::nullopt;
    if (text::trim(std::u16string_view(region->text)).size() <= 1) return std::nullopt;
    // The inserted text alone decides whether this is a chord sheet, but the conversion takes
    // whole lines, so a paste in mid-line is converted together with the text around it.
    const std::string inserted = text::toUtf8(region->text);
    if (!ChordsOverLyrics::hasChordLines(inserted)) return std::nullopt;
    const std::string lines = text::toUtf8(std::u16string_view(newValue.text).substr(
        static_cast<std::size_t>(region->start), static_cast<std::size_t>(region->end - region->start)));
    const std::string converted = visual ? ChordsOverLyrics::toVisual(lines) : ChordsOverLyrics::toChordPro(lines);
    if (converted == lines) return std::nullopt;
    return region->replaceIn(newValue, text::toUtf16(converted));
}

TextEditValue ChordSheetPasteFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                         const TextEditValue& newValue) const {
    auto converted = convertPaste(oldValue, newValue, visual);
    if (!converted) return newValue;
    if (onConverted) onConverted(newValue);
    return std::move(*converted);
}

TextEditValue EditorInputFilters::apply(const TextEditValue& oldValue, const TextEditValue& newValue) const {
    // Each filter gets its predecessor's output but compares it with the same old value. If moving
    // directives out leaves a text no longer than the old one, the chord sheet filter finds no
    // region and does nothing.
    TextEditValue value = lineEndings.formatEditUpdate(oldValue, newValue);
    value = directives.formatEditUpdate(oldValue, value);
    return chordSheet.formatEditUpdate(oldValue, value);
}

}  // namespace bramet

/*
 * Carries song metadata from directives into the editor's fields and keeps verse headings
 * numbered. directivesToAbsorb drops found values that should yield to a field the user has
 * edited, and its result has the form applyMetadataFields takes. That function works on copies and
 * reports what changed, split into song and version data. renumberVerses is independent of both
 * and edits the text itself, moving the caret along.
 */
#include "features/editor/domain/editor_field_changes.hpp"

#include <algorithm>
#include <set>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/editor/domain/editor_session_text.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"

namespace bramet {

AppliedEditorFields applyMetadataFields(const EditorFieldTexts& current, std::optional<int> pendingCapo,
                                        const std::vector<ScoreMediaLink>& links,
                                        const ChordProMetadataResult& found, ChordNotation notation,
                                        PreferredAccidentals accidentals) {
    AppliedEditorFields out{.texts = current, .pendingCapo = pendingCapo, .links = links};
    // Writes one found value into its field and records it. A missing value, or one equal to the
    // trimmed field, changes nothing. Filling a blank field is a change but does not count as
    // overwriting.
    const auto take = [&out](std::string& field, const std::optional<std::string>& value, EditorField which,
                             bool songField) {
        if (!value || *value == text::trim(field)) return;
        if (!text::trim(field).empty()) out.overwritten = true;
        field = *value;
        out.changes.push_back({which, *value});
        (songField ? out.songChanged : out.versionChanged) = true;
    };
    take(out.texts.title, found.title, EditorField::title, true);
    take(out.texts.artist, found.artist, EditorField::artist, true);
    std::optional<std::string> key;
    // Key, tempo and duration are first put into the form the field shows, so that equal values
    // compare as equal text: a tempo of 120 matches the field "120".
    if (found.key) key = keyTextForEditor(*found.key, notation, accidentals);
    take(out.texts.key, key, EditorField::key, false);
    std::optional<std::string> bpm;
    if (found.bpm) bpm = std::to_string(*found.bpm);
    take(out.texts.bpm, bpm, EditorField::tempo, false);
    std::optional<std::string> duration;
    if (found.durationSec) duration = formatDuration(*found.durationSec);
    take(out.texts.duration, duration, EditorField::duration, false);
    take(out.texts.timeSignature, found.timeSignature, EditorField::timeSignature, false);
    // Capo is compared as a number, not as field text. A found 0 differs from no pending capo and
    // is recorded; `overwritten` is not touched.
    if (found.capo && found.capo != pendingCapo) {
        out.pendingCapo = found.capo;
        out.changes.push_back({EditorField::capo, std::to_string(*found.capo)});
        out.versionChanged = true;
    }
    std::set<std::string> known;
    for (const auto& link : links) known.insert(link.url);
    for (const auto& link : found.mediaLinks) {
        // The URL identifies a link. Inserting it at once also drops a repeat within the found
        // links, not just those the editor already has.
        if (!known.insert(link.url).second) continue;
        // New links go to the end: with 2 links present the next one gets position 2.
        out.links.push_back(link.copyWith({.position = static_cast<int>(out.links.size())}));
        out.songChanged = true;
    }
    return out;
}

ChordProMetadataResult directivesToAbsorb(const ChordProMetadataResult& found, const ChordProMetadataResult& opened,
                                          const EditorFieldTexts& current, const EditorFieldTexts& atOpen) {
    ChordProMetadataResult out = found;
    // A value yields when its directive is the same as at opening while the field has changed
    // since. With title A at opening and B typed into the field, the old directive A is dropped; a
    // directive edited to C is kept. Capo and media links are not compared and pass through.
    const auto yield = [](auto& value, const auto& openedValue, const std::string& now, const std::string& before) {
        if (value && value == openedValue && text::trim(now) != text::trim(before)) value.reset();
    };
    yield(out.title, opened.title, current.title, atOpen.title);
    yield(out.artist, opened.artist, current.artist, atOpen.artist);
    yield(out.key, opened.key, current.key, atOpen.key);
    yield(out.bpm, opened.bpm, current.bpm, atOpen.bpm);
    yield(out.durationSec, opened.durationSec, current.duration, atOpen.duration);
    yield(out.timeSignature, opened.timeSignature, current.timeSignature, atOpen.timeSignature);
    return out;
}

std::optional<RenumberedVerses> renumberVerses(std::u16string_view text, int caret) {
    static const std::u16string kVerse = u"Verse";
    // A plain search spares texts without the word the regular expression.
    if (text.find(kVerse) == std::u16string_view::npos) return std::nullopt;
    static const text::Regex kHeading(R"(\{c:\s*Verse(?:\s+\d+)?\s*\})");
    struct Heading {
        std::size_t start;
        std::size_t end;
        std::u16string wanted;
    };
    std::vector<Heading> headings;
    bool changed = false;
    for (std::size_t from = 0;;) {
        auto match = kHeading.search(text, from);
        if (!match) break;
        Heading h{match->start(), match->end(),
                  text::toUtf16("{c: Verse " + std::to_string(headings.size() + 1) + "}")};
        // Compared with the exact wanted form, so "{c:Verse 1}" is rewritten for its missing blank
        // even though its number is right.
        if (text.substr(h.start, h.end - h.start) != h.wanted) changed = true;
        from = std::max(match->end(), match->start() + 1);
        headings.push_back(std::move(h));
    }
    // With no heading to rewrite the caller gets nothing, and can leave text and caret alone.
    if (!changed) return std::nullopt;
    RenumberedVerses out;
    out.text.reserve(text.size() + headings.size() * 2);
    std::size_t copied = 0;
    long long shift = 0;
    std::optional<long long> after;  // the caret set right after a heading that held it
    for (const auto& h : headings) {
        out.text.append(text.substr(copied, h.start - copied));
        out.text.append(h.wanted);
        copied = h.end;
        // "{c: Verse}" has 10 units and "{c: Verse 1}" has 12, so delta is 2 and a caret at 12
        // behind that heading moves to 14.
        const long long delta = static_cast<long long>(h.wanted.size()) - static_cast<long long>(h.end - h.start);
        // A caret inside a heading or right at its end goes behind the new heading, as its old
        // place may no longer exist. One just before the "{" is not moved by that heading.
        if (static_cast<std::size_t>(caret) > h.start && static_cast<std::size_t>(caret) <= h.end) {
            after = static_cast<long long>(out.text.size());
        } else if (h.end < static_cast<std::size_t>(caret)) {
            shift += delta;
        }
    }
    out.text.append(text.substr(copied));
    // `after` is already an offset in the new text and includes the shifts of earlier headings, so
    // `shift` must not be added to it.
    const long long moved = after ? *after : caret + shift;
    out.caret = static_cast<int>(std::clamp<long long>(moved, 0, static_cast<long long>(out.text.size())));
    return out;
}

}  // namespace bramet

/*
 * Turns ChordPro text into unsaved scores and builds the keys that texts and songs are compared
 * by. A file's text can first go through splitSongs, which cuts it at its new-song lines; each
 * part then goes through the metadata parser, and importRulesScoreOf turns the fields found and
 * the remaining body into a score with the capo beside it. scoreForItem adds a title taken from
 * the path when the text has none. The key builders and looseBody work on plain strings and need
 * no score. The functions keep no state between calls apart from constant tables and a compiled
 * pattern.
 */
#include "features/import/domain/chordpro_import_rules.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"

namespace bramet {

namespace {

// Lines split at CRLF, CR or LF.
std::vector<std::string> anyLines(std::string_view text) {
    // "a\r\nb" gives "a" and "b", because the pair counts as one line end. A text that ends in a
    // line break gives a last empty line, and an empty text gives one empty line, so the result is
    // never empty.
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is cleared before the next line
            // is collected.
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

// Sizes are compared in bytes of the text as written. scoreForItem relies on this when it cuts
// suffix.size() bytes after a match.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return false;
    return text::toLower(text.substr(text.size() - suffix.size())) == text::toLower(suffix);
}

}  // namespace

const std::vector<std::string>& ChordProImportRules::chordProExtensions() {
    static const std::vector<std::string> kExtensions{"pro", "chordpro", "chopro", "crd", "cho", "chord"};
    return kExtensions;
}

bool ChordProImportRules::hasChordProExtension(std::string_view fileName) {
    const std::string lower = text::toLower(fileName);
    for (const auto& extension : chordProExtensions()) {
        // The dot is part of the comparison, so "song.cho" matches while a bare name such as
        // "echo" does not.
        const std::string dotted = "." + extension;
        if (lower.size() >= dotted.size() && lower.compare(lower.size() - dotted.size(), dotted.size(), dotted) == 0) {
            return true;
        }
    }
    return false;
}

std::string ChordProImportRules::extensionList() {
    std::vector<std::string> dotted;
    for (const auto& e : chordProExtensions()) dotted.push_back("." + e);
    return text::join(dotted, ", ");
}

namespace {

ConvertedScore importRulesScoreOf(const ChordProMetadataResult& meta, PreferredAccidentals accidentals) {
    std::optional<std::string> key;
    if (meta.key && !meta.key->empty()) {
        // The shift is 0, so the chord keeps its pitch and only its spelling can change. A missing
        // or empty key skips this and stays none.
        key = ChordTransposer::transposeChord(*meta.key, 0, ChordNotation::angloSaxon, accidentals);
    }
    // The accidentals choice is used for the key alone; the body is converted without it.
    std::string body = ChordTransposer::convertChordProText(meta.body, ChordNotation::angloSaxon);
    // No artist line, or a blank one, stores none: the lists then say "Unknown Artist".
    std::optional<std::string> artist;
    // Trimming only decides whether there is an artist; the stored value keeps the form the parser
    // gave.
    if (meta.artist && !text::trim(*meta.artist).empty()) artist = meta.artist;
    // A missing title becomes an empty one here, which scoreForItem recognises and replaces by the
    // file name.
    Score score = Score::create(TextContent{std::move(body)}, meta.title.value_or(""),
                                {.artist = std::move(artist),
                                 .musicalKey = key,
                                 .bpm = meta.bpm,
                                 .durationSec = meta.durationSec,
                                 .timeSignature = meta.timeSignature,
                                 .mediaLinks = meta.mediaLinks});
    return {std::move(score), meta.capo};
}

}  // namespace

ConvertedScore ChordProImportRules::scoreFromText(std::string_view text, PreferredAccidentals accidentals) {
    return importRulesScoreOf(ChordProMetadataParser().extract(text), accidentals);
}

// "set/Blue Sky.v2.cho" gives "Blue Sky.v2", since only the last dot cuts. ".cho" stays ".cho",
// and a path that ends in a slash gives an empty title.
std::string ChordProImportRules::titleFromFileName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return text::trim(name);
}

ConvertedScore ChordProImportRules::scoreForItem(std::string_view text, std::string_view path,
                                                 PreferredAccidentals accidentals) {
    return scoreForItem(ChordProMetadataParser().extract(text), path, accidentals);
}

// A title in the text wins over the file name. For "Blue Sky - Some Artist.cho" with the artist
// "some artist", the file name first gives "Blue Sky - Some Artist"; the suffix " - some artist"
// then matches in any case and is cut, which leaves "Blue Sky".
ConvertedScore ChordProImportRules::scoreForItem(const ChordProMetadataResult& metadataOfText, std::string_view path,
                                                 PreferredAccidentals accidentals) {
    auto converted = importRulesScoreOf(metadataOfText, accidentals);
    if (!text::trim(converted.score.title()).empty()) return converted;
    std::string title = titleFromFileName(path);
    const std::string artist = text::trim(converted.score.artist().value_or(""));
    const std::string suffix = artist.empty() ? std::string() : " - " + artist;
    // The separator alone has three characters, so the length test passes only when an artist
    // follows it.
    if (text::utf16Length(suffix) > 3 && endsWithNoCase(title, suffix)) {
        title = title.substr(0, title.size() - suffix.size());
    }
    converted.score = converted.score.copyWith({.title = std::move(title)});
    return converted;
}

// " Rock " and "rock" give the same key; blanks inside the text still count.
std::string ChordProImportRules::tagKey(std::string_view text) { return text::toLower(text::trim(text)); }

std::string ChordProImportRules::duplicateKey(std::string_view title, std::string_view body) {
    std::string key = tagKey(title);
    // The zero byte marks where the title ends. It is pushed as a character because appending the
    // literal "\0" would add nothing: a C string ends at its first zero byte.
    key.push_back('\0');
    key += ScoreContentHash::ofText(body);
    return key;
}

// A missing artist and an empty one give the same key. The zero byte keeps the title "a b" without
// an artist apart from the title "a" with the artist "b".
std::string ChordProImportRules::songKey(std::string_view title, const std::optional<std::string>& artist) {
    std::string key = ScoreSearchText::normalizeQuery(title);
    key.push_back('\0');
    key += ScoreSearchText::normalizeQuery(artist.value_or(""));
    return key;
}

namespace {

// False where a line cannot be "{new_song}" or "{ns}" alone: an ASCII mark
// before its first brace, or an ASCII letter other than n right after it.
bool mayBeNewSongLine(std::string_view line) {
    const auto isBlank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const std::size_t brace = line.find('{');
    if (brace == std::string_view::npos) return false;
    for (std::size_t i = 0; i < brace; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // Bytes from 0x80 up may belong to a blank outside ASCII, so they pass here and the
        // pattern decides. This check may let too much through, but must not refuse a line that
        // the pattern would accept.
        if (c < 0x80 && !isBlank(c)) return false;
    }
    std::size_t i = brace + 1;
    while (i < line.size() && isBlank(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) return false;
    const auto c = static_cast<unsigned char>(line[i]);
    // Both accepted names begin with n, and a byte outside ASCII may still be a blank before the
    // name.
    return c >= 0x80 || c == 'n' || c == 'N';
}

}  // namespace

std::vector<std::string> ChordProImportRules::splitSongs(std::string_view text) {
    static const text::Regex kNewSong(R"(^\s*\{\s*(?:new_song|ns)\s*\}\s*$)", text::RegexOption::caseInsensitive);
    if (text.find('{') == std::string_view::npos) return {std::string(text)};
    // Most files hold one song: look for a cut before copying any line.
    bool cuts = false;
    // The index runs one past the last character so that the end of the text closes the last line
    // too. The scan stops at the first line that matches.
    for (std::size_t start = 0, i = 0; !cuts; ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        const std::string_view line = text.substr(start, i - start);
        cuts = mayBeNewSongLine(line) && kNewSong.test(line);
        if (i >= text.size()) break;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (!cuts) return {std::string(text)};
    std::vector<std::string> parts;
    std::vector<std::string> current;
    bool split = false;
    const auto close = [&] {
        // The lines of a part are joined with LF, whatever line ends the text had. Without a cut
        // the text is returned unchanged, line ends included.
        std::string part = text::join(current, "\n");
        current.clear();
        // For "{ns}\nA\n{ns}\nB" the first cut closes an empty part, which is dropped here, so the
        // result is "A" and "B".
        if (!text::isBlank(part)) parts.push_back(std::move(part));
    };
    for (auto& line : anyLines(text)) {
        if (line.find('{') != std::string::npos && kNewSong.test(std::string_view(line))) {
            split = true;
            close();
            continue;
        }
        current.push_back(std::move(line));
    }
    if (!split) return {std::string(text)};
    close();
    // A text of nothing but new-song lines and blanks comes back whole, so callers get at least
    // one entry.
    if (parts.empty()) return {std::string(text)};
    return parts;
}

namespace {

// A letter of a directive's name against a code point, in any case; `k` and
// `s` also take the Kelvin sign and the long s, which fold to them.
bool isNameLetter(char32_t c, char letter) {
    // Setting bit 0x20 turns "T" into "t" and leaves "t" as it is. No ASCII character other than
    // the letter's two cases can match.
    if (c < 0x80) return static_cast<char>(c | 0x20) == letter;
    return (letter == 'k' && c == 0x212A) || (letter == 's' && c == 0x17F);
}

// Whether a trimmed line opens with one of the header's directives, as in
// "{title: …}" or "{ key }": a brace, blanks, the name in any case, blanks,
// then a colon or the closing brace.
bool opensMetadataDirective(std::string_view line) {
    static constexpr std::string_view kNames[] = {"title", "t",     "subtitle", "st",        "artist", "a",
                                                  "album", "year",  "key",      "k",         "time",   "duration",
                                                  "tempo", "capo",  "copyright", "ccli",     "meta"};
    if (line.empty() || line.front() != '{') return false;
    std::size_t at = 1;
    while (at < line.size()) {
        // Decoding moves the offset it is given, so a copy is used: the first character that is
        // not blank must be read again as the start of the name.
        std::size_t next = at;
        if (!text::isEcmaScriptSpace(text::decodeUtf8(line, next))) break;
        at = next;
    }
    for (const std::string_view name : kNames) {
        std::size_t i = at;
        bool same = true;
        for (const char letter : name) {
            if (i >= line.size() || !isNameLetter(text::decodeUtf8(line, i), letter)) {
                same = false;
                break;
            }
        }
        if (!same) continue;
        // A matching start is not enough. In "{tempo: 90}" the name "t" matches first, but the "e"
        // after it ends this loop and the search goes on until "tempo" is followed by the colon.
        while (i < line.size()) {
            const char32_t c = text::decodeUtf8(line, i);
            if (c == ':' || c == '}') return true;
            if (!text::isEcmaScriptSpace(c)) break;
        }
    }
    return false;
}

bool isAsciiBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string ChordProImportRules::looseBody(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string scratch;
    bool first = true;
    const auto keep = [&](std::string_view line) {
        // A line of visible ASCII at both ends needs no trim.
        const auto front = static_cast<unsigned char>(line.empty() ? ' ' : line.front());
        const auto back = static_cast<unsigned char>(line.empty() ? ' ' : line.back());
        if (front >= 0x80 || back >= 0x80 || isAsciiBlank(front) || isAsciiBlank(back)) {
            // The view is pointed at this buffer, which is declared outside the lambda so that the
            // trimmed text lives on while the view is used.
            scratch = text::trim(line);
            line = scratch;
        }
        if (line.empty() || opensMetadataDirective(line)) return;
        // The break goes before each kept line but the first, so the result has no line break at
        // either end.
        if (!first) out.push_back('\n');
        first = false;
        out.append(line);
    };
    std::string unmarked;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        const std::string_view line = text.substr(start, i - start);
        if (line.find("[]") == std::string_view::npos) {
            keep(line);
        } else {
            // Marks go before the trim and the blank test: "[] La" becomes "La", and a line
            // holding only "[]" disappears.
            unmarked = text::replaceAll(line, "[]", "");
            keep(unmarked);
        }
        if (i >= text.size()) break;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return out;
}

// The pointer leads into the score's own content, so it must not be used after that score is gone
// or changed.
const std::string* ChordProImportRules::textOf(const Score& score) {
    if (const auto* content = std::get_if<TextContent>(&score.content())) return &content->rawChordPro;
    return nullptr;
}

}  // namespace bramet

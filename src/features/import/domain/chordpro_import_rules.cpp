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
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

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
        key = ChordTransposer::transposeChord(*meta.key, 0, ChordNotation::angloSaxon, accidentals);
    }
    std::string body = ChordTransposer::convertChordProText(meta.body, ChordNotation::angloSaxon);
    // No artist line, or a blank one, stores none: the lists then say "Unknown Artist".
    std::optional<std::string> artist;
    if (meta.artist && !text::trim(*meta.artist).empty()) artist = meta.artist;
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

ConvertedScore ChordProImportRules::scoreForItem(const ChordProMetadataResult& metadataOfText, std::string_view path,
                                                 PreferredAccidentals accidentals) {
    auto converted = importRulesScoreOf(metadataOfText, accidentals);
    if (!text::trim(converted.score.title()).empty()) return converted;
    std::string title = titleFromFileName(path);
    const std::string artist = text::trim(converted.score.artist().value_or(""));
    const std::string suffix = artist.empty() ? std::string() : " - " + artist;
    if (text::utf16Length(suffix) > 3 && endsWithNoCase(title, suffix)) {
        title = title.substr(0, title.size() - suffix.size());
    }
    converted.score = converted.score.copyWith({.title = std::move(title)});
    return converted;
}

std::string ChordProImportRules::tagKey(std::string_view text) { return text::toLower(text::trim(text)); }

std::string ChordProImportRules::duplicateKey(std::string_view title, std::string_view body) {
    std::string key = tagKey(title);
    key.push_back('\0');
    key += ScoreContentHash::ofText(body);
    return key;
}

std::string ChordProImportRules::songKey(std::string_view title, const std::optional<std::string>& artist) {
    std::string key = ScoreSearchText::normalizeQuery(title);
    key.push_back('\0');
    key += ScoreSearchText::normalizeQuery(artist.value_or(""));
    return key;
}

std::vector<std::string> ChordProImportRules::splitSongs(std::string_view text) {
    static const text::Regex kNewSong(R"(^\s*\{\s*(?:new_song|ns)\s*\}\s*$)", text::RegexOption::caseInsensitive);
    if (text.find('{') == std::string_view::npos) return {std::string(text)};
    std::vector<std::string> parts;
    std::vector<std::string> current;
    bool split = false;
    const auto close = [&] {
        std::string part = text::join(current, "\n");
        current.clear();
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
    if (parts.empty()) return {std::string(text)};
    return parts;
}

std::string ChordProImportRules::looseBody(std::string_view text) {
    static const text::Regex kMetadataDirective(
        R"(^\{\s*(title|t|subtitle|st|artist|a|album|year|key|k|time|duration|tempo|capo|copyright|ccli|meta)\s*[:}])",
        text::RegexOption::caseInsensitive);
    std::vector<std::string> kept;
    for (auto& line : anyLines(text)) {
        std::string cleaned = text::trim(text::replaceAll(line, "[]", ""));
        if (cleaned.empty() || kMetadataDirective.test(std::string_view(cleaned))) continue;
        kept.push_back(std::move(cleaned));
    }
    return text::join(kept, "\n");
}

const std::string* ChordProImportRules::textOf(const Score& score) {
    if (const auto* content = std::get_if<TextContent>(&score.content())) return &content->rawChordPro;
    return nullptr;
}

}  // namespace bramet

/*
 * Hashes, prints and converts to and from JSON a song held as a document of lines, each made of
 * segments. All three operations walk down the same way: the document calls its lines, and a line
 * calls its segments. Writing leaves absent optional values out. Reading is lenient: a missing key
 * or a value of the wrong type becomes an absent or empty field instead of an exception, so a
 * damaged part does not stop the rest from loading.
 */
#include "features/scores/domain/models/chordpro_document.hpp"

#include <ostream>

#include <nlohmann/json.hpp>

#include "core/text/text.hpp"

namespace bramet {

namespace {

// Mixes one value into the running seed; the result depends on order, so the same segments in
// another order are expected to hash differently.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// An absent value adds a fixed constant, so the field still takes its own step and the later
// fields keep their position in the mix.
std::size_t hashOf(const std::optional<std::string>& value) {
    return value ? std::hash<std::string>{}(*value) : 0x51ed27u;
}

std::string optionalText(const std::optional<std::string>& value) { return value ? *value : "null"; }

template <typename T>
std::string listText(const std::vector<T>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        // Strings have no toString, so the choice must be made at compile time for both branches
        // to build.
        if constexpr (std::is_same_v<T, std::string>) {
            out += items[i];
        } else {
            out += items[i].toString();
        }
    }
    return out + "]";
}

// Checks for an object first, because an array or a number has no keys to look up. A null, a
// number or any other non-string value counts as absent.
std::optional<std::string> optionalString(const nlohmann::ordered_json& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::size_t ChordProSegment::hash() const {
    std::size_t seed = 0;
    combine(seed, hashOf(chord));
    combine(seed, hashOf(annotation));
    combine(seed, std::hash<std::string>{}(text));
    return seed;
}

std::string ChordProSegment::toString() const {
    return "ChordProSegment(chord: " + optionalText(chord) + ", annotation: " + optionalText(annotation) +
           ", text: " + text + ")";
}

// The text key is written even when empty, while chord and annotation appear only when set;
// ordered_json keeps the keys in the order they are added here.
nlohmann::ordered_json ChordProSegment::toMap() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (chord) json["chord"] = *chord;
    if (annotation) json["annotation"] = *annotation;
    json["text"] = text;
    return json;
}

ChordProSegment ChordProSegment::fromMap(const nlohmann::ordered_json& json) {
    return ChordProSegment{optionalString(json, "chord"), optionalString(json, "annotation"),
                           optionalString(json, "text").value_or("")};
}

// A directive or a tab block makes the line count as filled, even a tab block with no rows, since
// only its presence is tested. A line without segments is empty, and so is one whose segments hold
// nothing but blank text.
bool ChordProLine::isEmpty() const {
    if (directive || tabLines) return false;
    for (const auto& s : segments) {
        if (s.chord || s.annotation || !text::isBlank(s.text)) return false;
    }
    return true;
}

bool ChordProLine::isChordOnly() const {
    // Without the segments check, a line with no segments would pass the loop untouched and be
    // reported as chord-only.
    if (directive || tabLines || segments.empty()) return false;
    for (const auto& s : segments) {
        if (!text::isBlank(s.text)) return false;
    }
    return true;
}

std::size_t ChordProLine::hash() const {
    // Starting from the count makes the number of segments part of the hash as well as their
    // contents.
    std::size_t seed = segments.size();
    for (const auto& s : segments) combine(seed, s.hash());
    combine(seed, hashOf(directive));
    if (tabLines) {
        combine(seed, tabLines->size());
        for (const auto& l : *tabLines) combine(seed, std::hash<std::string>{}(l));
    } else {
        // Marks the absence of a tab block, as distinct from a present block with no rows, which
        // mixes in a size of 0.
        combine(seed, 0x7ab5u);
    }
    return seed;
}

std::string ChordProLine::toString() const {
    return "ChordProLine(segments: " + listText(segments) + ", directive: " + optionalText(directive) +
           ", tabLines: " + (tabLines ? listText(*tabLines) : std::string("null")) + ")";
}

nlohmann::ordered_json ChordProLine::toMap() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    auto list = nlohmann::ordered_json::array();
    for (const auto& s : segments) list.push_back(s.toMap());
    json["segments"] = std::move(list);
    if (directive) json["directive"] = *directive;
    if (tabLines) json["tabLines"] = *tabLines;
    return json;
}

// Anything but an object gives a default line. An entry of the segments array that is not an
// object still yields a segment, with empty text, so the number of segments is kept.
ChordProLine ChordProLine::fromMap(const nlohmann::ordered_json& json) {
    ChordProLine line;
    if (!json.is_object()) return line;
    if (const auto it = json.find("segments"); it != json.end() && it->is_array()) {
        for (const auto& s : *it) line.segments.push_back(ChordProSegment::fromMap(s));
    }
    line.directive = optionalString(json, "directive");
    if (const auto it = json.find("tabLines"); it != json.end() && it->is_array()) {
        std::vector<std::string> tab;
        for (const auto& l : *it) {
            // Unlike segments, tab rows that are not strings are dropped, so ["e|--", 5] yields
            // one row.
            if (l.is_string()) tab.push_back(l.get<std::string>());
        }
        // Set even when no row was kept: an empty array reads back as a present, empty block,
        // which isEmpty and hash tell apart from none.
        line.tabLines = std::move(tab);
    }
    return line;
}

std::size_t ChordProDocument::hash() const {
    std::size_t seed = lines.size();
    for (const auto& l : lines) combine(seed, l.hash());
    return seed;
}

std::string ChordProDocument::toString() const { return "ChordProDocument(lines: " + listText(lines) + ")"; }

nlohmann::ordered_json ChordProDocument::toMap() const {
    auto list = nlohmann::ordered_json::array();
    for (const auto& l : lines) list.push_back(l.toMap());
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["lines"] = std::move(list);
    return json;
}

ChordProDocument ChordProDocument::fromMap(const nlohmann::ordered_json& json) {
    // A document that is not an object, or has no lines array, comes back without lines.
    ChordProDocument document;
    if (!json.is_object()) return document;
    if (const auto it = json.find("lines"); it != json.end() && it->is_array()) {
        for (const auto& l : *it) document.lines.push_back(ChordProLine::fromMap(l));
    }
    return document;
}

std::ostream& operator<<(std::ostream& out, const ChordProSegment& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const ChordProLine& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const ChordProDocument& value) { return out << value.toString(); }

}  // namespace bramet

/*
 * Gives the ChordPro document tree its hash, text and map forms. toMap and fromMap walk down from
 * the document to its lines and their segments, each level handing its children to the next.
 * Reading is lenient throughout: a value of the wrong type reads as none or empty, or is dropped,
 * and nothing is reported, so a damaged map still gives a document. Marks are byte offsets into
 * their segment's text, so reading checks them against the text just read.
 */
#include "features/songs/domain/models/chordpro_document.hpp"

#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"

namespace bramet {

namespace {

// An absent key, a null and a value of another type all read as none; an empty string stays a set
// value.
std::optional<std::string> optionalString(const nlohmann::ordered_json& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// begin and end stay out of the comparison, so marks at different places can match; operator==
// compares them too.
bool ChordProMark::sameLook(const ChordProMark& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline && strikethrough == o.strikethrough &&
           monospace == o.monospace && rise == o.rise && sizeSteps == o.sizeSteps;
}

bool ChordProMark::plain() const { return sameLook(ChordProMark{}); }

std::size_t ChordProSegment::hash() const {
    HashBuilder h;
    h.add(chord).add(annotation).add(text);
    // Marks that differ only in fields not added here share a hash, which a hash may do;
    // operator== tells them apart.
    for (const auto& m : marks) h.add(m.begin).add(m.end).add(m.bold).add(m.italic).add(m.underline);
    return h.value();
}

std::string ChordProSegment::toString() const {
    return RecordText("ChordProSegment")
        .field("chord", chord)
        .field("annotation", annotation)
        .field("text", text)
        .str();
}

nlohmann::ordered_json ChordProSegment::toMap() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (chord) json["chord"] = *chord;
    if (annotation) json["annotation"] = *annotation;
    json["text"] = text;
    // Without marks the key is left out, and fromMap reads its absence as an empty list.
    if (!marks.empty()) {
        auto list = nlohmann::ordered_json::array();
        for (const auto& m : marks) {
            // Each element is a pair that starts with a string, so nlohmann builds an object here,
            // not an array of arrays.
            list.push_back({{"begin", m.begin}, {"end", m.end}, {"bold", m.bold}, {"italic", m.italic},
                            {"underline", m.underline}, {"strikethrough", m.strikethrough},
                            {"monospace", m.monospace}, {"rise", m.rise}, {"sizeSteps", m.sizeSteps}});
        }
        json["marks"] = std::move(list);
    }
    return json;
}

ChordProSegment ChordProSegment::fromMap(const nlohmann::ordered_json& json) {
    // The text has to be read before the marks, because their bounds are checked against its size.
    // If json is no object, find gives end and an empty segment results.
    ChordProSegment segment{optionalString(json, "chord"), optionalString(json, "annotation"),
                            optionalString(json, "text").value_or("")};
    const auto it = json.find("marks");
    if (it == json.end() || !it->is_array()) return segment;
    const auto flag = [](const nlohmann::ordered_json& m, const char* key) {
        const auto f = m.find(key);
        return f != m.end() && f->is_boolean() && f->get<bool>();
    };
    const auto number = [](const nlohmann::ordered_json& m, const char* key) -> long long {
        const auto f = m.find(key);
        return f != m.end() && f->is_number_integer() ? f->get<long long>() : 0;
    };
    for (const auto& m : *it) {
        if (!m.is_object()) continue;
        // A missing or mistyped bound reads as 0, so a mark without "end" is dropped by the test
        // below. In a text of 5 bytes, 2 to 5 is kept and 2 to 6 is not.
        const long long begin = number(m, "begin"), end = number(m, "end");
        // A stretch outside the text, or reversed, is no stretch of it.
        if (begin < 0 || end <= begin || static_cast<std::size_t>(end) > segment.text.size()) continue;
        // Clamping happens in long long before the cast, so an oversized number stops at the limit
        // instead of wrapping: a rise of 9 becomes 4.
        segment.marks.push_back(ChordProMark{.begin = static_cast<std::size_t>(begin),
                                             .end = static_cast<std::size_t>(end),
                                             .bold = flag(m, "bold"),
                                             .italic = flag(m, "italic"),
                                             .underline = flag(m, "underline"),
                                             .strikethrough = flag(m, "strikethrough"),
                                             .monospace = flag(m, "monospace"),
                                             .rise = static_cast<int>(std::clamp(number(m, "rise"), -4LL, 4LL)),
                                             .sizeSteps = static_cast<int>(std::clamp(number(m, "sizeSteps"), -4LL, 4LL))});
    }
    return segment;
}

bool ChordProLine::isEmpty() const {
    // tabLines counts as set even when its list is empty, so such a tab block is not an empty
    // line.
    if (directive || tabLines) return false;
    for (const auto& s : segments) {
        if (s.chord || s.annotation || !text::isBlank(s.text)) return false;
    }
    return true;
}

bool ChordProLine::isChordOnly() const {
    // A line without segments needs its own test, since the loop alone would call it chord-only.
    if (directive || tabLines || segments.empty()) return false;
    for (const auto& s : segments) {
        if (!text::isBlank(s.text)) return false;
    }
    return true;
}

std::size_t ChordProLine::hash() const { return HashBuilder().add(segments).add(directive).add(tabLines).value(); }

std::string ChordProLine::toString() const {
    return RecordText("ChordProLine")
        .field("segments", segments)
        .field("directive", directive)
        .field("tabLines", tabLines)
        .str();
}

nlohmann::ordered_json ChordProLine::toMap() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    auto list = nlohmann::ordered_json::array();
    for (const auto& s : segments) list.push_back(s.toMap());
    json["segments"] = std::move(list);
    // Both optional members are written only when set, which lets fromMap tell none from an empty
    // value.
    if (directive) json["directive"] = *directive;
    if (tabLines) json["tabLines"] = *tabLines;
    return json;
}

ChordProLine ChordProLine::fromMap(const nlohmann::ordered_json& json) {
    ChordProLine line;
    if (!json.is_object()) return line;
    if (const auto it = json.find("segments"); it != json.end() && it->is_array()) {
        // An element that is no object still becomes an empty segment, so the number and order of
        // segments stay.
        for (const auto& s : *it) line.segments.push_back(ChordProSegment::fromMap(s));
    }
    line.directive = optionalString(json, "directive");
    if (const auto it = json.find("tabLines"); it != json.end() && it->is_array()) {
        std::vector<std::string> tab;
        for (const auto& l : *it) {
            if (l.is_string()) tab.push_back(l.get<std::string>());
        }
        // Set for any array, even one with no strings in it, so the line still counts as a tab
        // block.
        line.tabLines = std::move(tab);
    }
    return line;
}

std::size_t ChordProDocument::hash() const { return HashBuilder().add(lines).value(); }

std::string ChordProDocument::toString() const { return RecordText("ChordProDocument").field("lines", lines).str(); }

nlohmann::ordered_json ChordProDocument::toMap() const {
    auto list = nlohmann::ordered_json::array();
    for (const auto& l : lines) list.push_back(l.toMap());
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["lines"] = std::move(list);
    return json;
}

ChordProDocument ChordProDocument::fromMap(const nlohmann::ordered_json& json) {
    ChordProDocument document;
    if (!json.is_object()) return document;
    if (const auto it = json.find("lines"); it != json.end() && it->is_array()) {
        // An unreadable line stays in place as an empty one, so the indexes of later lines do not
        // shift.
        for (const auto& l : *it) document.lines.push_back(ChordProLine::fromMap(l));
    }
    return document;
}

std::ostream& operator<<(std::ostream& out, const ChordProSegment& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const ChordProLine& value) { return out << value.toString(); }
std::ostream& operator<<(std::ostream& out, const ChordProDocument& value) { return out << value.toString(); }

}  // namespace bramet

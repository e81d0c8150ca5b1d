/*
 * Converts timed listening cues to and from JSON. Single cues are read strictly: fromJson throws
 * on the first thing that does not fit. Stored lists are read leniently: decodeList parses the
 * text and passes it to fromRaw, which calls fromJson per element, drops what fails and sorts the
 * rest by time.
 */
#include "features/songs/domain/models/listen_cue.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"

namespace bramet {
namespace {

// An integer JSON number that fits; a number with a fraction part (even
// "3.0") or one beyond 64 bits is no integer.
std::optional<std::int64_t> integerOf(const nlohmann::json& value) {
    // is_number_integer is true for unsigned numbers as well, so this case must come first.
    // Otherwise 9223372036854775808, one above the signed maximum, would turn negative instead of
    // being refused.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

}  // namespace

// fromJson builds its cue here too, so a longer stored text is cut on reading. Negative lines and
// times are accepted; fromRaw filters them.
ListenCue::ListenCue(int line, std::int64_t ms, std::string_view text)
    : _line(line), _ms(ms), _text(text::cutUtf16(text, maxTextUnits)) {}

nlohmann::json ListenCue::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    out["l"] = _line;
    out["ms"] = _ms;
    out["x"] = _text;
    return out;
}

ListenCue ListenCue::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw ListenCueFormatError();
    const auto l = json.find("l");
    const auto ms = json.find("ms");
    const auto x = json.find("x");
    if (l == json.end() || ms == json.end() || x == json.end() || !x->is_string()) throw ListenCueFormatError();
    const auto line = integerOf(*l);
    const auto time = integerOf(*ms);
    if (!line || !time) throw ListenCueFormatError();
    // integerOf guarantees only 64 bits, so the line is checked again before it is narrowed to
    // int.
    if (*line < std::numeric_limits<int>::min() || *line > std::numeric_limits<int>::max()) {
        throw ListenCueFormatError();
    }
    return ListenCue(static_cast<int>(*line), *time, x->get_ref<const std::string&>());
}

// Cues are written in the order given; sorting happens only on reading.
std::string ListenCue::encodeList(const std::vector<ListenCue>& cues) {
    // Keys in the order "l", "ms", "x" whatever the JSON library sorts by.
    auto list = nlohmann::ordered_json::array();
    for (const auto& cue : cues) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["l"] = cue._line;
        item["ms"] = cue._ms;
        item["x"] = cue._text;
        list.push_back(std::move(item));
    }
    // A stored text with broken UTF-8 is written with U+FFFD rather than failing.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<ListenCue> ListenCue::decodeList(std::string_view stored) {
    if (stored.empty()) return {};
    // With exceptions off, broken JSON comes back as a discarded value, which is tested next.
    const auto value = nlohmann::json::parse(stored, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return {};
    return fromRaw(value);
}

std::vector<ListenCue> ListenCue::fromRaw(const nlohmann::json& value) {
    if (!value.is_array()) return {};
    std::vector<ListenCue> cues;
    for (const auto& element : value) {
        if (!element.is_object()) continue;
        try {
            ListenCue cue = fromJson(element);
            // fromJson lets negative numbers through, so they are dropped here without an
            // exception.
            if (cue.line() < 0 || cue.ms() < 0) continue;
            cues.push_back(std::move(cue));
        } catch (const ListenCueFormatError&) {
            // A malformed element is dropped; the rest of the list still reads.
        }
    }
    // The stable sort keeps cues of equal time in stored order: times 500, 200, 500 give 200, then
    // the two 500s as they stood.
    std::stable_sort(cues.begin(), cues.end(), [](const ListenCue& a, const ListenCue& b) { return a.ms() < b.ms(); });
    return cues;
}

std::size_t ListenCue::hash() const { return HashBuilder().add(_line).add(_ms).add(_text).value(); }

std::string ListenCue::toString() const {
    return RecordText("ListenCue").field("line", _line).field("ms", _ms).field("text", _text).str();
}

}  // namespace bramet

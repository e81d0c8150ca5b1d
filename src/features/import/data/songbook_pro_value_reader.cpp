/*
 * Reads single JSON values in a forgiving way, with none or an empty list for what does not fit.
 * Callers usually fetch a pointer with member and hand it to one of the other readers, which
 * accept null, so an absent member needs no check in between. Both list readers go through listOf,
 * which also opens lists stored as text.
 */
#include "features/import/data/songbook_pro_value_reader.hpp"

#include <algorithm>
#include <cmath>

#include "core/text/text.hpp"
#include "core/utils/bounded_json.hpp"
#include "features/import/domain/services/songbook_pro_importer.hpp"
#include "features/songs/domain/utils/chordpro/line_endings.hpp"

namespace bramet {

namespace {

using Json = nlohmann::json;

// The list a value stands for: itself, or the JSON list a non-blank text holds.
std::optional<Json> listOf(const Json* value) {
    // The result is a copy in either case, so it does not depend on the value it came from.
    if (!value) return std::nullopt;
    if (value->is_array()) return *value;
    if (!value->is_string()) return std::nullopt;
    const auto& text = value->get_ref<const std::string&>();
    if (text::isBlank(text)) return std::nullopt;
    try {
        // The parse limits are drawn from the text's own size. A broken or over-limit text throws
        // and reads as none through the catch below.
        Json parsed = parseJsonWithin(text, JsonLimits::forDocumentOf(text.size()));
        if (!parsed.is_array()) return std::nullopt;
        return parsed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// The pointer leads into object and is valid only while object lives unchanged.
const Json* SongbookProValueReader::member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> SongbookProValueReader::integer(const Json* value) {
    if (!value) return std::nullopt;
    // In nlohmann::json, is_number_integer is true for unsigned numbers as well, so the second
    // test leaves only the signed ones here.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        auto u = value->get<std::uint64_t>();
        // A larger value would turn negative in the cast, so it reads as none.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_float()) {
        // 2.9 becomes 2 and -2.9 becomes -2; 0.5 becomes 0, which positiveInt then refuses.
        const double d = std::trunc(value->get<double>());
        // Outside the range (or not a number at all) it is unreadable, as any other bad number.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        // The bound of 9.2e18 lies just under the 64-bit limit of about 9.223e18, so this cast
        // cannot overflow.
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> SongbookProValueReader::positiveInt(const Json* value) {
    auto n = integer(value);
    if (!n || *n < 1) return std::nullopt;
    return n;
}

std::optional<std::string> SongbookProValueReader::nonEmptyString(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    auto trimmed = text::trim(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<std::string> SongbookProValueReader::name(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    auto folded = singleLine(value->get_ref<const std::string&>());
    if (folded.empty()) return std::nullopt;
    return folded;
}

std::vector<std::string> SongbookProValueReader::stringList(const Json* value) {
    std::vector<std::string> out;
    auto list = listOf(value);
    if (!list) return out;
    for (const auto& element : *list) {
        if (!element.is_string()) continue;
        auto trimmed = text::trim(element.get_ref<const std::string&>());
        // Repeats are compared after trimming and with case: " Rock" and "Rock" are one, "rock" is
        // another.
        if (trimmed.empty() || std::find(out.begin(), out.end(), trimmed) != out.end()) continue;
        out.push_back(std::move(trimmed));
    }
    return out;
}

std::vector<std::int64_t> SongbookProValueReader::intList(const Json* value) {
    std::vector<std::int64_t> out;
    auto list = listOf(value);
    if (!list) return out;
    for (const auto& element : *list) {
        // Elements that are no number are passed over; repeats are kept, unlike in stringList.
        if (auto n = integer(&element)) out.push_back(*n);
    }
    return out;
}

std::vector<const Json*> SongbookProValueReader::maps(const Json* value) {
    if (!value || value->is_null()) return {};
    // Checked after null and absent, which count as an empty list. Text holding a JSON list is
    // refused here, because the result must point into value itself.
    if (!value->is_array()) {
        throw SongbookProImportException(SongbookProImportErrorType::invalidData, "a list of records is no list");
    }
    std::vector<const Json*> out;
    out.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_object()) {
            throw SongbookProImportException(SongbookProImportErrorType::invalidData, "a record is no object");
        }
        out.push_back(&element);
    }
    return out;
}

// Returning a copy lets the caller keep the object on its own, but pointers taken from it end with
// that copy.
std::optional<Json> SongbookProValueReader::asMap(const Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    return *value;
}

}  // namespace bramet

#pragma once

// Lenient readers of the JSON values of a SongBook Pro backup: numbers may
// come as floats, lists as texts holding JSON, and anything odd reads as
// none rather than failing the whole backup. Only `maps` fails, because a
// list of records that is no list means the data is not what it claims.
// Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bramet {

class SongbookProValueReader {
public:
    using Json = nlohmann::json;

    // An integer as it is; another number truncated toward zero; else none.
    static std::optional<std::int64_t> integer(const Json* value);
    // `integer`, none below 1.
    static std::optional<std::int64_t> positiveInt(const Json* value);
    // A text trimmed; none when empty or not a text.
    static std::optional<std::string> nonEmptyString(const Json* value);
    // A text folded onto one line; none when empty or not a text.
    static std::optional<std::string> name(const Json* value);
    // A list (or a text holding one as JSON) of texts: trimmed, without
    // empty ones and repeats, in order. Anything else: empty.
    static std::vector<std::string> stringList(const Json* value);
    // The same input rules; each element through `integer`.
    static std::vector<std::int64_t> intList(const Json* value);
    // None (or null): empty. A list of objects: those (pointing into
    // `value`). Anything else throws SongbookProImportException invalidData.
    static std::vector<const Json*> maps(const Json* value);
    // An object: a copy; anything else: none.
    static std::optional<Json> asMap(const Json* value);

    // The member `key` of an object, or null when absent or not an object.
    static const Json* member(const Json& object, const char* key);
};

}  // namespace bramet

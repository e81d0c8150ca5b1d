/*
 * Looks up a key in a parsed JSON object and turns its value into a typed optional or a plain
 * value. Lookups go through member, and two helpers decide what counts as an integer and whether
 * it fits an int. The strict readers throw FormatError on a wrong type, the required ones build on
 * them and also reject none, and the lenient ones turn a wrong type into none. No state is kept
 * between calls.
 */
#include "features/backup/data/models/json_fields.hpp"

#include <limits>

#include "features/backup/domain/backup_instant.hpp"

namespace bramet::backup_json {
namespace {

[[noreturn]] void wrongType(std::string_view key, std::string_view expected) {
    throw FormatError("\"" + std::string(key) + "\" is not " + std::string(expected));
}

bool fitsInt(long long v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Gives none for a float, even 3.0. The unsigned test comes first because is_number_integer is
// also true for unsigned values, and one above the long long maximum would not survive the cast.
std::optional<long long> integerOf(const Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    return std::nullopt;
}

}  // namespace

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // The pointer refers into the object itself, so it holds only while that object lives
    // unchanged.
    return it == object.end() ? nullptr : &*it;
}

bool isPresent(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    return v && !v->is_null();
}

std::optional<std::string> strictText(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) wrongType(key, "a text");
    return v->get<std::string>();
}

std::optional<long long> strictInteger(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v || v->is_null()) return std::nullopt;
    auto i = integerOf(*v);
    if (!i) wrongType(key, "an integer");
    return i;
}

// Two checks in a row: 3000000000 passes strictInteger but does not fit a 32-bit int, so it throws
// instead of being cut.
std::optional<int> strictInt(const Json& object, std::string_view key) {
    auto i = strictInteger(object, key);
    if (!i) return std::nullopt;
    if (!fitsInt(*i)) wrongType(key, "an integer in range");
    return static_cast<int>(*i);
}

std::optional<double> strictNumber(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v || v->is_null()) return std::nullopt;
    // Integers count as numbers too, so 3 reads as 3.0.
    if (!v->is_number()) wrongType(key, "a number");
    return v->get<double>();
}

std::optional<bool> strictBool(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_boolean()) wrongType(key, "a bool");
    return v->get<bool>();
}

std::optional<DateTime> strictInstant(const Json& object, std::string_view key) {
    auto text = strictText(object, key);
    if (!text) return std::nullopt;
    auto parsed = parseBackupInstant(*text);
    // A text that does not parse fails the document here, while skippableInstant returns none for
    // it.
    if (!parsed) throw FormatError("\"" + std::string(key) + "\" is no date: " + *text);
    return parsed;
}

std::string requiredText(const Json& object, std::string_view key) {
    auto v = strictText(object, key);
    if (!v) throw FormatError("\"" + std::string(key) + "\" is missing");
    return *v;
}

int requiredInt(const Json& object, std::string_view key) {
    auto v = strictInt(object, key);
    if (!v) throw FormatError("\"" + std::string(key) + "\" is missing");
    return *v;
}

DateTime requiredInstant(const Json& object, std::string_view key) {
    auto v = strictInstant(object, key);
    if (!v) throw FormatError("\"" + std::string(key) + "\" is missing");
    return *v;
}

std::optional<std::string> lenientText(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<int> lenientInt(const Json& object, std::string_view key) {
    auto* v = member(object, key);
    if (!v) return std::nullopt;
    // A JSON null needs no test of its own, since integerOf finds no integer in it.
    auto i = integerOf(*v);
    if (!i || !fitsInt(*i)) return std::nullopt;
    return static_cast<int>(*i);
}

std::optional<DateTime> skippableInstant(const Json& object, std::string_view key) {
    auto text = strictText(object, key);
    if (!text) return std::nullopt;
    return parseBackupInstant(*text);
}

}  // namespace bramet::backup_json

#pragma once

// The reading rules shared by the archive's JSON documents: strict fields
// fail the whole document, lenient ones count a wrong type as missing, and
// records that may be skipped are left out. Any thread.

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"

namespace bramet::backup_json {

// A document that breaks a strict rule.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Json = nlohmann::json;

// The member, or null when the object lacks it.
const Json* member(const Json& object, std::string_view key);
bool isPresent(const Json& object, std::string_view key);  // present and not null

// Strict: missing or null gives none; another type throws FormatError.
std::optional<std::string> strictText(const Json& object, std::string_view key);
std::optional<long long> strictInteger(const Json& object, std::string_view key);
std::optional<int> strictInt(const Json& object, std::string_view key);
std::optional<double> strictNumber(const Json& object, std::string_view key);
std::optional<bool> strictBool(const Json& object, std::string_view key);
std::optional<DateTime> strictInstant(const Json& object, std::string_view key);
// Strict and required: missing or null throws too.
std::string requiredText(const Json& object, std::string_view key);
int requiredInt(const Json& object, std::string_view key);
DateTime requiredInstant(const Json& object, std::string_view key);
// Lenient: a value of another type counts as missing.
std::optional<std::string> lenientText(const Json& object, std::string_view key);
std::optional<int> lenientInt(const Json& object, std::string_view key);
// "text or none (strict type)": another type throws; none for missing,
// null or a text that is no ISO-8601 instant (the record is then skipped).
std::optional<DateTime> skippableInstant(const Json& object, std::string_view key);

}  // namespace bramet::backup_json

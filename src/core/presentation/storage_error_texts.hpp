#pragma once

// What the user reads when a library read or write failed: a plain sentence
// that says what happened and what to do, in English, Spanish or Italian
// (by language code; English for any other). SQLite's text, with its SQL
// statement, goes to the log only. Any thread.

#include <exception>
#include <string>
#include <string_view>

#include "core/data/database/storage_error.hpp"

namespace bramet {

// The sentence for a known kind; empty for StorageErrorKind::other.
std::string storageErrorMessage(StorageErrorKind kind, std::string_view languageCode);

// For a message after a failed action: the plain sentence when the kind is
// known, else `prefix` followed by the error's text without any statement.
std::string userErrorText(const std::exception_ptr& error, std::string_view languageCode, std::string_view prefix);

}  // namespace bramet

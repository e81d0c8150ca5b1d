#pragma once

// What the user reads when a store or a service failed: a plain sentence,
// chosen by the error's kind, that says what happened and what to do, in
// English, Spanish or Italian (by language code; English for any other).
// The error's own text (SQLite's holds its statement) goes to the log only.
// Every screen that shows such an error takes its sentence from here.
// Any thread.

#include <exception>
#include <string>
#include <string_view>

#include "core/data/database/storage_error.hpp"

namespace bramet {

// The sentence for a known kind; empty for StorageErrorKind::other.
std::string storageErrorMessage(StorageErrorKind kind, std::string_view languageCode);

// The sentence for the error: its kind's, or one that says something went
// wrong and to try again for an error of no known kind.
std::string errorSentence(const std::exception_ptr& error, std::string_view languageCode);

// For a message after a failed action: the sentence of the error's kind
// when it is known, else `prefix` ("Could not save: ") followed by the
// try-again sentence.
std::string userErrorText(const std::exception_ptr& error, std::string_view languageCode, std::string_view prefix);

}  // namespace bramet

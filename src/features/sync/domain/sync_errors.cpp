/*
 * Composes the what() text of each sync error from its parts, which the error also keeps
 * separately for its accessors.
 */
#include "features/sync/domain/sync_errors.hpp"

#include <utility>

namespace bramet {

namespace {

// Message "a" with source "b" gives "SyncFormatError: a (b)".
std::string formatErrorText(const std::string& message, const std::optional<std::string>& source) {
    std::string text = "SyncFormatError: " + message;
    if (source) text += " (" + *source + ")";
    return text;
}

}  // namespace

// The base is initialised before the members, so the text is built while message and source are
// still intact. The offset is not part of what().
SyncFormatError::SyncFormatError(std::string message, std::optional<std::string> source,
                                 std::optional<std::size_t> offset)
    : std::runtime_error(formatErrorText(message, source)),
      _message(std::move(message)),
      _source(std::move(source)),
      _offset(offset) {}

// Here too the text must be joined before the strings are moved.
SyncArgumentError::SyncArgumentError(std::string name, std::string message, std::string invalidValue)
    : std::invalid_argument("Argomento non valido (" + name + "): " + message + ": " + invalidValue),
      _name(std::move(name)),
      _message(std::move(message)),
      _invalidValue(std::move(invalidValue)) {}

SyncFormatTooNewException::SyncFormatTooNewException(std::int64_t format)
    : std::runtime_error("SyncFormatTooNewException: formato " + std::to_string(format) +
                         ", supportato fino a " + std::to_string(kNewestFormat)),
      _format(format) {}

}  // namespace bramet

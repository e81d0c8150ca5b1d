#pragma once

// The failures of the sync model. Data from a file or a peer that does not
// read is a SyncFormatError; a caller that hands the model something it can
// never take (a non-finite number, a schema that points nowhere) gets a
// SyncArgumentError. Messages are the model's own Italian developer texts,
// which reports and logs copy; screens never show them. Any thread.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace bramet {

class SyncFormatError : public std::runtime_error {
public:
    explicit SyncFormatError(std::string message, std::optional<std::string> source = std::nullopt,
                             std::optional<std::size_t> offset = std::nullopt);

    const std::string& message() const { return _message; }
    // The faulty piece (a value's text, a field name, a row id), when there is one.
    const std::optional<std::string>& source() const { return _source; }
    // Byte offset in the text read, for faults of the JSON syntax.
    const std::optional<std::size_t>& offset() const { return _offset; }

private:
    std::string _message;
    std::optional<std::string> _source;
    std::optional<std::size_t> _offset;
};

class SyncArgumentError : public std::invalid_argument {
public:
    SyncArgumentError(std::string name, std::string message, std::string invalidValue);

    // The argument at fault ("value" for JSON values).
    const std::string& name() const { return _name; }
    const std::string& message() const { return _message; }
    // A diagnostic text of the refused value.
    const std::string& invalidValue() const { return _invalidValue; }

private:
    std::string _name;
    std::string _message;
    std::string _invalidValue;
};

// A state file written by a newer version of the app.
class SyncFormatTooNewException : public std::runtime_error {
public:
    static constexpr std::int64_t kNewestFormat = 1;

    explicit SyncFormatTooNewException(std::int64_t format);

    std::int64_t format() const { return _format; }
    std::int64_t newest() const { return kNewestFormat; }
    // "SyncFormatTooNewException: formato 2, supportato fino a 1"
    std::string toString() const { return what(); }

private:
    std::int64_t _format;
};

}  // namespace bramet

#pragma once

// The typed failure of every archive operation. The screens turn the type
// into a sentence; the message carries the detail. Any thread.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/utils/enum_names.hpp"

namespace bramet {

enum class BackupErrorType { fileNotFound, invalidZip, unsupportedVersion, corruptedChecksum, dbReadError, writeError };

template <>
struct EnumNames<BackupErrorType> {
    static constexpr std::string_view typeName = "BackupErrorType";
    static constexpr std::array<std::string_view, 6> names{"fileNotFound",      "invalidZip",  "unsupportedVersion",
                                                           "corruptedChecksum", "dbReadError", "writeError"};
};

class BackupError : public std::runtime_error {
public:
    BackupError(BackupErrorType type, std::string message)
        : std::runtime_error(message), _type(type), _message(std::move(message)) {}

    BackupErrorType type() const { return _type; }
    const std::string& message() const { return _message; }

private:
    BackupErrorType _type;
    std::string _message;
};

}  // namespace bramet

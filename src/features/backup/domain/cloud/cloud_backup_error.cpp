/*
 * Names the kinds of Drive failure and builds the one-line text that what() and toString() both
 * return.
 */
#include "features/backup/domain/cloud/cloud_backup_error.hpp"

namespace bramet {

std::string_view cloudBackupErrorTypeName(CloudBackupErrorType type) {
    switch (type) {
        case CloudBackupErrorType::notConnected: return "notConnected";
        case CloudBackupErrorType::network: return "network";
        case CloudBackupErrorType::networkNotAllowed: return "networkNotAllowed";
        case CloudBackupErrorType::quotaExceeded: return "quotaExceeded";
        case CloudBackupErrorType::permissionDenied: return "permissionDenied";
        case CloudBackupErrorType::notFound: return "notFound";
        case CloudBackupErrorType::cancelled: return "cancelled";
        case CloudBackupErrorType::unknown: return "unknown";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

namespace {

// The code is optional: without it the comma goes too, as in
// "CloudBackupError(CloudBackupErrorType.network): " followed by the message.
std::string errorTextOf(CloudBackupErrorType type, const std::string& message, const std::optional<std::string>& code) {
    std::string text = "CloudBackupError(CloudBackupErrorType.";
    text += cloudBackupErrorTypeName(type);
    if (code) text += ", " + *code;
    return text + "): " + message;
}

}  // namespace

// The base class is initialised before the members, so errorTextOf reads message and code while
// they are still whole; the moves into the members come after.
CloudBackupError::CloudBackupError(CloudBackupErrorType type, std::string message, std::optional<std::string> code,
                                   std::exception_ptr cause)
    : std::runtime_error(errorTextOf(type, message, code)),
      _type(type),
      _message(std::move(message)),
      _code(std::move(code)),
      _cause(std::move(cause)) {}

std::string CloudBackupError::toString() const { return what(); }

}  // namespace bramet

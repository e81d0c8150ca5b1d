#pragma once

// The one failure of Drive work. Screens build their sentence from `type`
// and `code`; `message` (Italian, for developers) only reaches logs. Plain
// value, any thread.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bramet {

// The order is kept: crash reports select kinds by it.
enum class CloudBackupErrorType {
    notConnected,
    network,
    networkNotAllowed,
    quotaExceeded,
    permissionDenied,
    notFound,
    cancelled,
    unknown,
};

std::string_view cloudBackupErrorTypeName(CloudBackupErrorType type);

class CloudBackupError : public std::runtime_error {
public:
    CloudBackupError(CloudBackupErrorType type, std::string message, std::optional<std::string> code = std::nullopt,
                     std::exception_ptr cause = nullptr);

    CloudBackupErrorType type() const { return _type; }
    const std::string& message() const { return _message; }
    // "http:403/storageQuotaExceeded", "net:timeout", "desktop:keyring", ...
    const std::optional<std::string>& code() const { return _code; }
    const std::exception_ptr& cause() const { return _cause; }

    // "CloudBackupError(CloudBackupErrorType.network, net:timeout): ..."
    std::string toString() const;

    // Same kind, message and code (the cause is not compared).
    bool operator==(const CloudBackupError& other) const {
        return _type == other._type && _message == other._message && _code == other._code;
    }

private:
    CloudBackupErrorType _type;
    std::string _message;
    std::optional<std::string> _code;
    std::exception_ptr _cause;
};

}  // namespace bramet

/*
 * Classifies web import failures and turns them into text and analytics categories. An HTTP status
 * is mapped to a failure kind first; the exception then builds its message once, at construction,
 * from the same code string that code() returns later.
 */
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

namespace {

std::string codeOf(UgImportFailure failure, const std::optional<int>& status) {
    std::string code(nameOf(failure));
    if (status) code += ":" + std::to_string(*status);
    return code;
}

// For blocked, 403 and the detail "x" this gives "UgImportException(blocked:403): x".
std::string failureTextOf(UgImportFailure failure, const std::optional<int>& status, const std::optional<std::string>& detail) {
    std::string out = "UgImportException(" + codeOf(failure, status) + ")";
    if (detail) out += ": " + *detail;
    return out;
}

}  // namespace

std::string_view nameOf(UgImportFailure failure) {
    switch (failure) {
        case UgImportFailure::offline: return "offline";
        case UgImportFailure::siteUnavailable: return "siteUnavailable";
        case UgImportFailure::blocked: return "blocked";
        case UgImportFailure::structureChanged: return "structureChanged";
        case UgImportFailure::songRemoved: return "songRemoved";
        case UgImportFailure::unknown: return "unknown";
    }
    // Reached only by a value outside the enumerators; a new one needs its own case here and in
    // analyticsError.
    return "unknown";
}

ImportError analyticsError(UgImportFailure failure) {
    switch (failure) {
        case UgImportFailure::offline:
        case UgImportFailure::siteUnavailable: return ImportError::network;
        case UgImportFailure::blocked:
        // A removed song shares the blocked category, so analytics cannot tell the two apart.
        case UgImportFailure::songRemoved: return ImportError::blocked;
        case UgImportFailure::structureChanged: return ImportError::parse;
        case UgImportFailure::unknown: return ImportError::other;
    }
    return ImportError::other;
}

UgImportException::UgImportException(UgImportFailure failure, std::optional<int> statusCode,
                                     std::optional<std::string> detail)
    : std::runtime_error(failureTextOf(failure, statusCode, detail)),
      _failure(failure),
      _statusCode(statusCode),
      _detail(std::move(detail)) {}

UgImportException UgImportException::fromHttpStatus(int status, std::optional<std::string> detail) {
    // Statuses matching no branch stay unknown but keep their number: 418 gives the code
    // "unknown:418". songRemoved is not produced here.
    UgImportFailure failure = UgImportFailure::unknown;
    if (status == 401 || status == 403 || status == 429) {
        failure = UgImportFailure::blocked;
    } else if (status == 404 || status == 410) {
        failure = UgImportFailure::structureChanged;
    } else if (status >= 500) {
        failure = UgImportFailure::siteUnavailable;
    }
    return UgImportException(failure, status, std::move(detail));
}

std::string UgImportException::code() const { return codeOf(_failure, _statusCode); }

}  // namespace bramet

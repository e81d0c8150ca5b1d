#pragma once

// The one error of every web import failure: what kind of failure it was, the
// HTTP status it came from, and a developer detail that only logs see.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/domain/analytics/analytics_vocabulary.hpp"

namespace bramet {

enum class UgImportFailure { offline, siteUnavailable, blocked, structureChanged, songRemoved, unknown };

std::string_view nameOf(UgImportFailure failure);
// The usage-analytics category a failure is counted under.
ImportError analyticsError(UgImportFailure failure);

class UgImportException : public std::runtime_error {
public:
    explicit UgImportException(UgImportFailure failure, std::optional<int> statusCode = std::nullopt,
                               std::optional<std::string> detail = std::nullopt);

    // 401, 403, 429: blocked; 404, 410: structureChanged; other 4xx: unknown;
    // 5xx: siteUnavailable.
    static UgImportException fromHttpStatus(int status, std::optional<std::string> detail = std::nullopt);

    UgImportFailure failure() const { return _failure; }
    const std::optional<int>& statusCode() const { return _statusCode; }
    const std::optional<std::string>& detail() const { return _detail; }
    // "blocked:403", or the bare name without a status.
    std::string code() const;

private:
    UgImportFailure _failure;
    std::optional<int> _statusCode;
    std::optional<std::string> _detail;
};

// A song page of a type that cannot be imported.
class UnsupportedTabTypeException : public std::runtime_error {
public:
    explicit UnsupportedTabTypeException(std::string tabType)
        : std::runtime_error("Unsupported tab type: " + tabType), _tabType(std::move(tabType)) {}
    const std::string& tabType() const { return _tabType; }

private:
    std::string _tabType;
};

// A site page that is not what its parser expects (no song text, a link of
// the wrong shape). Counted as structureChanged.
class SitePageFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace bramet

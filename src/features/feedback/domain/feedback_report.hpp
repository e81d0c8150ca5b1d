#pragma once

// One message to the maker (a bug report, an idea or a note on a
// translation) with the few technical details that travel with it, and its
// document form. Any thread (plain values).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/domain/date_time.hpp"

namespace bramet {

enum class FeedbackKind { bug, idea, translation };

// "bug", "idea", "translation": the stored names.
std::string_view feedbackKindName(FeedbackKind kind);

// The installation a report comes from.
struct FeedbackEnvironment {
    std::string appVersion;
    std::string buildNumber;
    std::string platform = "linux";
    std::string osVersion;
    std::string deviceModel;
    std::string locale;

    bool operator==(const FeedbackEnvironment&) const = default;
};

struct FeedbackReport {
    std::string id;
    FeedbackKind kind = FeedbackKind::bug;
    std::string message;
    std::string appVersion;
    std::string buildNumber;
    std::string platform = "linux";
    std::string osVersion;
    std::string deviceModel;
    std::string locale;
    DateTime createdAt;
    std::optional<std::string> contactEmail;

    // The document: keys in their fixed order, "createdAt" in UTC with the
    // fraction and "Z", "contactEmail" only when there is one.
    nlohmann::ordered_json toMap() const;
    // The short code the user quotes: the first 8 characters of the id.
    std::string reportCode() const { return id.substr(0, 8); }
};

// UTC ISO-8601 with milliseconds, and microseconds when they are not zero
// ("2026-01-02T03:04:05.006Z").
std::string utcIsoText(const DateTime& time);

}  // namespace bramet

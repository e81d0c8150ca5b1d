/*
 * Turns a report into its JSON document, with the kind as a stored name and the creation time as
 * UTC text.
 */
#include "features/feedback/domain/feedback_report.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace bramet {

std::string_view feedbackKindName(FeedbackKind kind) {
    switch (kind) {
        case FeedbackKind::bug: return "bug";
        case FeedbackKind::idea: return "idea";
        case FeedbackKind::translation: return "translation";
    }
    // Reached only by a value outside the enumerators.
    return "bug";
}

std::string utcIsoText(const DateTime& time) {
    using namespace std::chrono;
    const auto instant = time.instant();
    // Rounds towards the past, so the time of day is not negative even before 1970.
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> clock{instant - day};
    const auto micros = clock.subseconds().count();
    std::string fraction = fmt::format("{:03}", micros / 1000);
    // 6000 microseconds give "006", while 6500 give "006" and then "500", so the fraction has
    // either three or six digits.
    if (micros % 1000 != 0) fraction += fmt::format("{:03}", micros % 1000);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count(), fraction);
}

nlohmann::ordered_json FeedbackReport::toMap() const {
    // The ordered type keeps insertion order, so the assignments below fix the order of the keys.
    nlohmann::ordered_json map;
    map["id"] = id;
    map["kind"] = feedbackKindName(kind);
    map["message"] = message;
    map["appVersion"] = appVersion;
    map["buildNumber"] = buildNumber;
    map["platform"] = platform;
    map["osVersion"] = osVersion;
    map["deviceModel"] = deviceModel;
    map["locale"] = locale;
    map["createdAt"] = utcIsoText(createdAt);
    // An empty address is treated like none and leaves the key out.
    if (contactEmail && !contactEmail->empty()) map["contactEmail"] = *contactEmail;
    return map;
}

}  // namespace bramet

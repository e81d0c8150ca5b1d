/*
 * Formats calendar dates through ICU: a skeleton names the wanted fields, and the locale decides
 * their order and separators. The short form tries the system's locale first, then the app's
 * language; the other forms start from the app's language. Each ends at ICU's root locale, and
 * gives empty text if that fails too.
 */
#include "core/utils/short_date.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ures.h>

#include <cstdlib>
#include <memory>

namespace bramet {

namespace {

// ICU quietly falls back to root data for a locale it does not know; that is
// the "no data" case, which must not win over the app's language.
bool hasLocaleData(const icu::Locale& locale) {
    if (locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(nullptr, locale.getName(), &status);
    if (bundle) ures_close(bundle);
    // A regional name that falls back to its parent language gives a different warning and still
    // passes; only the fall to default data is refused.
    return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}

std::optional<std::string> formatIn(const icu::Locale& locale, std::chrono::year_month_day date,
                                    const char* skeleton = "yMd") {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return std::nullopt;
    // "yMd" is a request for fields, not a pattern: en_US puts the month first, en_GB the day.
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return std::nullopt;
    // The date is a calendar day: format it in UTC so no zone shifts it.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // UDate counts milliseconds since 1970 as a double, so 1970-01-02 is day 1 and becomes
    // 86400000, midnight UTC.
    UDate millis = static_cast<double>(days) * 86400000.0;
    icu::UnicodeString out;
    format.format(millis, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

}  // namespace

std::optional<std::string> platformLocaleName() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to empty text counts as unset, and the next one is asked.
        if (!value || !*value) continue;
        std::string text(value);
        // "en_GB.UTF-8@euro" -> "en_GB"
        text = text.substr(0, text.find_first_of(".@"));
        // The first variable with text decides: LC_ALL=C gives none even when LANG names a locale.
        if (text.empty() || text == "C" || text == "POSIX") return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::string formatShortDate(std::string_view appLanguage, std::chrono::year_month_day date) {
    return formatShortDate(appLanguage, date, platformLocaleName());
}

std::string formatShortDate(std::string_view appLanguage, std::chrono::year_month_day date,
                            const std::optional<std::string>& platformLocale) {
    if (platformLocale) {
        icu::Locale locale = icu::Locale::createCanonical(platformLocale->c_str());
        if (hasLocaleData(locale)) {
            if (auto text = formatIn(locale, date)) return *text;
        }
    }
    // The view need not end in a null character, so a std::string is made for the C string ICU
    // takes. It lives until the end of this statement.
    icu::Locale app(std::string(appLanguage).c_str());
    if (auto text = formatIn(app, date)) return *text;
    return formatIn(icu::Locale::getRoot(), date).value_or("");
}

std::string formatLongDate(std::string_view appLanguage, std::chrono::year_month_day date) {
    icu::Locale app(std::string(appLanguage).c_str());
    if (auto text = formatIn(app, date, "yMMMMd")) return *text;
    return formatIn(icu::Locale::getRoot(), date, "yMMMMd").value_or("");
}

std::string formatMonthDayDate(std::string_view appLanguage, std::chrono::year_month_day date) {
    icu::Locale app(std::string(appLanguage).c_str());
    if (auto text = formatIn(app, date, "MMMMd")) return *text;
    return formatIn(icu::Locale::getRoot(), date, "MMMMd").value_or("");
}

std::string formatMediumDate(std::string_view appLanguage, std::chrono::year_month_day date) {
    icu::Locale app(std::string(appLanguage).c_str());
    if (auto text = formatIn(app, date, "yMMMd")) return *text;
    return formatIn(icu::Locale::getRoot(), date, "yMMMd").value_or("");
}

}  // namespace bramet

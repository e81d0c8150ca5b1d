/*
 * Classifies a page by looking for fixed phrases in its lower-cased text, and turns the recorded
 * state of a main document into one exception. The phrases are matched as plain substrings, so a
 * table entry with a capital letter could never match. The exception is built from the struct's
 * fields alone: it runs no phrase search itself.
 */
#include "features/ug_import/domain/utils/ug_page_signature.hpp"

#include <array>

#include "core/text/text.hpp"

namespace bramet {

namespace {

template <std::size_t N>
bool containsAnyPhrase(std::string_view text, const std::array<std::string_view, N>& phrases) {
    for (const auto phrase : phrases) {
        if (text.find(phrase) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

std::optional<UgImportFailure> failureFromPageSignature(std::string_view title, std::string_view text) {
    static constexpr std::array<std::string_view, 10> kOutage{
        "site is down",        "check 1,2",           "bad gateway",       "gateway time-out", "gateway timeout",
        "service unavailable", "temporarily unavailable", "under maintenance", "be back soon",  "internal server error"};
    static constexpr std::array<std::string_view, 9> kBotCheck{
        "just a moment", "attention required", "verify you are human", "are you a robot", "captcha",
        "access denied", "too many requests",  "rate limit",           "forbidden"};
    // The line break keeps a phrase from forming across the join: a title ending in "cap" before a
    // text starting with "tcha" gives no "captcha".
    const std::string page = text::toLower(std::string(title) + "\n" + std::string(text));
    if (containsAnyPhrase(page, kOutage)) return UgImportFailure::siteUnavailable;
    if (containsAnyPhrase(page, kBotCheck)) return UgImportFailure::blocked;
    return std::nullopt;
}

bool titleNamesSongPage(std::string_view title) {
    static constexpr std::array<std::string_view, 5> kSongTitle{"chords by", "tab by", "tabs by", "chords and tabs",
                                                                 "chords & tabs"};
    return containsAnyPhrase(text::toLower(title), kSongTitle);
}

UgImportException MainFrameOutcome::toException() const {
    // The order of these tests ranks the causes: with a status of 503 and loadFailed both set, the
    // status decides and the load error is not mentioned.
    if (httpStatus) {
        return UgImportException::fromHttpStatus(*httpStatus,
                                                  "la pagina principale ha risposto " + std::to_string(*httpStatus));
    }
    if (loadFailed) {
        return UgImportException(UgImportFailure::siteUnavailable, std::nullopt,
                                 "la pagina principale non si è caricata");
    }
    // Has to come before the last return, which dereferences failure. A missing pageText is
    // harmless there and leaves the message without a quotation.
    if (!failure) {
        return UgImportException(UgImportFailure::structureChanged, std::nullopt, "pagina caricata senza .js-store");
    }
    return UgImportException(*failure, std::nullopt, "la pagina dice: " + pageText.value_or(""));
}

}  // namespace bramet

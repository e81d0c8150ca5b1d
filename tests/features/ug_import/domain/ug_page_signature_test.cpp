/*
 * Checks how a failed page load is classified. One group feeds page titles and texts to the
 * signature functions, which look for outage or bot-check wording; the other turns a
 * MainFrameOutcome into an exception and compares its failure, status and detail.
 */
#include "features/ug_import/domain/utils/ug_page_signature.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(UgPageSignature, OutagesWinOverBotChecks) {
    struct Case { const char* title; const char* text; std::optional<UgImportFailure> failure; };
    // The second case carries both signs, a 502 title and a CAPTCHA text, and the outage decides.
    // An ordinary song title gives no failure.
    const Case cases[] = {
        {"Just a moment...", "", UgImportFailure::blocked},
        {"502 Bad Gateway", "please solve the CAPTCHA", UgImportFailure::siteUnavailable},
        {"Ultimate Guitar", "We'll be back soon", UgImportFailure::siteUnavailable},
        {"", "Too Many Requests", UgImportFailure::blocked},
        {"Wonderwall Chords by Oasis", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(failureFromPageSignature(c.title, c.text), c.failure) << c.title;
}

TEST(UgPageSignature, SongTitlesAreNeverBotPages) {
    // "Forbidden" alone could look like a refusal, but the "Chords by" shape marks a song page, in
    // upper case as well.
    EXPECT_TRUE(titleNamesSongPage("Forbidden Chords by Someone"));
    EXPECT_TRUE(titleNamesSongPage("HEART OF GOLD TAB BY NEIL YOUNG"));
    EXPECT_FALSE(titleNamesSongPage("Access denied"));
}

TEST(MainFrameOutcome, FailureOfTheMainDocument) {
    struct Case { MainFrameOutcome outcome; UgImportFailure failure; std::optional<int> status; std::string detail; };
    // A 404 means the structure changed while a 503 means the site is down. An outcome with
    // nothing set stands for a page that loaded without its store element, and a failure that is
    // already known is passed on with the page text as detail.
    const Case cases[] = {
        {{.httpStatus = 404}, UgImportFailure::structureChanged, 404, "la pagina principale ha risposto 404"},
        {{.httpStatus = 503}, UgImportFailure::siteUnavailable, 503, "la pagina principale ha risposto 503"},
        {{.loadFailed = true}, UgImportFailure::siteUnavailable, std::nullopt, "la pagina principale non si è caricata"},
        {{}, UgImportFailure::structureChanged, std::nullopt, "pagina caricata senza .js-store"},
        {{.failure = UgImportFailure::blocked, .pageText = "Just a moment..."}, UgImportFailure::blocked,
         std::nullopt, "la pagina dice: Just a moment..."},
    };
    for (const auto& c : cases) {
        const auto e = c.outcome.toException();
        EXPECT_EQ(e.failure(), c.failure) << c.detail;
        EXPECT_EQ(e.statusCode(), c.status) << c.detail;
        EXPECT_EQ(e.detail(), c.detail);
    }
}

}  // namespace
}  // namespace bramet

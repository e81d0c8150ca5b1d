/*
 * Checks two plain functions by the text they return: one picks a language from a browser's
 * language header, the other builds the HTML page shown after a Google Drive sign-in.
 */
#include "features/backup/domain/cloud/oauth_landing_page.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(OAuthLandingPageTest, LanguageIsTheFirstKnownItem) {
    struct Case {
        std::optional<std::string_view> header;
        const char* language;
    };
    // Order in the header decides, not the q weight: in the second case fr is unknown, so es wins
    // with 0.8 over en with 0.9. Regions, case and stray spaces are ignored, and en is the
    // fallback.
    const Case cases[] = {
        {"it-IT,en;q=0.9", "it"},
        {"fr-FR, es;q=0.8, en;q=0.9", "es"},
        {"EN-GB", "en"},
        {std::nullopt, "en"},
        {"de, fr", "en"},
        {" es-419 ;q=1", "es"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oauthLandingLanguage(c.header), c.language) << c.header.value_or("(none)");
    }
}

TEST(OAuthLandingPageTest, PageCarriesTheOutcomeInItsLanguage) {
    const auto connected = oauthLandingPage("es", OAuthLandingOutcome::connected);
    EXPECT_NE(connected.find("<html lang=\"es\">"), std::string::npos);
    EXPECT_NE(connected.find("<h1>Conectado a Google Drive</h1>"), std::string::npos);
    EXPECT_NE(connected.find("alt=\"Bramet\""), std::string::npos);
    EXPECT_NE(connected.find("prefers-color-scheme: dark"), std::string::npos);

    const auto cancelled = oauthLandingPage("it", OAuthLandingOutcome::cancelled);
    // The apostrophe is expected as an HTML entity, so the texts are escaped.
    EXPECT_NE(cancelled.find("riprovare dall&#39;app."), std::string::npos);
    const auto failed = oauthLandingPage(std::nullopt, OAuthLandingOutcome::failed);
    EXPECT_NE(failed.find("<h1>Connection failed</h1>"), std::string::npos);
    EXPECT_NE(failed.find("try again"), std::string::npos);
}

}  // namespace
}  // namespace bramet

/*
 * Builds the HTML page a browser shows at the end of the Google Drive sign-in, in Italian, Spanish
 * or English. oauthLandingPage first has oauthLandingLanguage reduce the Accept-Language header to
 * one of three codes, then takes title and message from textsFor and puts them between fixed
 * pieces of markup. Nothing is kept between calls.
 */
#include "features/backup/domain/cloud/oauth_landing_page.hpp"

#include <algorithm>
#include <cctype>

#include "core/text/text.hpp"

namespace bramet {

namespace {

struct Texts {
    const char* title;
    const char* message;
};

// Expects a bare lower-case code as oauthLandingLanguage returns it; whatever is not "it" or "es"
// gets English. Both strings enter the page without escaping, so a new text must already be valid
// HTML.
Texts textsFor(const std::string& language, OAuthLandingOutcome outcome) {
    // The Italian cancelled text already carries its apostrophe as a character reference.
    if (language == "it") {
        switch (outcome) {
            case OAuthLandingOutcome::connected:
                return {"Collegato a Google Drive", "Puoi chiudere questa scheda e tornare a Bramet."};
            case OAuthLandingOutcome::cancelled:
                return {"Collegamento annullato",
                        "Bramet non è collegato a Google Drive. Puoi chiudere questa scheda e riprovare dall&#39;app."};
            case OAuthLandingOutcome::failed:
                return {"Collegamento non riuscito",
                        "Bramet non è riuscito a collegarsi a Google Drive. Puoi chiudere questa scheda e riprovare "
                        "dall&#39;app."};
        }
    }
    if (language == "es") {
        switch (outcome) {
            case OAuthLandingOutcome::connected:
                return {"Conectado a Google Drive", "Puedes cerrar esta pestaña y volver a Bramet."};
            case OAuthLandingOutcome::cancelled:
                return {"Conexión cancelada",
                        "Bramet no está conectado a Google Drive. Puedes cerrar esta pestaña y volver a intentarlo "
                        "desde la app."};
            case OAuthLandingOutcome::failed:
                return {"Conexión fallida",
                        "Bramet no ha podido conectarse a Google Drive. Puedes cerrar esta pestaña y volver a "
                        "intentarlo desde la app."};
        }
    }
    switch (outcome) {
        case OAuthLandingOutcome::connected:
            return {"Connected to Google Drive", "You can close this tab and go back to Bramet."};
        case OAuthLandingOutcome::cancelled:
            return {"Connection cancelled",
                    "Bramet is not connected to Google Drive. You can close this tab and try again from the app."};
        case OAuthLandingOutcome::failed:
            return {"Connection failed",
                    "Bramet could not connect to Google Drive. You can close this tab and try again from the app."};
    }
    // Only a value outside the enumerators gets here; the page then has an empty heading and
    // paragraph.
    return {"", ""};
}

// The app icon (assets/icons/bramet.svg), inline so the page needs nothing else.
constexpr const char* kLogo =
    "data:image/svg+xml;utf8,%3Csvg xmlns='http://www.w3.org/2000/svg' width='128' height='128' viewBox='0 0 128 "
    "128'%3E%3Crect x='8' y='8' width='112' height='112' rx='30' fill='%237FB0FF'/%3E%3Cpath d='M28 40c12-6 24-6 "
    "34 2v52c-10-8-22-8-34-2z' fill='%23FFFFFF'/%3E%3Cpath d='M100 40c-12-6-24-6-34 2v52c10-8 22-8 34-2z' "
    "fill='%23FFFFFF' fill-opacity='0.85'/%3E%3Cpath d='M84 50v26.5a7 7 0 1 1-4-6.3V56l-10 2v-6z' "
    "fill='%231B2A44'/%3E%3Cpath d='M34 54h20M34 64h20M34 74h16' stroke='%237FB0FF' stroke-width='4' "
    "stroke-linecap='round'/%3E%3C/svg%3E";

}  // namespace

// Takes the first supported language in header order and ignores the weights:
// "fr-FR,es;q=0.8,en;q=0.9" skips "fr" and returns "es", although "en" weighs more. A missing or
// empty header gives "en", as does one that names no supported language.
std::string oauthLandingLanguage(std::optional<std::string_view> acceptLanguage) {
    std::string_view value = acceptLanguage.value_or("");
    std::size_t start = 0;
    // After a trailing comma start equals the size; substr still accepts that position and yields
    // an empty item, and the missing next comma then ends the loop.
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        std::string_view item = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Cuts the weight, so "es;q=0.8" leaves "es". Without a semicolon find returns npos and
        // the whole item stays.
        item = item.substr(0, item.find(';'));
        std::string trimmed = text::trim(item);
        // Drops the region: "es-MX" becomes "es". Trimming comes first because items often follow
        // the comma with a blank.
        std::string language = trimmed.substr(0, trimmed.find('-'));
        // The parameter is unsigned char because tolower is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        std::transform(language.begin(), language.end(), language.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (language == "it" || language == "en" || language == "es") return language;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return "en";
}

// From the header only the chosen code reaches the page, in the lang attribute; the header's own
// text is never copied in.
std::string oauthLandingPage(std::optional<std::string_view> acceptLanguage, OAuthLandingOutcome outcome) {
    const std::string language = oauthLandingLanguage(acceptLanguage);
    const Texts texts = textsFor(language, outcome);
    // The charset must be declared, as the Italian and Spanish texts hold accented letters in
    // UTF-8.
    std::string page = "<!DOCTYPE html>\n<html lang=\"" + language + "\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Bramet</title>\n";
    // This raw string runs on past the styles and opens body and main; the last append closes
    // both, so the two must change together.
    page += R"(<style>
:root { color-scheme: light dark; }
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
       font-family: system-ui, sans-serif; background: #f7f5f0; color: #1b2a44; }
main { max-width: 460px; padding: 32px; text-align: center; }
img { width: 56px; height: 56px; border-radius: 14px; }
h1 { font-family: Georgia, serif; font-size: 40px; font-weight: 500; margin: 24px 0 12px; }
p { font-size: 18px; line-height: 1.5; margin: 0; color: #4a5568; }
@media (prefers-color-scheme: dark) {
  body { background: #14171c; color: #eef1f6; }
  p { color: #b5bdc9; }
}
</style>
</head>
<body>
<main>
)";
    // The logo address contains single quotes but no double ones, so the attribute has to stay in
    // double quotes.
    page += std::string("<img src=\"") + kLogo + "\" alt=\"Bramet\">\n";
    page += std::string("<h1>") + texts.title + "</h1>\n<p>" + texts.message + "</p>\n</main>\n</body>\n</html>\n";
    return page;
}

}  // namespace bramet

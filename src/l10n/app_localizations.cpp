#include "l10n/app_localizations.hpp"

#include <stdexcept>

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include "l10n/app_messages.hpp"

namespace bramet {

class AppLocalizations::PluralRules {
public:
    explicit PluralRules(const std::string& language) {
        UErrorCode status = U_ZERO_ERROR;
        _rules.reset(icu::PluralRules::forLocale(icu::Locale(language.c_str()), status));
        if (U_FAILURE(status)) _rules.reset();
    }

    // ICU's "one" is the singular; "other" and the large-number "many" of
    // Spanish and Italian take the plural.
    bool isSingular(long count) const {
        if (!_rules) return count == 1;
        icu::UnicodeString keyword = _rules->select(static_cast<int32_t>(count));
        return keyword == icu::UnicodeString("one");
    }

private:
    std::unique_ptr<icu::PluralRules> _rules;
};

AppLocalizations::AppLocalizations(std::string localeName)
    : _localeName(std::move(localeName)), _plural(std::make_unique<const PluralRules>(_localeName)) {}

AppLocalizations::~AppLocalizations() = default;

std::string AppLocalizations::countPhrase(long count, std::string_view singular, std::string_view pluralWord) const {
    // Plain digits: counts are never grouped ("1500 songs").
    std::string text = std::to_string(count);
    text += ' ';
    text += _plural->isSingular(count) ? singular : pluralWord;
    return text;
}

std::string canonicalLanguageCode(std::string_view locale) {
    // Desktop names carry a codeset or modifier ("it_CH.UTF-8", "ca_ES@valencia")
    // that ICU does not take as part of the language.
    std::string name(locale.substr(0, locale.find_first_of(".@")));
    icu::Locale canonical = icu::Locale::createCanonical(name.c_str());
    if (canonical.isBogus()) return {};
    return canonical.getLanguage();
}

bool isSupported(std::string_view locale) {
    const std::string code = canonicalLanguageCode(locale);
    return code == "en" || code == "es" || code == "it";
}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(std::string_view locale) {
    const std::string code = canonicalLanguageCode(locale);
    if (code == "en") return std::make_shared<const AppLocalizationsEn>();
    if (code == "es") return std::make_shared<const AppLocalizationsEs>();
    if (code == "it") return std::make_shared<const AppLocalizationsIt>();
    throw std::invalid_argument("AppLocalizations has no messages for the locale \"" + std::string(locale) + "\"");
}

}  // namespace bramet

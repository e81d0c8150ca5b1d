#pragma once

// The message set of one language. Every shared message is a pure virtual, so a
// language that misses one does not compile; feature texts live next to their
// feature and choose among three literals with pick(). Immutable; any thread.

#include <memory>
#include <string>
#include <string_view>

namespace bramet {

class AppMessages;

class AppLocalizations {
public:
    virtual ~AppLocalizations();
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // "en", "es" or "it": the language and the locale of the plural rules.
    const std::string& localeName() const { return _localeName; }

    // The messages of the app's current language (main thread).
    static const AppLocalizations& of(const AppMessages& messages);

    // Sets of minutes per set, breaks of minutes per break, total duration text.
    virtual std::string setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                              std::string_view total) const = 0;
    virtual std::string stats_heatmapDayEmpty(std::string_view day) const = 0;
    virtual std::string stats_heatmapDayPlayed(std::string_view day, int minutes) const = 0;
    virtual std::string print_summary(int pages, int columns, std::string_view fontSize) const = 0;
    virtual std::string print_booklet_summary(int songs, int pages) const = 0;
    virtual std::string songbookProImportDuplicateSetlistName(std::string_view name) const = 0;
    virtual std::string viewer_sourceThanks(std::string_view name) const = 0;

protected:
    explicit AppLocalizations(std::string localeName);

    // The singular form for a count of exactly 1, the plural form otherwise,
    // chosen by the language's plural rules; the count is written in plain digits.
    std::string countPhrase(long count, std::string_view singular, std::string_view pluralWord) const;

private:
    class PluralRules;
    std::string _localeName;
    std::unique_ptr<const PluralRules> _plural;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn();
    std::string setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                      std::string_view total) const override;
    std::string stats_heatmapDayEmpty(std::string_view day) const override;
    std::string stats_heatmapDayPlayed(std::string_view day, int minutes) const override;
    std::string print_summary(int pages, int columns, std::string_view fontSize) const override;
    std::string print_booklet_summary(int songs, int pages) const override;
    std::string songbookProImportDuplicateSetlistName(std::string_view name) const override;
    std::string viewer_sourceThanks(std::string_view name) const override;
};

class AppLocalizationsEs final : public AppLocalizations {
public:
    AppLocalizationsEs();
    std::string setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                      std::string_view total) const override;
    std::string stats_heatmapDayEmpty(std::string_view day) const override;
    std::string stats_heatmapDayPlayed(std::string_view day, int minutes) const override;
    std::string print_summary(int pages, int columns, std::string_view fontSize) const override;
    std::string print_booklet_summary(int songs, int pages) const override;
    std::string songbookProImportDuplicateSetlistName(std::string_view name) const override;
    std::string viewer_sourceThanks(std::string_view name) const override;
};

class AppLocalizationsIt final : public AppLocalizations {
public:
    AppLocalizationsIt();
    std::string setlists_gen_planMany(int sets, int minutesPerSet, int breaks, int minutesPerBreak,
                                      std::string_view total) const override;
    std::string stats_heatmapDayEmpty(std::string_view day) const override;
    std::string stats_heatmapDayPlayed(std::string_view day, int minutes) const override;
    std::string print_summary(int pages, int columns, std::string_view fontSize) const override;
    std::string print_booklet_summary(int songs, int pages) const override;
    std::string songbookProImportDuplicateSetlistName(std::string_view name) const override;
    std::string viewer_sourceThanks(std::string_view name) const override;
};

// The canonical language code of a locale name ("iw_IL" -> "he", "es-MX" -> "es").
std::string canonicalLanguageCode(std::string_view locale);

// True when the locale's canonical language is English, Spanish or Italian.
bool isSupported(std::string_view locale);

// The message set of a supported locale; any other locale is a programming
// error (std::invalid_argument naming it): callers ask isSupported first.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(std::string_view locale);

}  // namespace bramet

#pragma once

// The app-wide settings that travel in app_settings.json. Every field is
// optional; member names are kept as text and turned into members only when
// restored. Plain value; any thread.

#include <optional>
#include <string>

#include "core/domain/date_time.hpp"

namespace bramet {

struct AppSettingsEntry {
    std::optional<std::string> themeMode;
    std::optional<std::string> contrastMode;
    std::optional<std::string> fontFamily;
    std::optional<std::string> colorPalette;
    std::optional<double> defaultFontSize;
    std::optional<bool> defaultShowChords;
    std::optional<std::string> defaultAccidentals;
    std::optional<std::string> defaultChordNotation;
    std::optional<std::string> defaultDegrees;
    std::optional<std::string> defaultInstrumentMode;
    std::optional<std::string> localeCode;
    std::optional<bool> defaultShowSectionHeaders;
    std::optional<bool> defaultShowChorusBar;
    std::optional<bool> defaultShowMetadata;
    std::optional<bool> defaultShowChordDiagrams;
    std::optional<bool> defaultPinChordDiagrams;
    std::optional<bool> chordLabelFill;
    std::optional<bool> defaultPdfContinuous;
    std::optional<bool> showHomeGreeting;
    std::optional<bool> showHomeResume;
    std::optional<bool> autoFetchCovers;
    std::optional<bool> showCovers;
    std::optional<bool> usageTrackingEnabled;
    std::optional<bool> sortAscending;
    std::optional<std::string> sortBy;
    std::optional<std::string> dateFormat;
    std::optional<DateTime> updatedAt;
    bool operator==(const AppSettingsEntry&) const = default;
};

}  // namespace bramet

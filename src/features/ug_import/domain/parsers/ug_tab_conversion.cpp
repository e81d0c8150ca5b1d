#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"

#include <chrono>

#include "features/scores/domain/utils/chords/key_detector.hpp"
#include "features/scores/domain/utils/library/version_instrument.hpp"

namespace bramet {

namespace {

std::optional<VersionInstrument> instrumentOfType(const std::string& type) {
    if (type == "Chords") return VersionInstrument::chords;
    if (type == "Tabs") return VersionInstrument::guitar;
    if (type == "Bass Tabs") return VersionInstrument::bass;
    if (type == "Ukulele Chords") return VersionInstrument::ukulele;
    return std::nullopt;
}

}  // namespace

UgTabConversion UgTabConversion::of(const UGTabContent& content) {
    UgTabConversion out;
    out.chordPro = content.content;
    out.type = content.type;
    if (content.tonalityName && !content.tonalityName->empty()) {
        out.musicalKey = content.tonalityName;
    } else {
        std::string detected = KeyDetector::detectKeyFromText(content.content);
        if (!detected.empty()) out.musicalKey = std::move(detected);
    }
    if (!content.isChordPro && content.capo && *content.capo >= 1) out.capo = content.capo;
    return out;
}

std::optional<ScoreSettings> UgTabConversion::initialSettings(const std::string& versionUuid,
                                                              std::optional<InstrumentMode> defaultMode) const {
    const bool capoCounts = capo && *capo >= 1;
    const auto instrument = instrumentOfType(type);
    const auto typeMode = instrument ? instrumentModeOf(*instrument) : std::nullopt;
    if (!capoCounts && !typeMode) return std::nullopt;
    ScoreSettings settings;
    settings.scoreId = versionUuid;
    settings.instrumentMode = typeMode ? typeMode : defaultMode;
    if (capoCounts) settings.capo = capo;
    settings.updatedAt = std::chrono::system_clock::now();
    return settings;
}

}  // namespace bramet

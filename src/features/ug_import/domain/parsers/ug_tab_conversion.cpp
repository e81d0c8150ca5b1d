/*
 * Turns a fetched page into ChordPro text with a key and a capo, then derives the first viewer
 * settings from that result. UgTabConversion::of takes one of two paths: ChordPro content is
 * passed on as it is, other content goes through UGToChordProParser. initialSettings reads the
 * capo and type that of has stored, so it belongs after it.
 */
#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"

#include <chrono>

#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/source_note.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "features/ug_import/domain/parsers/ug_to_chordpro_parser.hpp"

namespace bramet {

namespace {

// The match is exact, case included; any other type has no instrument and leaves the mode to the
// caller's default.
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
    out.type = content.type;
    if (content.isChordPro) {
        out.chordPro = content.content;
        if (content.tonalityName && !content.tonalityName->empty()) {
            out.musicalKey = content.tonalityName;
        } else {
            std::string detected = KeyDetector::detectKeyFromText(content.content);
            if (!detected.empty()) out.musicalKey = std::move(detected);
        }
        return out;
    }
    ParsedChordProResult parsed = UGToChordProParser::parse(content.content, content.capo);
    // The chords as they sound say more about the key than the page's label.
    std::string detected = KeyDetector::detectKeyFromText(parsed.chordPro);
    if (!detected.empty()) out.musicalKey = std::move(detected);
    else if (content.tonalityName && !content.tonalityName->empty()) out.musicalKey = content.tonalityName;
    out.chordPro = std::move(parsed.chordPro);
    // Added after key detection, so the author's name never takes part in it. A blank name adds no
    // line.
    if (content.username && !text::trim(*content.username).empty()) {
        out.chordPro = SourceNote::authorDirective(*content.username) + "\n" + out.chordPro;
    }
    // Taken from the parser, not the page, because the parser may have found a capo in the text.
    out.capo = parsed.capo;
    return out;
}

std::optional<ScoreSettings> UgTabConversion::initialSettings(const std::string& versionUuid,
                                                              std::optional<InstrumentMode> defaultMode) const {
    // A capo of 0 counts as none, so with a type that has no mode it gives no settings at all.
    const bool capoCounts = capo && *capo >= 1;
    const auto instrument = instrumentOfType(type);
    const auto typeMode = instrument ? instrumentModeOf(*instrument) : std::nullopt;
    if (!capoCounts && !typeMode) return std::nullopt;
    ScoreSettings settings;
    settings.scoreId = versionUuid;
    // The default is reached only when a capo alone justifies storing settings; the type's own
    // mode wins over it.
    settings.instrumentMode = typeMode ? typeMode : defaultMode;
    if (capoCounts) settings.capo = capo;
    settings.updatedAt = std::chrono::system_clock::now();
    return settings;
}

}  // namespace bramet

#pragma once

// A fetched song page as ChordPro text with its key, capo and type, and the
// first viewer settings of the version made from it. Pure; any thread.

#include <optional>
#include <string>

#include "core/domain/score_enums.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"

namespace bramet {

struct UgTabConversion {
    std::string chordPro;
    std::optional<std::string> musicalKey;
    std::optional<int> capo;  // 1 or more
    std::string type;

    // A page already in ChordPro keeps its text and the key it states (else
    // the key its chords suggest) and has no capo. Ultimate Guitar markup is
    // converted, its chords moved up by the capo; the key its chords give
    // wins over the page's, and the page's author leads the text.
    static UgTabConversion of(const UGTabContent& content);

    // None when nothing needs storing (no capo, a type without an instrument mode).
    std::optional<ScoreSettings> initialSettings(const std::string& versionUuid,
                                                 std::optional<InstrumentMode> defaultMode) const;
};

}  // namespace bramet

#include "features/ug_import/domain/parsers/shared_text_draft.hpp"

#include "features/songs/domain/parsers/chords_over_lyrics.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/domain/parsers/ug_shared_text.hpp"
#include "features/ug_import/domain/parsers/ug_tab_conversion.hpp"

namespace bramet {

std::optional<ScoreDraft> sharedTextToDraft(std::string_view text, std::optional<InstrumentMode> defaultMode) {
    if (!ChordsOverLyrics::hasChordLines(text)) return std::nullopt;
    const bool fromUgApp = UgSharedText::looksLikeUgApp(text);
    UGTabContent content;
    content.content = fromUgApp ? UgSharedText::toUgMarkup(text)
                                : ChordTransposer::convertChordProText(ChordsOverLyrics::toChordPro(text),
                                                                       ChordNotation::angloSaxon);
    content.isChordPro = false;
    content.hasChords = true;
    const UgTabConversion conversion = UgTabConversion::of(content);
    Score::CreateOptions options;
    options.musicalKey = conversion.musicalKey;
    Score score = Score::create(TextContent{conversion.chordPro}, "", std::move(options));
    auto settings = conversion.initialSettings(score.uuid(), defaultMode);
    return ScoreDraft{std::move(score), std::move(settings), fromUgApp};
}

}  // namespace bramet

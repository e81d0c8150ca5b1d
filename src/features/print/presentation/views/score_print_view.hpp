#pragma once

// The print screen of one text version: the song as the reader was reading it
// when the screen opened (transposition, capo, instrument, accidentals,
// notation, headers, metadata, degrees, chords and diagrams), laid out and
// written as PDF on a worker, previewed, printed or shared. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/router/route_state.hpp"
#include "features/print/domain/models/song_sheet.hpp"
#include "features/print/domain/services/sheet_diagrams.hpp"
#include "features/print/presentation/views/print_preview_state.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/song/presentation/share/score_printing.hpp"

namespace bramet {

class ScorePrintView final : public PrintView {
public:
    ScorePrintView(ProviderScope& scope, const ScorePrintRequest& request);
    ~ScorePrintView() override;

    Task<PrintOptions> preparePrint(PrintOptions loaded) override;
    Task<std::shared_ptr<const RenderedPdf>> renderPdf(const PrintOptions& options,
                                                       const std::shared_ptr<const PrintFonts>& fonts,
                                                       const AppLocalizations& l10n) override;
    std::string summaryOf(const RenderedPdf& rendered, const AppLocalizations& l10n) const override;
    std::string documentName() const override;
    AppFeature feature() const override { return AppFeature::printSong; }

    const SheetReading& reading() const { return _reading; }

private:
    ProviderScope& _scope;
    std::shared_ptr<const Score> _score;
    std::string _chordPro;
    SheetReading _reading;
    bool _showChords;
    bool _showDiagrams;
    std::optional<SheetDiagrams> _diagrams;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The chord diagrams of a print in `reading`'s instrument, once its shape data is loaded.
Task<SheetDiagrams> loadSheetDiagrams(ProviderScope& scope, SheetReading reading, std::shared_ptr<bool> alive);
// The reading of a print, from the viewer settings in effect.
SheetReading sheetReadingOf(const ViewerSettings& settings);
// The header words and section labels of the sheet in the app's language.
SheetLabels sheetLabels(const AppLocalizations& l10n);
// "11", or "10.5" / "10,5" with the language's decimal sign.
std::string printSizeText(double size, const AppLocalizations& l10n);

// The page of the route "/print/score/:id"; its extra is the ScorePrintRequest.
Gtk::Widget* buildScorePrintRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet

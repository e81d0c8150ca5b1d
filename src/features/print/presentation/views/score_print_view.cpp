/*
 * Prints a single score handed over as the route's extra. The constructor copies the viewer
 * settings, so later changes in the viewer don't reach the print. preparePrint waits for the chord
 * shapes and keeps them; renderPdf then joins text, reading and shapes into a sheet on the calling
 * thread and leaves only the PDF writing to a worker. The helpers for reading, labels and diagrams
 * are free functions because the setlist print screen builds its songs with them too.
 */
#include "features/print/presentation/views/score_print_view.hpp"

#include <cmath>

#include <fmt/format.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "features/print/presentation/print_texts.hpp"
#include "features/print/domain/services/song_sheet_builder.hpp"
#include "features/songs/domain/models/score_content.hpp"
#include "features/viewer/presentation/layout/section_labels.hpp"
#include "features/viewer/presentation/providers/chord_diagram_providers.hpp"

namespace bramet {

// The chord and diagram switches are not copied here: both print screens put them into
// PrintOptions, and renders read them from there.
SheetReading sheetReadingOf(const ViewerSettings& s) {
    SheetReading r;
    r.transposeOffset = s.transposeOffset;
    r.capo = s.capo;
    r.instrument = s.instrumentMode;
    r.preferredAccidentals = s.preferredAccidentals;
    r.chordNotation = s.chordNotation;
    r.showSectionHeaders = s.showSectionHeaders;
    r.showMetadata = s.showMetadata;
    r.degrees = s.degrees;
    r.nashvilleMinor = s.nashvilleMinor;
    return r;
}

SheetLabels sheetLabels(const AppLocalizations& l10n) {
    SheetLabels labels;
    labels.key = pick(l10n, print_texts::kKey);
    labels.capo = pick(l10n, print_texts::kCapo);
    labels.bpm = "BPM";
    labels.time = pick(l10n, print_texts::kTime);
    labels.duration = pick(l10n, print_texts::kDuration);
    // The language is resolved once, when the labels are made, and not again for each section
    // heading.
    labels.sectionLabel = [language = sectionLanguageFor(l10n.localeName())](std::string_view text) {
        return localizedSectionLabel(text, language);
    };
    return labels;
}

// Whole sizes lose their decimals; others are rounded to one. The test looks at the unrounded
// value, so 10.96 still takes the second path and gives "11.0", or "11,0" in Spanish and Italian.
std::string printSizeText(double size, const AppLocalizations& l10n) {
    if (size == std::floor(size)) return std::to_string(static_cast<long>(size));
    std::string text = fmt::format("{:.1f}", size);
    if (l10n.localeName() == "es" || l10n.localeName() == "it") {
        for (char& c : text)
            if (c == '.') c = ',';
    }
    return text;
}

// Coroutines hold their own copy of this flag, so they can learn after a wait that the view is
// gone.
ScorePrintView::~ScorePrintView() { *_alive = false; }

ScorePrintView::ScorePrintView(ProviderScope& scope, const ScorePrintRequest& request)
    : _scope(scope),
      _score(request.score),
      _chordPro(request.chordPro),
      _reading(sheetReadingOf(request.reading)),
      _showChords(request.reading.showChords),
      _showDiagrams(request.reading.showChordDiagrams) {}

// Resolves to whatever could be gathered: a failed lookup leaves its field at the default and the
// print goes on. `alive` is the caller's flag, taken by value so that it outlasts the view during
// the wait.
Task<SheetDiagrams> loadSheetDiagrams(ProviderScope& scope, SheetReading reading, std::shared_ptr<bool> alive) {
    SheetDiagrams diagrams;
    diagrams.instrument = reading.instrument;
    diagrams.capo = reading.capo;
    try {
        diagrams.bassRootOnly = scope.get(bassRootOnlyProvider).value();
    } catch (const ProviderError&) {
    }
    // An instrument without frets has no shapes to wait for, so the result carries just the
    // instrument, capo and bass setting.
    const auto fretted = frettedInstrument(reading.instrument);
    if (!fretted) co_return diagrams;
    auto& loaded = scope.get(loadedChordDiagramsProvider);
    // Wait only while the outcome is open. Once the data is ready or has failed, the signal for
    // this instrument may already have been sent, and waiting for it could last forever.
    if (!loaded.ready(*fretted) && !loaded.failed(*fretted)) {
        Completer<> done;
        // The slot has to disconnect itself, yet the connection exists only after connect()
        // returns; the shared pointer lets the slot reach the value assigned afterwards.
        auto connection = std::make_shared<sigc::connection>();
        *connection = loaded.signalLoaded().connect([done, connection, instrument = *fretted](FrettedInstrument which) mutable {
            // The signal reports other instruments too; those leave the wait running.
            if (which != instrument) return;
            connection->disconnect();
            done.complete();
        });
        auto waiting = done.task();
        co_await waiting;
        // The view may have been destroyed during the wait, so the scope is not touched again.
        if (!*alive) co_return diagrams;
    }
    // Shape data that failed to load prints the song without fretted diagrams.
    if (loaded.ready(*fretted)) diagrams.repository = scope.share(chordDiagramRepositoryProvider);
    else AppLogger::warning("Printing without chord diagrams: the shape data is not loaded", "Print");
    diagrams.choices = scope.get(chordPositionChoiceProvider).choicesFor(*fretted);
    co_return diagrams;
}

Task<PrintOptions> ScorePrintView::preparePrint(PrintOptions loaded) {
    auto loading = loadSheetDiagrams(_scope, _reading, _alive);
    SheetDiagrams diagrams = co_await loading;
    _diagrams = std::move(diagrams);
    // The stored values of these three switches are replaced by what the reader had on screen; the
    // other loaded options stay as they were.
    co_return loaded.copyWith({.showSectionHeaders = _reading.showSectionHeaders,
                               .showChords = _showChords,
                               .showDiagrams = _showDiagrams});
}

Task<std::shared_ptr<const RenderedPdf>> ScorePrintView::renderPdf(const PrintOptions& options,
                                                                   const std::shared_ptr<const PrintFonts>& fonts,
                                                                   const AppLocalizations& l10n) {
    SongSheetInput input;
    // Without a score the header fields stay at their defaults and only the text is printed.
    if (_score) {
        input.title = _score->title();
        input.artist = _score->artist();
        input.musicalKey = _score->musicalKey();
        input.bpm = _score->bpm();
        input.durationSec = _score->durationSec();
        input.timeSignature = _score->timeSignature();
    }
    input.content = _chordPro;
    input.reading = _reading;
    input.showChords = options.showChords;
    input.showDiagrams = options.showDiagrams;
    input.showSectionHeaders = options.showSectionHeaders;
    if (_diagrams) input.diagrams = *_diagrams;
    // Built here, on the main thread: the shape data never goes to the worker.
    SongSheet sheet = SongSheetBuilder::build(input, sheetLabels(l10n));
    // Sheet, options and fonts are captured by value, so the worker needs neither this view nor
    // the caller's references.
    return runOnWorkerThread([sheet = std::move(sheet), options, fonts]() -> std::shared_ptr<const RenderedPdf> {
        return std::make_shared<const RenderedSheet>(SongSheetPdf::render(sheet, options, fonts));
    });
}

std::string ScorePrintView::summaryOf(const RenderedPdf& rendered, const AppLocalizations& l10n) const {
    // A render of another kind yields an empty summary.
    const auto* sheet = dynamic_cast<const RenderedSheet*>(&rendered);
    if (!sheet) return {};
    const SheetLayout& layout = sheet->layout();
    return l10n.print_summary(static_cast<int>(layout.pages.size()), layout.columns,
                              printSizeText(layout.fontSize, l10n));
}

std::string ScorePrintView::documentName() const { return _score ? _score->title() : std::string(); }

Gtk::Widget* buildScorePrintRoutePage(const RouteState& state, ProviderScope& scope) {
    std::any extra = scope.get(appRouterProvider).carriedExtra().of(state);
    // The pointer form of any_cast gives null for an empty or different extra instead of throwing.
    // `request` points into the local `extra`, so the view must copy what it needs before this
    // function returns.
    const auto* request = std::any_cast<ScorePrintRequest>(&extra);
    if (!request || !request->score) return buildEmptyPage();
    return buildPrintPreviewPage(scope, std::make_unique<ScorePrintView>(scope, *request));
}

}  // namespace bramet

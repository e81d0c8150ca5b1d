#pragma once

// The print screen of a setlist: one booklet of contents (every song with
// its first page, and the breaks), text songs laid out as each is read in
// this setlist (its stored settings, the entry's transposition and capo),
// PDF scores with their own pages. The songs to print can be chosen. The
// entries are those the caller showed when the screen opened: later changes
// to the setlist do not reach it. Main thread only; layout, writing and the
// page merge run on a worker.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/router/route_state.hpp"
#include "features/print/domain/models/booklet.hpp"
#include "features/print/domain/models/song_sheet.hpp"
#include "features/print/domain/services/booklet_layout_engine.hpp"
#include "features/print/domain/services/sheet_diagrams.hpp"
#include "features/print/presentation/views/print_preview_state.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
}

namespace bramet {

// What the setlist print view prints: the setlist and its entries as shown, songs joined with their versions.
struct SetlistPrintRequest {
    Setlist setlist;
    std::vector<SetlistItem> items;
};

// The location of a setlist's print view; its extra is the SetlistPrintRequest.
std::string setlistPrintLocation(const std::string& setlistUuid);

// "— Break (5 min) —": the pause's label (or the language's "Break") between em dashes.
std::string pauseLine(const AppLocalizations& l10n, const SetlistItem& pause);
// "1 song", "12 canciones", "3 brani".
std::string bookletSongCount(const AppLocalizations& l10n, int songs);

class SetlistPrintView final : public PrintView {
public:
    // A text song waiting to become a sheet at each render.
    struct TextSong {
        std::shared_ptr<const Score> score;
        std::string text;
        SheetReading reading;
        std::optional<int> bpm;
        std::optional<int> durationSec;
        SheetDiagrams diagrams;
        std::optional<std::string> note;
    };
    using Song = std::variant<TextSong, PdfBookletEntry>;

    SetlistPrintView(ProviderScope& scope, SetlistPrintRequest request);
    ~SetlistPrintView() override;

    Task<PrintOptions> preparePrint(PrintOptions loaded) override;
    Task<std::shared_ptr<const RenderedPdf>> renderPdf(const PrintOptions& options,
                                                       const std::shared_ptr<const PrintFonts>& fonts,
                                                       const AppLocalizations& l10n) override;
    std::string summaryOf(const RenderedPdf& rendered, const AppLocalizations& l10n) const override;
    std::string documentName() const override { return _setlist.name; }
    std::vector<Gtk::Widget*> extraActions(bool ready) override;
    void readyChanged(bool ready) override;
    AppFeature feature() const override { return AppFeature::printBooklet; }

    const std::vector<Song>& songs() const { return _songs; }
    const std::set<int>& skipped() const { return _skipped; }
    // Pauses by the number of songs before them (the first found at each place).
    const std::map<int, SetlistItem>& pauses() const { return _pauses; }
    // The booklet of the songs not skipped, as the next render builds it.
    Booklet booklet(const PrintOptions& options, const AppLocalizations& l10n) const;
    void setSkipped(std::set<int> skipped);
    void setPreview(PrintPreviewState* preview) { _preview = preview; }

private:
    void chooseSongs();

    ProviderScope& _scope;
    Setlist _setlist;
    std::vector<SetlistItem> _items;
    std::vector<Song> _songs;
    // PDF songs that cannot print: no file on this device, or one that
    // cannot be read. Named in the booklet's notice.
    std::vector<std::string> _leftOut;
    std::set<int> _skipped;
    std::map<int, SetlistItem> _pauses;
    bool _ready = false;
    Gtk::Button* _chooser = nullptr;
    PrintPreviewState* _preview = nullptr;
    std::shared_ptr<BookletSongLayouts> _songLayouts = std::make_shared<BookletSongLayouts>();
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The page of the route "/print/setlist/:id"; its extra is the SetlistPrintRequest.
Gtk::Widget* buildSetlistPrintRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet

#pragma once

// The frame shared by the print screens: loads the stored options and the
// print fonts, lets the screen prepare, renders the PDF on a worker (at once
// the first time, then 180 ms after the last of a burst of option changes)
// and shows its pages with a summary; the bottom bar opens the options,
// shares the PDF (save-as) and prints it (system print dialog). The newest
// render wins; older ones finish on their worker and are dropped. A failed
// preparation or render says "Couldn't create the PDF" (with Retry while
// preparing). Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/domain/analytics/analytics_vocabulary.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"
#include "features/print/data/services/print_fonts.hpp"
#include "features/print/data/services/song_sheet_pdf.hpp"
#include "features/print/domain/models/print_options.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class Label;
class Spinner;
}  // namespace Gtk

namespace bramet {

class DesktopShortcuts;
class FadedScrollView;
class PrintPreviewPages;
class TimerHandle;

// A screen with nothing to print says so from its preparation: the frame
// shows `what()` (already in the user's language) instead of a failure, with
// no Retry, as trying again cannot help.
class NothingToPrint : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a print screen supplies to the frame.
class PrintView {
public:
    virtual ~PrintView() = default;
    // Given the loaded options (with the region's paper), loads what the screen needs; the options to use.
    virtual Task<PrintOptions> preparePrint(PrintOptions loaded) = 0;
    // Starts a render; may throw before it hands back the task (the sheet is built first).
    virtual Task<std::shared_ptr<const RenderedPdf>> renderPdf(const PrintOptions& options,
                                                               const std::shared_ptr<const PrintFonts>& fonts,
                                                               const AppLocalizations& l10n) = 0;
    virtual std::string summaryOf(const RenderedPdf& rendered, const AppLocalizations& l10n) const = 0;
    virtual std::string documentName() const = 0;
    virtual std::vector<Gtk::Widget*> extraActions(bool ready) { return {}; }
    // The preview became ready (a render and options to act on) or stopped being so.
    virtual void readyChanged(bool ready) {}
    virtual AppFeature feature() const = 0;
};

class PrintPreviewState : public Gtk::Box {
public:
    enum class Phase { preparing, prepareFailed, rendering, ready, error };

    PrintPreviewState(ProviderScope& scope, std::unique_ptr<PrintView> view);
    ~PrintPreviewState() override;

    Phase phase() const { return _phase; }
    const std::optional<PrintOptions>& options() const { return _options; }
    int rendersStarted() const { return _rendersStarted; }
    PrintPreviewPages& pages() { return *_pages; }
    PrintView& view() { return *_view; }
    // The latest finished render (a newer one may be running).
    std::shared_ptr<const RenderedPdf> lastRendered() const { return _lastRendered; }

    // The options sheet's change callback: shown at once, stored, rendered after 180 ms of quiet.
    void update(const PrintOptions& options);
    void openOptions();
    void print();
    void share();
    void requestRender();

private:
    void prepare();
    void render();
    void refresh();
    void whenRendered(std::function<void(std::shared_ptr<const RenderedPdf>)> then);
    void reportFailure();
    Task<std::filesystem::path> writeTemporaryPdf(std::shared_ptr<const RenderedPdf> rendered);

    ProviderScope& _scope;
    std::unique_ptr<PrintView> _view;
    std::optional<PrintOptions> _options;
    std::shared_ptr<const PrintFonts> _fonts;
    std::optional<Task<std::shared_ptr<const RenderedPdf>>> _pending;
    std::shared_ptr<const RenderedPdf> _lastRendered;
    int _generation = 0;
    bool _nothingToPrint = false;
    int _rendersStarted = 0;
    Phase _phase = Phase::preparing;
    std::unique_ptr<TimerHandle> _debounce;
    std::unique_ptr<DesktopShortcuts> _shortcuts;

    FadedScrollView* _scroll = nullptr;
    PrintPreviewPages* _pages = nullptr;
    Gtk::Box* _preparing = nullptr;
    Gtk::Spinner* _preparingSpinner = nullptr;
    Gtk::Label* _preparingFailure = nullptr;
    Gtk::Button* _retry = nullptr;
    Gtk::Label* _summary = nullptr;
    Gtk::Button* _optionsButton = nullptr;
    Gtk::Button* _shareButton = nullptr;
    Gtk::Button* _printButton = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The page of a print screen: the frame on the floating scaffold with the "Print" bar.
Gtk::Widget* buildPrintPreviewPage(ProviderScope& scope, std::unique_ptr<PrintView> view);

// A folder only this user can enter (0700, unpredictable name), made once per run.
std::filesystem::path printTemporaryFolder();
// Writes `bytes` to `folder`/`name` without following a planted link; replaces an earlier file.
void writePrivatePdf(const std::filesystem::path& path, const std::string& bytes);

}  // namespace bramet

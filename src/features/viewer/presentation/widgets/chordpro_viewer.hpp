#pragma once

// The reading surface of a ChordPro version: the settings in effect (the
// holder's, or a setlist entry's given ones), the spacing preset, and fit
// to screen: the largest size and best of four layouts at which the whole
// song fits the view, measured off screen, checked against the real sheet,
// remembered for the run and reported to the settings holder. Main thread
// only.

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/data/preferences/preferences_store.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/layout/pane_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "features/viewer/presentation/layout/fit_probe.hpp"
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"
#include "features/viewer/presentation/widgets/cue_overlays.hpp"

namespace bramet {

struct ChordProViewerOptions {
    std::optional<int> transposeDelta;
    std::optional<int> capoOverride;
    SheetPadding insets;
    bool interactiveCover = true;
    bool stageNote = false;
    std::optional<ViewerSettings> settingsOverride;  // the holder is then never written
    bool showKeyChangeProposals = false;
    bool lyricsOnly = false;
    ViewerHeaderStyle headerStyle = ViewerHeaderStyle::full;
    // Where the viewer has a playback clock: the current cue line.
    CueLineBinding cueBinding;
    // Over the top of the sheet, scrolling with it (the stage note); not owned.
    Gtk::Widget* header = nullptr;
};

class ChordProViewer : public Gtk::Box {
public:
    struct Services {
        ChordProSheetView::Services sheet;
        ViewerSettingsNotifier& settings;
        Observable<AsyncValue<AppSettings>>* appSettings = nullptr;
        PreferencesStore* preferences = nullptr;
        SnackBarHost* snackBars = nullptr;
        TimerSource* timers = nullptr;
        // Runs a task once the current frame is painted; none: GLib idle after redraw.
        FitProbe::AfterFrame afterFrame;
        // The chord strip and the diagram sheet that chord taps open; none:
        // no strip, and chords are not buttons.
        std::shared_ptr<ChordDiagramServices> chordDiagrams;
    };

    ChordProViewer(Services services, ChordProViewerOptions options);
    ~ChordProViewer() override;

    void setScore(std::shared_ptr<const Score> score);
    // What the host changes while the song stays (live mode's pages): the
    // entry's transposition and capo, the settings given, lyrics only, the
    // header style and widget. The insets and the cue binding stay.
    void setOptions(const ChordProViewerOptions& options);
    void setTags(std::vector<HeaderTag> tags);
    // Reading style, language and chord taps; the density is the viewer's.
    void setScope(const SheetScope& scope);
    // Runs a layout pass again (the pane came back on screen).
    void refresh();

    ChordProSheetView& sheet() { return _sheet; }
    const std::optional<FitResult>& fitResult() const { return _current; }
    bool searchPending() const { return _pending != nullptr; }

    // Opens the diagram sheet of a chord as the sheet shows it (a chip or a tile).
    void openChordDiagram(const std::string& diagramName, const std::string& shown);

    // Texts of the too-long hint already tried this run (tests reset it).
    static void resetTooLongHintForTest();

private:
    ViewerSettings settingsInEffect() const;
    AppSettings appSettings() const;
    void update();
    void showSheet();
    void onProbe(const FitKey& key, FitResult result);
    void confirm(const FitKey& key);
    void applyResult();
    void syncFitted();
    void maybeTellTooLong();
    void afterFrame(std::function<void()> task);
    bool hiddenPane() const;
    void watchPane();
    void onStripPin();
    void watchRecorder();

    Services _services;
    ChordProViewerOptions _options;
    ChordProSheetView _sheet;
    std::shared_ptr<const Score> _score;
    std::vector<HeaderTag> _tags;
    SheetScope _scope;
    std::optional<FitKey> _key;
    std::shared_ptr<const FitPlan> _pending;
    std::optional<FitResult> _current;
    std::optional<FitResult> _last;
    int _minimumHalfPoints = 0;
    bool _syncScheduled = false;
    std::optional<std::string> _tabsText;
    bool _hasTabs = false;
    FitProbe _probe;
    std::optional<SheetContent> _shown;
    SheetScope _shownScope;
    sigc::connection _settingsConnection;
    sigc::connection _appConnection;
    sigc::connection _cueConnection;
    sigc::connection _recorderConnection;
    sigc::connection _stampsConnection;
    sigc::connection _paneConnection;
    PaneScope* _pane = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

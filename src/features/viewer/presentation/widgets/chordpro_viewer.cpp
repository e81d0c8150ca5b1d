/*
 * Changes of score, settings, scope, tags, options or viewport size all lead to update(), which
 * shows the sheet at its set size or, in fit to screen, keys a search on the inputs that decide
 * the fit. A key found in the shared cache gives its result at once; otherwise a plan goes to the
 * probe, and onProbe(), confirm() and applyResult() in turn show the size found, check it on the
 * real sheet and report it to the settings holder. Steps that need a painted frame go through
 * afterFrame() and carry the shared _alive flag, since they may outlive the viewer. Sizes in the
 * search are whole half points, so 31 means 15.5.
 */
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"

#include "features/songs/domain/utils/chordpro/duration_format.hpp"

#include <glibmm/main.h>

#include <cmath>

#include "core/logging/app_logger.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/songs/domain/utils/chords/chord_definitions.hpp"
#include "features/viewer/presentation/widgets/chord_diagram_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/viewer/presentation/widgets/viewer_texts.hpp"

namespace bramet {

namespace {

constexpr const char* kTooLongHintKey = "viewer_fit_too_long_hint_v1";
// The hint is tried at most once per run, whatever the store answers.
bool gTooLongHintTried = false;

// Null when the content holds no ChordPro text; update() then leaves the sheet as it is.
const std::string* viewerTextOf(const Score& score) {
    return chordProTextOf(score.content());
}

// The sheet's strip reads the chord services the viewer was given.
ChordProViewer::Services withStrip(ChordProViewer::Services services) {
    // Called from the initializer list so that the pointer is set before _sheet is built from
    // these services. It is a raw pointer: the shared one kept in _services, which outlives
    // _sheet, holds its target.
    services.sheet.strip = services.chordDiagrams.get();
    return services;
}

}  // namespace

void ChordProViewer::resetTooLongHintForTest() { gTooLongHintTried = false; }

ChordProViewer::ChordProViewer(Services services, ChordProViewerOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _services(withStrip(std::move(services))),
      _options(std::move(options)),
      _sheet(_services.sheet),
      _probe([this](std::function<void()> task) { afterFrame(std::move(task)); }) {
    set_name("chordpro_viewer");
    pack_start(_sheet, Gtk::PACK_EXPAND_WIDGET);
    // While the viewport has no width or height update() cannot search for a fit, so this signal
    // is what starts the search once the canvas has a size, and again after a resize.
    _sheet.canvas().signalViewportChanged().connect(
        sigc::track_obj([this](double, double) { update(); }, *this));
    _settingsConnection = _services.settings.state().signalChanged().connect(
        sigc::track_obj([this](const ViewerSettings&) { update(); }, *this));
    if (_services.appSettings) {
        _appConnection = _services.appSettings->signalChanged().connect(
            sigc::track_obj([this](const AsyncValue<AppSettings>&) { update(); }, *this));
    }
    _sheet.signalStripPin().connect(sigc::mem_fun(*this, &ChordProViewer::onStripPin));
    _sheet.signalStripClose().connect([this] { _services.settings.closeChordDiagrams(); });
    _sheet.signalChordTapped().connect(sigc::mem_fun(*this, &ChordProViewer::openChordDiagram));
    // A pane covered or shown again: fit to screen waits for it, then runs.
    signal_hierarchy_changed().connect(sigc::hide(sigc::mem_fun(*this, &ChordProViewer::watchPane)));
    if (auto* recorder = _options.cueBinding.recorder) {
        _recorderConnection = recorder->signalChanged().connect(
            sigc::track_obj([this](const std::shared_ptr<CueRecorder>&) { watchRecorder(); }, *this));
        watchRecorder();
    }
    if (auto* cue = _options.cueBinding.currentLine) {
        // The connection below hears later changes only, so a line that is already current is set
        // by hand.
        _sheet.canvas().setCueLine(cue->get());
        _cueConnection = cue->signalChanged().connect(
            sigc::track_obj([this](const std::optional<int>& line) { _sheet.canvas().setCueLine(line); }, *this));
    }
    _sheet.setHeader(_options.header);
    show_all();
}

void ChordProViewer::setOptions(const ChordProViewerOptions& options) {
    // Compares just the fields copied below. The insets, the cue binding, the cover's
    // interactivity and the key-change proposals keep the values given to the constructor.
    const bool same = options.transposeDelta == _options.transposeDelta &&
                      options.capoOverride == _options.capoOverride &&
                      options.settingsOverride == _options.settingsOverride &&
                      options.lyricsOnly == _options.lyricsOnly && options.headerStyle == _options.headerStyle &&
                      options.stageNote == _options.stageNote && options.header == _options.header;
    if (same) return;
    const bool restyled = options.headerStyle != _options.headerStyle;
    _options.transposeDelta = options.transposeDelta;
    _options.capoOverride = options.capoOverride;
    _options.settingsOverride = options.settingsOverride;
    _options.lyricsOnly = options.lyricsOnly;
    _options.headerStyle = options.headerStyle;
    _options.stageNote = options.stageNote;
    if (options.header != _options.header) {
        _options.header = options.header;
        _sheet.setHeader(_options.header);
    }
    // The header style is no part of what decides a rebuild of the sheet.
    if (restyled) _shown.reset();
    update();
}

// Tasks already handed to afterFrame() cannot be called back. They hold their own reference to the
// flag, so they can still read it after the viewer is gone and then do nothing.
ChordProViewer::~ChordProViewer() {
    *_alive = false;
    _cueConnection.disconnect();
    _recorderConnection.disconnect();
    _stampsConnection.disconnect();
    _settingsConnection.disconnect();
    _appConnection.disconnect();
    _paneConnection.disconnect();
}

void ChordProViewer::watchPane() {
    // Looked up again at each change of the widget's place in the hierarchy. Staying in the same
    // pane returns early and keeps the connection already made.
    auto* pane = PaneScope::maybeOf(*this);
    if (pane == _pane) return;
    _paneConnection.disconnect();
    _pane = pane;
    if (_pane) {
        _paneConnection = _pane->signalMutedChanged().connect(sigc::track_obj(
            [this](bool muted) {
                if (!muted) refresh();
            },
            *this));
    }
}

void ChordProViewer::onStripPin() {
    _services.settings.togglePinChordDiagrams();
    // One app-wide choice: the next song opens pinned too.
    if (_services.chordDiagrams && _services.chordDiagrams->appSettings) {
        // Read after the toggle above, so the default saved is the choice just made.
        _services.chordDiagrams->appSettings->updateDefaultPinChordDiagrams(_services.settings.value().pinChordDiagrams);
    }
}

// Runs at each change of the recorder held by the binding: it lets go of the previous one, follows
// the new one and redraws the stamps at once. With no recorder the map stays empty, which clears
// them.
void ChordProViewer::watchRecorder() {
    _stampsConnection.disconnect();
    const auto recorder = _options.cueBinding.recorder ? _options.cueBinding.recorder->get() : nullptr;
    // Weak, because this slot is stored in the recorder's own signal: a shared pointer here would
    // make the recorder keep itself alive.
    auto show = [this, weak = std::weak_ptr<CueRecorder>(recorder)] {
        std::map<int, std::string> stamps;
        if (auto held = weak.lock()) {
            // A line with several cues keeps the first one met, since try_emplace leaves an
            // existing entry alone. The time is cut to whole seconds: 65900 ms gives 65, shown as
            // 1:05.
            for (const auto& [line, ms] : held->cues()) stamps.try_emplace(line, formatDuration(ms / 1000));
        }
        _sheet.canvas().setCueStamps(std::move(stamps));
    };
    if (recorder) _stampsConnection = recorder->signalChanged().connect(sigc::track_obj(show, *this));
    show();
}

void ChordProViewer::openChordDiagram(const std::string& diagramName, const std::string& shown) {
    if (!_services.chordDiagrams) return;
    const auto* composition = _sheet.composition();
    if (!composition) return;
    const auto& s = composition->lineSettings;
    ChordDiagramRequest request{.diagramName = diagramName,
                                .shown = shown,
                                .instrument = s.instrumentMode,
                                .capo = composition->capoInstrument ? composition->capoInEffect : 0,
                                .notation = s.chordNotation};
    // Shapes written in the song are looked up for fretted instruments only, with the same shape
    // transposition as the sheet on screen; in other modes the request carries none.
    if (auto fretted = frettedInstrument(s.instrumentMode)) {
        request.authored =
            AuthoredChordShapes::of(composition->document, fretted, composition->shapeTransposition)[diagramName];
    }
    showChordDiagramSheet(*_services.chordDiagrams, std::move(request));
}

void ChordProViewer::afterFrame(std::function<void()> task) {
    if (_services.afterFrame) return _services.afterFrame(std::move(task));
    // Below the redraw priority: runs once the frame has been painted.
    Glib::signal_idle().connect_once(std::move(task), Glib::PRIORITY_DEFAULT_IDLE + 20);
}

bool ChordProViewer::hiddenPane() const {
    // A pane of the wide form that is covered or whose tab is not shown.
    return _pane && _pane->muted();
}

void ChordProViewer::setScore(std::shared_ptr<const Score> score) {
    // The same version handed again in a new copy (a host that rebuilt its
    // inputs) keeps the one the sheet was laid out from: the sheet compares
    // what it shows by that pointer.
    if (_score && score && _score != score && *_score == *score) score = _score;
    _score = std::move(score);
    update();
}

void ChordProViewer::setTags(std::vector<HeaderTag> tags) {
    if (tags == _tags) return;
    _tags = std::move(tags);
    update();
}

void ChordProViewer::setScope(const SheetScope& scope) {
    _scope = scope;
    update();
}

void ChordProViewer::refresh() { update(); }

ViewerSettings ChordProViewer::settingsInEffect() const {
    // Given settings replace the holder's as a whole, they are not merged. Lyrics only is applied
    // last, so it hides the chords whichever of the two is in effect.
    ViewerSettings s = _options.settingsOverride.value_or(_services.settings.value());
    if (_options.lyricsOnly) s = s.copyWith({.showChords = false});
    return s;
}

// Falls back to default settings while there is no source or its value is not there yet, so
// callers need no check of their own.
AppSettings ChordProViewer::appSettings() const {
    if (_services.appSettings) {
        if (const auto& v = _services.appSettings->get().value()) return *v;
    }
    return AppSettings{};
}

// May run as often as its signals ask: with an unchanged key no new plan is made, and showSheet()
// skips a sheet that would look the same.
void ChordProViewer::update() {
    if (!_score || !viewerTextOf(*_score)) return;
    auto settings = settingsInEffect();
    auto app = appSettings();
    // Clearing the key also makes onProbe() and confirm() ignore results still on their way, as no
    // key equals an empty one.
    if (!settings.fitToScreen) {
        _key.reset();
        _pending.reset();
        _current.reset();
        _last.reset();
        showSheet();
        return;
    }
    const std::string& text = *viewerTextOf(*_score);
    bool tabsShown = false;
    // Tab lines matter only off the keyboard and with chords shown. The answer is kept with the
    // text it came from, so a resize does not parse the song again.
    if (settings.instrumentMode != InstrumentMode::keyboard && settings.showChords) {
        if (_tabsText != text) {
            _tabsText = text;
            auto doc = ChordProParser::parse(text);
            _hasTabs = std::any_of(doc.lines.begin(), doc.lines.end(),
                                   [](const ChordProLine& l) { return l.tabLines.has_value(); });
        }
        tabsShown = _hasTabs;
    }
    auto& canvas = _sheet.canvas();
    double width = canvas.viewportWidth(), height = canvas.viewportHeight();
    if (width <= 0 || height <= 0) {
        showSheet();
        return;
    }
    int minimum = minimumFitFontSize(app.fontFamily == AppFontFamily::openDyslexic,
                                     app.contrastMode == AppContrastMode::highContrast);
    // Each input that can change the measured height belongs in this key. One left out would let
    // the cache return a size found under other conditions.
    FitKey key{_score->uuid(), text, width, height, _options.insets, _options.transposeDelta, _options.capoOverride,
               _options.stageNote, FitKey::keyed(settings), minimum, app.chordLabelFill};
    bool hidden = hiddenPane();
    // A hidden pane does not take over the new key, so the difference is still there when the pane
    // is shown and refresh() runs, and the search starts then.
    if (key != _key && !hidden) {
        _key = key;
        if (auto cached = FitResultCache::shared().find(key)) {
            _pending.reset();
            _current = _last = cached;
            // Deferred because applyResult() writes to the settings holder, whose change signal
            // leads back into update().
            afterFrame([this, alive = _alive] {
                if (*alive) applyResult();
            });
        } else {
            // Only _current is dropped. showSheet() falls back on _last, so the sheet keeps the
            // previous fitted size during the search instead of jumping to the unfitted one.
            _current.reset();
            // Both bounds are in half points, so a font size of 16 gives a maximum of 32. The
            // minimum may not pass the maximum: with size 10 and a minimum of 12 points, both
            // become 20.
            int maximum = static_cast<int>(std::floor(settings.fontSize * 2));
            _minimumHalfPoints = std::min(minimum * 2, maximum);
            _pending = std::make_shared<const FitPlan>(!tabsShown, maximum, _minimumHalfPoints);
        }
    }
    syncFitted();
    showSheet();
    if (_pending && !hidden) {
        // The sheet itself does the measuring, from the content and scope showSheet() has just
        // given it, hence the order. The size arrives in half points: 27 is measured at 13.5.
        auto measure = [this](const FitLayout& layout, int size) -> std::optional<double> {
            const auto& density = layout.tight ? ViewerDensity::tight() : ViewerDensity::regular();
            bool fill = appSettings().chordLabelFill;
            return _sheet.measuredHeight(size / 2.0, layout.columns, fill ? density : density.withoutFill(),
                                         _sheet.canvas().viewportWidth());
        };
        // The callback keeps a copy of the key, so a result for inputs that have since changed can
        // be told apart in onProbe().
        _probe.layout(_pending, width, height, measure,
                      [this, key = *_key](FitResult result) { onProbe(key, std::move(result)); });
    }
}

void ChordProViewer::showSheet() {
    auto settings = settingsInEffect();
    const auto& shownResult = _current ? _current : _last;
    SheetRequest request{.itemTransposition = _options.transposeDelta,
                         .itemCapo = _options.capoOverride,
                         .offerKeyChanges = _options.showKeyChangeProposals,
                         .lyricsOnly = _options.lyricsOnly};
    bool tight = false;
    if (settings.fitToScreen && shownResult) {
        request.fitFontSize = shownResult->size / 2.0;
        request.columns = shownResult->layout.columns;
        tight = shownResult->layout.tight;
    }
    SheetScope scope = _scope;
    // Chords are buttons where a tap opens their diagrams.
    scope.chordTaps = _services.chordDiagrams != nullptr;
    scope.density = tight ? ViewerDensity::tight() : ViewerDensity::regular();
    if (!appSettings().chordLabelFill) scope.density = scope.density.withoutFill();
    // The insets and the cover's interactivity never change after construction, so the comparison
    // below leaves them out.
    SheetContent content{.score = _score,
                         .settings = settings,
                         .request = request,
                         .padding = _options.insets,
                         .headerStyle = _options.headerStyle,
                         .tags = _tags,
                         .covers = appSettings().showCovers,
                         .coverInteractive = _options.interactiveCover,
                         .stripClosable = !_options.settingsOverride};
    // The sheet is not built again while nothing it shows has changed; the
    // strip's close button alone (a live page turned in use or not) is put
    // in or taken out without a new layout.
    if (_shown && _shown->score == content.score && _shown->settings == content.settings &&
        _shown->request == content.request && _shown->tags == content.tags && _shown->covers == content.covers &&
        _shownScope == scope) {
        if (_shown->stripClosable != content.stripClosable) {
            _shown->stripClosable = content.stripClosable;
            _sheet.setStripClosable(content.stripClosable);
        }
        return;
    }
    // Recorded before the sheet is touched, so that an update() set off meanwhile finds nothing
    // changed and returns early.
    _shown = content;
    _shownScope = scope;
    _sheet.setScope(scope);
    _sheet.setContent(std::move(content));
}

void ChordProViewer::onProbe(const FitKey& key, FitResult result) {
    if (key != _key) return;
    _pending.reset();
    _current = _last = result;
    showSheet();
    // The scroll range tells whether the song fits only once the sheet has been laid out at the
    // new size, so the check waits for a frame.
    afterFrame([this, alive = _alive, key] {
        if (*alive) confirm(key);
    });
}

// Checks the measured size on the real sheet, one half point per frame. It ends when the sheet no
// longer scrolls or the minimum is reached, and drops out if the key changes in between.
void ChordProViewer::confirm(const FitKey& key) {
    if (key != _key || !_current) return;
    auto& canvas = _sheet.canvas();
    if (!_current->overflows && canvas.maxOffset() > 0.5) {
        // The measurement was too optimistic: half a point less, and look again.
        int minimum = _minimumHalfPoints > 0 ? _minimumHalfPoints : _current->size;
        // With a minimum of 24, a size of 31 that still scrolls becomes 30, or 15 points, and is
        // checked again after the next frame. At 24 it goes no lower and the result is marked as
        // overflowing.
        if (minimum < _current->size) {
            _current = _last = FitResult{_current->layout, false, _current->size - 1};
            showSheet();
            afterFrame([this, alive = _alive, key] {
                if (*alive) confirm(key);
            });
            return;
        }
        _current = _last = FitResult{_current->layout, true, _current->size};
        showSheet();
    }
    // Stored only after the check, so a later cache hit can skip both the probe and the
    // confirmation.
    FitResultCache::shared().store(key, *_current);
    applyResult();
}

void ChordProViewer::applyResult() {
    // A result held back by a hidden pane is not lost: once the pane is shown, update() reaches
    // syncFitted(), which finds the holder out of step and schedules this call again.
    if (!_current || hiddenPane()) return;
    // A sheet that fits has nothing to scroll to, so an offset left from a longer layout goes back
    // to the top.
    if (!_current->overflows && _sheet.canvas().offset() != 0) _sheet.canvas().jumpTo(0);
    if (_options.settingsOverride) return;
    _services.settings.setFittedFontSize(_current->overflows, _current->size / 2.0);
    if (_current->overflows) maybeTellTooLong();
}

void ChordProViewer::syncFitted() {
    if (!_current || _pending || hiddenPane() || _options.settingsOverride || _syncScheduled) return;
    const auto& s = _services.settings.value();
    // This comparison ends the cycle: applyResult() writes the holder, its signal runs update(),
    // and update() comes back here to find both values equal.
    if (s.fittedFontSize == _current->size / 2.0 && s.fitOverflows == _current->overflows) return;
    // Allows one waiting task at a time. The task compares the result it was scheduled with to the
    // current one, as a new search may have replaced it before the frame was painted.
    _syncScheduled = true;
    auto result = *_current;
    afterFrame([this, alive = _alive, result] {
        if (!*alive) return;
        _syncScheduled = false;
        if (_current == result) applyResult();
    });
}

void ChordProViewer::maybeTellTooLong() {
    if (gTooLongHintTried) return;
    gTooLongHintTried = true;
    if (_services.preferences) {
        // A failing store is logged and the hint is still shown; at worst it appears again in a
        // later run.
        try {
            if (_services.preferences->getBool(kTooLongHintKey).value_or(false)) return;
            _services.preferences->setBool(kTooLongHintKey, true);
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("Preferenza del messaggio «non entra»: ") + e.what() + "\n");
        }
    }
    if (!_services.snackBars || !_services.timers) return;
    showAutoSnackBar(*_services.snackBars, *_services.timers,
                     SnackBar{.text = pick(_services.sheet.messages.current(), viewer_texts::tooLong)});
}

}  // namespace bramet

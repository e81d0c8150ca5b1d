/*
 * Shows one setlist entry's score in a viewer, or a "not found" label when the entry carries none.
 * Changes of input, settings that arrive late and a hidden note all end in build(), which can be
 * run again at any time and changes only what differs. The page in view reads its settings from
 * the shared holder; a page out of view draws from its own copy in _ownSettings. Work that
 * finishes later holds _alive and tests it before touching the page.
 */
#include "features/setlists/presentation/widgets/live/live_score_page.hpp"

#include <glibmm/main.h>

#include "core/layout/pane_scope.hpp"
#include "core/presentation/widgets/scroll_canvas.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/pedals/presentation/pedal_listener.hpp"
#include "features/songs/domain/models/setlist_settings_key.hpp"
#include "features/viewer/presentation/providers/viewer_settings_notifier.hpp"
#include "features/viewer/presentation/layout/sheet_header.hpp"
#include "features/setlists/presentation/stage_note_sheet.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"
#include "features/setlists/presentation/widgets/live/stage_note_banner.hpp"

namespace bramet {

LiveModeScorePage::LiveModeScorePage(LivePageServices& services, Inputs inputs)
    : _services(services), _in(std::move(inputs)) {
    set_name("live_score_page");
    set_visible_window(false);
    _messagesConnection = _services.messages.signalChanged().connect(sigc::hide([this] {
        if (_missing) _missing->set_text(pick(_services.messages.current(), live_texts::scoreNotFound));
    }));
    // Asked for before the first build; a copy that arrives later builds the page again.
    readOwn(_in.isActive);
    build();
    show_all();
}

// Clearing the flag first turns idle turns and settings callbacks still waiting into no-ops, since
// they share it and outlive the page.
LiveModeScorePage::~LiveModeScorePage() {
    *_alive = false;
    _messagesConnection.disconnect();
    _pedals.reset();
    // The viewer (and its sheet) lets go of the banner before the banner goes.
    _viewer.reset();
    _banner.reset();
}

std::string LiveModeScorePage::scoreUuid() const { return _in.item.scoreUuid.value_or(""); }

std::string LiveModeScorePage::settingsKey() const { return SetlistSettingsKey::of(_in.setlistUuid, scoreUuid()); }

// An active page loads its settings into the shared holder; an inactive one must leave the holder
// alone and asks for a copy instead. Without a settings service or a score uuid nothing is read.
void LiveModeScorePage::readOwn(bool active) {
    auto* settings = _services.settings;
    if (!settings || scoreUuid().empty()) return;
    if (active) {
        settings->loadScoreSettingsForSetlistItem(settingsKey(), scoreUuid());
        return;
    }
    settings->settingsForSetlistItem(settingsKey(), scoreUuid(),
                                     [this, alive = _alive, uuid = scoreUuid()](ViewerSettings own) {
                                         // A page rebuilt for another song meanwhile drops it.
                                         if (!*alive || uuid != scoreUuid()) return;
                                         _ownSettings = std::move(own);
                                         build();
                                     });
}

// Runs when the page comes into view with the same song. With no copy yet, the holder is loaded
// directly; otherwise the copy is handed to the holder in an idle turn, and _applying keeps it as
// the viewer's override until then.
void LiveModeScorePage::activate() {
    if (!_ownSettings) {
        readOwn(true);
        return;
    }
    // For one frame the page keeps its own copy, until the holder holds it:
    // the new page never shows the previous song's settings.
    _applying = true;
    Glib::signal_idle().connect_once([this, alive = _alive] {
        // If the page left view and came back before this ran, two turns are waiting: the first
        // applies the copy and clears _applying, and the second stops here.
        if (!*alive || !_in.isActive || !_applying) return;
        if (_services.settings && _ownSettings) _services.settings->apply(*_ownSettings, scoreUuid());
        _applying = false;
        build();
    });
}

// The old song and activity are compared before the new inputs replace them. Another song takes
// precedence over a change of activity, because the copy in hand belongs to the previous song.
void LiveModeScorePage::setInputs(Inputs inputs) {
    const bool otherSong = inputs.item.scoreUuid != _in.item.scoreUuid;
    const bool wasActive = _in.isActive;
    _in = std::move(inputs);
    if (otherSong) {
        _noteDismissed = false;
        _ownSettings.reset();
        _applying = false;
        readOwn(_in.isActive);
    } else if (!wasActive && _in.isActive) {
        activate();
    } else if (wasActive && !_in.isActive) {
        _applying = false;
        // Takes a new copy on leaving view; until it arrives the page goes on with the one it has,
        // if any.
        readOwn(false);
    }
    build();
}

// Needs an entry with a score, which build() checks before calling it.
InteractiveViewerInputs LiveModeScorePage::viewerInputs() {
    InteractiveViewerInputs in;
    // One copy of the version while the entry holds the same one: the viewer
    // keeps the sheet it built from it through every change of state.
    if (!_score || !(*_score == *_in.item.score)) _score = std::make_shared<const Score>(*_in.item.score);
    in.score = _score;
    in.active = _in.isActive;
    in.showControls = _in.controlsVisible;
    in.normalUi = _in.uiState == LiveUiState::normal;
    in.onDoubleTap = _in.onEnterFocus;
    in.onSingleTap = _in.onSingleTap;
    in.onInteraction = _in.onInteraction;
    in.onAutoscrollChanged = _in.onAutoscrollChanged;
    in.playbackClock = _in.playbackClock;
    in.onSongStep = _in.onSongStep;
    in.transposeDelta = _in.item.transposition.value_or(0);
    in.capoOverride = _in.item.capo;
    // In view and settled, no override is set, so the viewer follows the shared holder.
    if (!_in.isActive || _applying) in.settingsOverride = _ownSettings;
    in.onSongScreen = false;
    in.lyricsOnly = _in.lyricsOnly;
    in.headerStyle = ViewerHeaderStyle::compact;
    in.header = _banner && !_noteDismissed ? _banner.get() : nullptr;
    return in;
}

void LiveModeScorePage::build() {
    if (!_in.item.score) {
        if (_viewer) {
            Gtk::Container::remove(*_viewer);
            _viewer.reset();
        }
        if (!_missing) {
            _missing = std::make_unique<Gtk::Label>(pick(_services.messages.current(), live_texts::scoreNotFound));
            _missing->set_name("live_score_not_found");
            _missing->set_halign(Gtk::ALIGN_CENTER);
            _missing->set_valign(Gtk::ALIGN_CENTER);
            add(*_missing);
            _missing->show();
        }
        // With no viewer to receive onSongStep, the page listens for pedals itself, so a missing
        // score does not stop the player from stepping on.
        if (!_pedals && _services.keys) {
            PedalListener::Inputs pedals{
                .enabled = [this] { return _in.isActive && !_in.item.score; },
                .bindings = _services.pedalBindings,
                .onAction = [this](PedalAction action) { onPedal(action); },
                .now = _services.now,
            };
            _pedals = _services.router
                          ? std::make_unique<PedalListener>(*_services.keys, *this, *_services.router, pedals)
                          : std::make_unique<PedalListener>(*_services.keys, pedals);
        }
        return;
    }
    if (_missing) {
        Gtk::Container::remove(*_missing);
        _missing.reset();
    }
    // The viewer now gets onSongStep through its inputs; keeping this listener too would leave two
    // for one page.
    _pedals.reset();
    // The note is the entry's; a note of blanks (stored elsewhere) still shows.
    const bool note = _in.item.notes && !_in.item.notes->empty() && !_noteDismissed;
    if (note && !_banner) {
        _banner = std::make_unique<StageNoteBanner>(
            _services.theme, _services.messages, _services.claims,
            StageNoteBanner::Inputs{.note = *_in.item.notes,
                                    .onHide =
                                        [this] {
                                            _noteDismissed = true;
                                            // Not from inside the banner's own click.
                                            Glib::signal_idle().connect_once([this, alive = _alive] {
                                                if (*alive) build();
                                            });
                                        },
                                    .onEdit = [this] { editNote(); }});
    } else if (note) {
        _banner->setNote(*_in.item.notes);
    }
    auto inputs = viewerInputs();
    // viewerInputs() offers the banner while it exists and is not dismissed; this also covers a
    // note removed from the entry while its banner is still there.
    if (!note) inputs.header = nullptr;
    if (!_viewer) {
        if (!_services.makeViewer) return;
        _viewer = _services.makeViewer(std::move(inputs));
        if (!_viewer) return;
        // A newly built sheet can bring another canvas, so the scroll handler is attached again.
        // The direct call below covers a sheet the viewer already has.
        _viewer->signalSheetBuilt().connect(sigc::hide([this] { watchScroll(); }));
        add(*_viewer);
        _viewer->show();
        watchScroll();
    } else {
        _viewer->setInputs(std::move(inputs));
    }
    // A banner no sheet holds any more goes once the viewer let go of it.
    if (!note && _banner && (!_viewer->chordPro() || _viewer->chordPro()->sheet().header() != _banner.get())) {
        _banner.reset();
    }
}

// Follows the chord sheet's canvas, or the PDF view if there is no chord sheet; with neither,
// scrolling is not reported. Clearing first keeps one handler at a time.
void LiveModeScorePage::watchScroll() {
    _scrollConnections.clear();
    _lastOffset = 0;
    ScrollCanvas* canvas = nullptr;
    if (auto* chordPro = _viewer->chordPro()) canvas = &chordPro->sheet().canvas();
    if (!canvas) canvas = _viewer->pdfView();
    if (!canvas) return;
    _scrollConnections += canvas->signalOffsetChanged().connect([this](double offset) {
        // Listeners get the change and the new offset: moving from 0 to 120 and back to 90 reports
        // 120, then -30.
        const double delta = offset - _lastOffset;
        _lastOffset = offset;
        if (_in.isActive && _in.onScroll) _in.onScroll(delta, offset);
    });
}

void LiveModeScorePage::editNote() {
    if (!_services.sheets) return;
    StageNoteSheet::show(*_services.sheets, _services.messages.current(), _in.item.notes)
        .then(*this, [this](const std::optional<std::string>& text) {
            // No text leaves the entry as it was, while empty text removes the note. The edit goes
            // out as a changed copy; the page shows it once setInputs brings it back.
            if (!text || !_in.onItemChanged) return;
            SetlistItem changed = _in.item;
            if (text->empty()) {
                changed.notes.reset();
            } else {
                changed.notes = *text;
            }
            _in.onItemChanged(changed);
        });
}

void LiveModeScorePage::onPedal(PedalAction action) {
    if (!_in.isActive || !_in.onSongStep) return;
    switch (action) {
        case PedalAction::forward:
        case PedalAction::nextSong: _in.onSongStep(1); break;
        case PedalAction::back:
        case PedalAction::previousSong: _in.onSongStep(-1); break;
        case PedalAction::toggleAutoscroll: break;
    }
}

// The pane is looked up again whenever the page's ancestors change, and the old pane's handler is
// dropped before the new one is followed.
void LiveModeScorePage::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    Gtk::EventBox::on_hierarchy_changed(previousToplevel);
    PaneScope* pane = PaneScope::maybeOf(*this);
    if (pane == _pane) return;
    _pane = pane;
    _paneConnections.clear();
    if (!_pane) return;
    // Taken over at once, so that the first signal is compared with the pane's real state.
    _paneMuted = _pane->muted();
    _paneConnections += _pane->signalMutedChanged().connect(sigc::mem_fun(*this, &LiveModeScorePage::onPaneMuted));
}

// Another screen may have used the one holder while the pane was hidden.
void LiveModeScorePage::onPaneMuted(bool muted) {
    // Only a change from muted to unmuted reloads the holder, and only for the page in view; a
    // repeated "not muted" does nothing.
    if (_paneMuted && !muted && _in.isActive) readOwn(true);
    _paneMuted = muted;
}

}  // namespace bramet

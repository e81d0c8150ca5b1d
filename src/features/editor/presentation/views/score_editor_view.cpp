/*
 * Builds the song editor's widgets, loads the version or new song it was given, and keeps the
 * toolbar, buttons and page scroll in step with the version shown. The constructor runs
 * buildChrome() and then load(), which waits for the app settings before showLoaded() opens a
 * session and makes it active; a failure on that path ends in showLoadError(). _activeUuid is the
 * key that ties the parts together, because activeSession() and activeTextView() use it to look up
 * entries in _sessions and _fields. Ways out of the editor test the shared dirty flag in the
 * editor state first. Late callbacks hold a copy of _alive, which the destructor sets to false,
 * and return without touching the view once it is gone.
 */
#include "features/editor/presentation/views/score_editor_view.hpp"

#include <algorithm>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/overlay_layer_fit.hpp"
#include "core/text/text.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/editor/domain/editor_session_text.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "core/router/router.hpp"
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"
#include "features/editor/presentation/widgets/exit_warning_sheet.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/presentation/widgets/confirm_sheet.hpp"
#include "l10n/pick.hpp"

namespace bramet {

using namespace std::chrono_literals;

// _toolbar and _notice are built from _deps, not from the parameter, which has already been moved
// from. This relies on _deps being declared before them in the class, since members are
// initialized in declaration order.
ScoreEditorView::ScoreEditorView(ScoreEditorDeps deps, ScoreEditorParams params)
    : _deps(std::move(deps)),
      _params(std::move(params)),
      _toolbar(_deps.messages, _deps.editorState, _deps.editorText),
      _notice(_deps.timers) {
    set_name("score_editor_view");
    // Sync waits and the screen stays on for as long as the editor is open.
    if (_deps.holdWhileOpen) _openHold = _deps.holdWhileOpen();
    // Must come before load(), which can finish within the same call (settings already there, or
    // no score to open) and then uses the tabs and the content box built here.
    buildChrome();
    // A previous editor's unsaved flag never leaks into this one.
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (!*alive) return;
        _deps.editorState.clearDirty();
        if (!_params.scoreId && _deps.takeImportAttribution) _importAttribution = _deps.takeImportAttribution();
    });
    load();
}

// The order matters: pending callbacks are switched off first, then the guard and subscriptions
// that point at this view are cut, then unsaved file copies are given back while the sessions that
// name them still exist, and the sessions go last.
ScoreEditorView::~ScoreEditorView() {
    *_alive = false;
    // An id of 0 stands for no guard. The guard captures this view, so leaving it registered would
    // have the router call into a destroyed object.
    if (_deps.router && _backGuard) _deps.router->removeBackGuard(_backGuard);
    // This wait is kept apart from _connections, so clearing those does not end it.
    _settingsWait.disconnect();
    _connections.clear();
    // Audio copies that only links never saved named are given back, whatever the way out.
    discardUnsavedAudio();
    // So are the PDF copies of new versions never saved ("From PDF" copies before the editor opens).
    if (_deps.discardPdfCopy) {
        for (const auto& [uuid, session] : _sessions) {
            // Stored versions are skipped: their PDF belongs to a saved record and has to outlive
            // the editor.
            if (!session->isNew) continue;
            const auto* pdf = std::get_if<PdfContent>(&session->score.content());
            if (pdf && pdf->localFilePath) _deps.discardPdfCopy(*pdf->localFilePath);
        }
    }
    // The toolbar was handed a plain pointer to the active session's controller, so it has to let
    // go before the sessions are destroyed.
    _toolbar.setController(nullptr);
    // Views go before the sessions whose buffers they show.
    _fields.clear();
    _sessions.clear();
}

void ScoreEditorView::buildChrome() {
    _back.set_name("editor_back");
    _back.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    _back.signal_clicked().connect([this] { requestBack(); });
    if (_deps.router) {
        // Returning false lets the window's back action go on; true holds it while the exit sheet
        // waits for an answer.
        _backGuard = _deps.router->addBackGuard([this] {
            if (!_deps.editorState.value().isDirty) return false;
            requestBack();
            return true;
        });
    }
    _title.get_style_context()->add_class("title");
    _title.set_halign(Gtk::ALIGN_START);
    _undo.set_name("editor_undo");
    _redo.set_name("editor_redo");
    _undo.set_image_from_icon_name("edit-undo-symbolic", Gtk::ICON_SIZE_BUTTON);
    _redo.set_image_from_icon_name("edit-redo-symbolic", Gtk::ICON_SIZE_BUTTON);
    // The session is looked up at click time, not captured, so the same handler serves whichever
    // version is active and does nothing when there is none.
    _undo.signal_clicked().connect([this] {
        if (auto* s = activeSession()) s->controller->undo();
    });
    _redo.signal_clicked().connect([this] {
        if (auto* s = activeSession()) s->controller->redo();
    });
    _topBar.set_margin_start(12);
    _topBar.set_margin_end(12);
    _topBar.set_margin_top(8);
    _topBar.set_margin_bottom(8);
    _topBar.pack_start(_back, Gtk::PACK_SHRINK);
    _topBar.pack_start(_title, Gtk::PACK_EXPAND_WIDGET);
    _topBar.pack_start(_undo, Gtk::PACK_SHRINK);
    _topBar.pack_start(_redo, Gtk::PACK_SHRINK);
    _delete.set_name("editor_delete");
    _delete.set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
    _delete.get_style_context()->add_class("bramet-error-text");
    _delete.signal_clicked().connect([this] { deleteActiveVersion(); });
    _topBar.pack_start(_delete, Gtk::PACK_SHRINK);
    _save.set_name("editor_save");
    _save.get_style_context()->add_class("bramet-filled-button");
    _save.signal_clicked().connect([this] { saveScore(); });
    _topBar.pack_start(_save, Gtk::PACK_SHRINK);
    // Ctrl+S saves from anywhere in the editor, also while typing.
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Both key values are tested because Shift or Caps Lock turns the key into a capital
            // S. Other modifiers are not looked at, so Ctrl+Shift+S saves as well.
            if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_s || event->keyval == GDK_KEY_S)) {
                saveScore();
                return true;
            }
            return false;
        },
        false);
    signal_realize().connect([this] { installFieldSheetCss(*this); });

    _modeButton.set_name("editor_mode_button");
    _modeButton.set_always_show_image(true);
    _modeButton.signal_clicked().connect([this] { toggleMode(); });
    // Holding the mode button explains the two modes again.
    _modeHold = Gtk::GestureLongPress::create(_modeButton);
    _modeHold->signal_pressed().connect([this](double, double) {
        // Claiming the press takes it away from the button's own click handling; otherwise
        // releasing after a long hold would also toggle the mode.
        _modeHold->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        showModesIntro();
    });
    _modeRow.set_margin_start(16);
    _modeRow.set_margin_end(16);
    _modeRow.set_margin_top(8);
    auto* left = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    auto* right = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
    left->set_valign(Gtk::ALIGN_CENTER);
    right->set_valign(Gtk::ALIGN_CENTER);
    _modeRow.pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
    _modeRow.pack_start(_modeButton, Gtk::PACK_SHRINK);
    _modeRow.pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
    buildSongFields();
    _tabs = std::make_unique<VersionTabs>(_deps.messages.current(),
                                          VersionTabs::Actions{.onSelect = [this](const std::string& uuid) { selectVersion(uuid); },
                                                               .onAdd = [this] { addVersion(); }});
    _tabs->set_margin_start(8);
    _tabs->set_margin_end(16);
    _tabs->set_margin_top(12);
    _labelHolder.set_margin_start(16);
    _labelHolder.set_margin_end(16);
    _labelHolder.set_margin_top(12);
    _chips.set_margin_start(16);
    _chips.set_margin_end(16);
    _chips.set_margin_top(12);
    _versionPanel.pack_start(_labelHolder, Gtk::PACK_SHRINK);
    _versionPanel.pack_start(_chips, Gtk::PACK_SHRINK);
    _versionPanel.pack_start(_modeRow, Gtk::PACK_SHRINK);
    _pdfPreview.set_margin_start(16);
    _pdfPreview.set_margin_end(16);
    _pdfPreview.set_margin_top(12);
    _versionPanel.pack_start(_pdfPreview, Gtk::PACK_SHRINK);
    _versionPanel.pack_start(_textHolder, Gtk::PACK_EXPAND_WIDGET);
    _content.pack_start(_songFields, Gtk::PACK_SHRINK);
    _content.pack_start(*_tabs, Gtk::PACK_SHRINK);
    _content.pack_start(_versionPanel, Gtk::PACK_EXPAND_WIDGET);
    // The content has to fit the width, as there is no sideways scrolling. The vertical policy
    // does not depend on the content's height, so a growing text does not make the scrollbar come
    // and go.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    _scroller.set_vexpand(true);
    _scroller.add(_content);
    _page.pack_start(_topBar, Gtk::PACK_SHRINK);
    _page.pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
    add(_page);
    add_overlay(_toolbar);
    add_overlay(_notice);
    // Lets pointer events outside the notice's own controls reach the page underneath.
    set_overlay_pass_through(_notice, true);
    _connections.add(_deps.messages.signalChanged().connect(
        [this](const std::shared_ptr<const AppLocalizations>& l) { relabel(*l); }));
    _connections.add(_deps.settings.state().signalChanged().connect(
        [this](const AsyncValue<AppSettings>&) { updateToolbar(); }));
    relabel(_deps.messages.current());
    updateModeButton();
    updateUndoButtons();
    // This makes the children visible, so the hiding has to follow it. Run later, it would bring
    // back the mode row, the tabs and, for a new song, the delete button.
    show_all_children();
    refreshTitleBlock();
    refreshSongChips();
    _modeRow.hide();
    _tabs->hide();
    // A new song has nothing stored to delete.
    _delete.set_visible(_params.scoreId.has_value());
    updateSaveButton();
    _toolbar.setShown(false);
}

void ScoreEditorView::requestBack() {
    // Without a sheet host there is nobody to ask, so the editor closes even with unsaved changes.
    if (!_deps.editorState.value().isDirty || !_deps.sheets) {
        if (_deps.close) _deps.close();
        return;
    }
    // The sheet is told whether the song has a title. Its answer has three outcomes: none stays in
    // the editor, true saves, false discards.
    showExitWarning(*_deps.sheets, _deps.messages, !trimmedTitle().empty())
        .then(*this, [this](const std::optional<bool>& answer) {
            if (!answer) return;  // Cancel keeps every edit
            if (*answer) {
                saveScore();  // leaves the editor once stored
                return;
            }
            // Cleared before closing, because the back guard set in buildChrome() decides by this
            // flag and would otherwise ask again if the close goes through the router.
            _deps.editorState.clearDirty();
            if (_deps.close) _deps.close();
        });
}

bool ScoreEditorView::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    const bool placed = Gtk::Overlay::on_get_child_position(widget, allocation);
    // The notice's text wraps at its narrowest width: a layer sized for that
    // stood taller than the notice, and a click on Undo hit its background.
    if (placed && widget == &_notice) fitLayerToItsHeight(_notice, allocation);
    return placed;
}

// Does nothing unless the route asked for the card and the app supplies one. Closing the card also
// clears the flag, so a later call does not put it back.
void ScoreEditorView::placeLinkHint() {
    if (!_params.showLinkHint || !_deps.linkHint) return;
    Gtk::Widget* hint = _deps.linkHint(
        [this] {
            // Closed for good: the editor's flag goes with the card.
            _params.showLinkHint = false;
            for (auto* child : _linkHint.get_children()) _linkHint.remove(*child);
        },
        [this](const std::string& link) { leaveForSongLink(link); });
    if (!hint) return;
    _linkHint.pack_start(*hint, Gtk::PACK_SHRINK);
    _linkHint.show_all();
}

// Follows the same rule as requestBack(): a clean editor, or one without sheets, leaves at once.
// The sheet here offers no saving, just leaving or staying.
void ScoreEditorView::leaveForSongLink(const std::string& link) {
    if (!_deps.openSongLink) return;
    if (!_deps.editorState.value().isDirty || !_deps.sheets) {
        _deps.openSongLink(link);
        return;
    }
    const AppLocalizations& l = _deps.messages.current();
    showConfirmSheet(*_deps.sheets, l,
                     {.title = pick(l, {"Leave this song?", "\u00BFSalir de esta canci\u00F3n?", "Lasciare questo brano?"}),
                      .message = pick(l, {"Your changes will be lost.", "Se perder\u00E1n tus cambios.",
                                          "Le modifiche andranno perse."}),
                      .confirmLabel = pick(l, {"Leave", "Salir", "Esci"}),
                      .cancelLabel = pick(l, {"Stay", "Quedarme", "Resta"}),
                      .destructive = true})
        .then(*this, [this, link](const bool& leave) {
            if (!leave) return;
            // As in requestBack(), the flag goes first so that the back guard does not hold up the
            // change of page.
            _deps.editorState.clearDirty();
            _deps.openSongLink(link);
        });
}

void ScoreEditorView::showModesIntro() {
    if (!_deps.sheets) return;
    // The sheet starts from the current mode and answers with the chosen one; closing it without a
    // choice leaves the mode alone.
    EditorModesIntroSheet::show(*_deps.sheets, _deps.messages, _deps.editorState.value().mode)
        .then(*this, [this](const std::optional<EditMode>& mode) {
            if (mode) setMode(*mode);
        });
}

// Runs once while the widgets are built and again on a language change. The hints of text fields
// already open are updated here too, since they keep the text they were given.
void ScoreEditorView::relabel(const AppLocalizations& l) {
    _title.set_text(editor_texts::editTitle(l));
    _back.set_tooltip_text(editor_texts::back(l));
    _undo.set_tooltip_text(editor_texts::undo(l));
    _redo.set_tooltip_text(editor_texts::redo(l));
    _save.set_label(editor_texts::save(l));
    _delete.set_tooltip_text(editor_texts::deleteVersion(l));
    if (_tabs) _tabs->relabel(l);
    for (auto& [uuid, field] : _fields) field.view->setHint(editor_texts::hint(l));
    updateModeButton();
}

// A given score wins over a score id, and is shown as new. With neither there is nothing to open,
// which counts as a load error. An id is read through the repository, and its result may arrive
// after the editor has closed.
void ScoreEditorView::load() {
    if (_params.initialScore) {
        whenSettingsLoaded([this](const AppSettings&) { showLoaded(*_params.initialScore, true); });
        return;
    }
    if (!_params.scoreId) {
        showLoadError();
        return;
    }
    _deps.scores.getScoreById(*_params.scoreId, [this, alive = _alive](Outcome<std::optional<Score>> result) {
        if (!*alive) return;
        // A failed read and a version that no longer exists end on the same error screen, but just
        // the failed read has a message to log.
        if (!result.ok() || !result.value()) {
            if (!result.ok()) AppLogger::warning("could not read the version: " + result.errorMessage(), "Editor");
            showLoadError();
            return;
        }
        Score score = *result.value();
        // The score is captured by value because the wait for the settings can outlast this
        // callback and its result.
        whenSettingsLoaded([this, score](const AppSettings&) { showLoaded(score, false); });
    });
}

// Runs `then` at once when the settings are there and shows the load error when they failed.
// Otherwise it waits for the next change and checks again, so a change that still brings no data
// simply starts another wait.
void ScoreEditorView::whenSettingsLoaded(std::function<void(const AppSettings&)> then) {
    const auto& state = _deps.settings.state().get();
    if (state.hasData()) {
        then(*state.value());
        return;
    }
    if (state.hasError()) {
        AppLogger::warning("the app settings did not load: " + state.errorMessage(), "Editor");
        showLoadError();
        return;
    }
    _settingsWait = _deps.settings.state().signalChanged().connect(
        [this, then = std::move(then)](const AsyncValue<AppSettings>&) {
            // Disconnect before checking again: the nested call may store a new wait in
            // _settingsWait, and disconnecting afterwards would cut that one instead.
            _settingsWait.disconnect();
            whenSettingsLoaded(then);
        });
}

void ScoreEditorView::showLoadError() {
    // Also read by updateUndoButtons(), so that a later refresh does not show undo and redo on the
    // error screen.
    _loadFailed = true;
    // The loop runs over a copy of the child list, so removing during it is fine. The song fields,
    // tabs and version panel are members of this view: they are detached here, not destroyed.
    for (auto* child : _content.get_children()) _content.remove(*child);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name("editor_load_error");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    auto* label = Gtk::manage(new Gtk::Label(editor_texts::couldNotLoad(_deps.messages.current())));
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    _content.pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
    _undo.hide();
    _redo.hide();
    _save.hide();
    _delete.hide();
    box->show_all();
}

void ScoreEditorView::showLoaded(const Score& score, bool isNew) {
    // Needs loaded settings, as the value is read without a check. Both calls in load() go through
    // whenSettingsLoaded() for this reason.
    const auto& settings = *_deps.settings.state().get().value();
    EditorVersionSession& session = openSession(score, settings, isNew);
    // Set before the steps that show the version, because activeSession() and activeTextView()
    // find nothing until it is.
    _activeUuid = score.uuid();
    _versionOrder.push_back(score.uuid());
    fillSongFields(score);
    attachSession(session);
    if (session.isText()) _deps.editorText.set(session.chordProText());
    showActiveField();
    if (auto* view = activeTextView()) view->grab_focus();
    if (_params.incomingDraft) {
        // The draft becomes a new version once the stored one shows; no intro on this opening.
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (*alive && _params.incomingDraft) receiveIncoming(*_params.incomingDraft);
        });
    } else if (session.isText() && _deps.preferences && _deps.sheets && EditorModesIntroSheet::shouldShow(*_deps.preferences)) {
        Glib::signal_idle().connect_once([this, alive = _alive] {
            if (!*alive) return;
            // Marked before the sheet opens, so closing it without choosing a mode still counts as
            // shown and the next opening goes straight to the text.
            EditorModesIntroSheet::markShown(*_deps.preferences);
            showModesIntro();
        });
    }
    // A song opened without a stored id has no sibling versions to read.
    if (!_params.scoreId) return;
    // The song's other versions, as tabs in creation order.
    _deps.scores.getVersions(score.songUuid(), [this, alive = _alive, opened = score.uuid()](
                                                   Outcome<std::vector<ScoreVersionSummary>> result) {
        if (!*alive) return;
        if (!result.ok()) {
            AppLogger::warning("could not read the song's versions: " + result.errorMessage(), "Editor");
            // Without its tabs the editor would look like a one-version song.
            const AppLocalizations& l = _deps.messages.current();
            _notice.show(editor_texts::versionsNotRead(l) + errorSentence(result.error(), l.localeName()), 6s);
            return;
        }
        // Merges the stored order with what this editor already holds, without duplicates.
        // Example: the repository lists A and B, B was opened and C was added before the answer
        // came. The order starts as A, B; B is already in it; C is appended, giving A, B, C.
        std::vector<std::string> order;
        for (const auto& summary : result.value()) {
            order.push_back(summary.uuid);
            _summaries[summary.uuid] = summary;
        }
        // The version on screen keeps a tab even if the list came back without it.
        if (std::find(order.begin(), order.end(), opened) == order.end()) order.push_back(opened);
        // Versions added meanwhile stay at the end.
        for (const auto& uuid : _versionOrder) {
            if (std::find(order.begin(), order.end(), uuid) == order.end()) order.push_back(uuid);
        }
        _versionOrder = std::move(order);
        refreshTabs();
        refreshLabelField();
    });
}

// Null before a version is shown and after a failed load, so callers have to check. The session
// stays owned by _sessions; do not keep the pointer beyond the entry's life.
EditorVersionSession* ScoreEditorView::activeSession() {
    if (!_activeUuid) return nullptr;
    auto it = _sessions.find(*_activeUuid);
    return it == _sessions.end() ? nullptr : it->second.get();
}

// Can be null while activeSession() is not, when the active version has no entry in _fields.
ChordProSourceView* ScoreEditorView::activeTextView() {
    if (!_activeUuid) return nullptr;
    auto it = _fields.find(*_activeUuid);
    return it == _fields.end() ? nullptr : it->second.view.get();
}

// The button names the mode in use, not the one a click would switch to.
void ScoreEditorView::updateModeButton() {
    const bool visual = _deps.editorState.value().mode == EditMode::visual;
    _modeButton.set_label(editor_texts::modeName(_deps.messages.current(), visual));
    _modeButton.set_image_from_icon_name(visual ? "view-reveal-symbolic" : "text-x-generic-symbolic",
                                         Gtk::ICON_SIZE_BUTTON);
}

void ScoreEditorView::updateUndoButtons() {
    auto* session = activeSession();
    const bool text = session && session->isText() && !_loadFailed;
    _undo.set_visible(text);
    _redo.set_visible(text);
    // `text` is true just when there is a session, so testing it first also guards the pointer
    // here and in the next line.
    _undo.set_sensitive(text && session->controller->canUndo());
    _redo.set_sensitive(text && session->controller->canRedo());
}

// Gathers what the chord toolbar depends on: the active controller, the notation settings and the
// song key. Call it after a change to any of these or to the text focus.
void ScoreEditorView::updateToolbar() {
    auto* session = activeSession();
    _toolbar.setController(session && session->isText() ? session->controller.get() : nullptr);
    const auto& state = _deps.settings.state().get();
    EditorToolbarInputs inputs;
    // Until the settings are loaded the inputs keep their defaults, and the settings subscription
    // in buildChrome() calls this again when they arrive.
    if (state.value()) {
        inputs.notation = editorNotation(state.value()->defaultChordNotation);
        inputs.accidentals = state.value()->defaultAccidentals;
    }
    // Read from the live key buffer, so a key typed but not yet saved already counts.
    if (session) inputs.musicalKey = text::trim(session->keyBuffer->get_text().raw());
    _toolbar.setInputs(std::move(inputs));
    _toolbar.setShown(_textFocused && session && session->isText());
}

// Scrolls the whole page, not the text field, just far enough to show the caret. The caret's place
// is converted from text buffer to view to _content, whose coordinates match the scroll
// adjustment's values.
void ScoreEditorView::keepCaretVisible() {
    auto* view = activeTextView();
    // An unrealized view has no window to convert coordinates against.
    if (!view || !view->get_realized()) return;
    Gdk::Rectangle rect;
    view->get_iter_location(view->get_buffer()->get_insert()->get_iter(), rect);
    int x = 0;
    int y = 0;
    view->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, rect.get_x(), rect.get_y(), x, y);
    int cx = 0;
    int cy = 0;
    if (!view->translate_coordinates(_content, x, y, cx, cy)) return;
    auto adjustment = _scroller.get_vadjustment();
    const double top = cy - 20.0;
    // Leaves 20 pixels above the caret and 120 below. Example: a caret at 700 with height 20, on a
    // page 600 tall scrolled to 0, gives a bottom of 840. That is past 600, so the page scrolls to
    // 240 and the caret ends 120 pixels above the lower edge.
    const double bottom = cy + rect.get_height() + 120.0;
    if (top < adjustment->get_value()) {
        // Near the start `top` can be negative, for example -15 for a caret at 5; the adjustment
        // limits the value to its own range.
        adjustment->set_value(top);
    } else if (bottom > adjustment->get_value() + adjustment->get_page_size()) {
        adjustment->set_value(bottom - adjustment->get_page_size());
    }
}

}  // namespace bramet

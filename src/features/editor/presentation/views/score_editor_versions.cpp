// The editor screen's versions: the tabs, switching, and adding a blank or
// duplicated version named in the label sheet.

#include "core/data/services/local_file_service.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/storage_error_texts.hpp"
#include "core/text/text.hpp"
#include "core/utils/error_text.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "features/songs/domain/utils/library/version_label.hpp"
#include "features/songs/domain/utils/tab/tab_block_detection.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/pdf_first_page_preview.hpp"
#include "features/viewer/presentation/versions/new_version_sheet.hpp"
#include "features/viewer/presentation/versions/version_label_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

using namespace std::chrono_literals;

// Keeps a song's versions side by side: _versionOrder gives the tab order, _summaries describes
// versions not yet opened, _sessions holds the opened ones and _activeUuid names the one on show.
// Selecting a version opens its session if needed and then redraws through showActiveField. New
// versions, whether blank, duplicated, PDF or from the web, all end in addDraft, which opens a
// session and selects it. This method joins the two descriptions for the tabs, and falls back to a
// summary with only the uuid when neither knows the version.
ScoreVersionSummary ScoreEditorView::summaryOf(const std::string& uuid) const {
    auto it = _sessions.find(uuid);
    if (it == _sessions.end()) {
        auto stored = _summaries.find(uuid);
        return stored == _summaries.end() ? ScoreVersionSummary{.uuid = uuid} : stored->second;
    }
    // An open version is described by what is typed now, so a label shows in its tab at once.
    const EditorVersionSession& session = *it->second;
    ScoreVersionSummary summary;
    summary.uuid = uuid;
    summary.versionLabel = normalizeVersionLabel(session.labelBuffer->get_text().raw());
    summary.contentKind = session.isText() ? ScoreContentKind::text : ScoreContentKind::pdf;
    summary.instrument = session.score.instrument();
    // isText is tested first, so the text controller is not touched for a PDF version.
    summary.hasTab = session.isText() && hasTabBlockIn(session.controller->text());
    return summary;
}

void ScoreEditorView::refreshTabs() {
    if (!_tabs) return;
    // A new song shows no tabs: versions are added once it is stored.
    if (!_params.scoreId || !_activeUuid) {
        _tabs->hide();
        return;
    }
    const VersionNames names = versionNames(_deps.messages.current());
    std::vector<VersionTabItem> items;
    // Unopened versions get a tab too, since summaryOf does not need a session. The whole list is
    // rebuilt each time, so a changed label or a new tab arrives by the same route.
    for (const auto& uuid : _versionOrder) {
        const ScoreVersionSummary summary = summaryOf(uuid);
        items.push_back({versionIcon(summary), versionDisplayName(names, summary), uuid});
    }
    _tabs->update(std::move(items), _activeUuid);
    _tabs->show();
}

// Redraws everything that depends on the active version. Callers set _activeUuid first and have
// the session open, because the helpers called here look both up for themselves.
void ScoreEditorView::showActiveField() {
    // An empty _activeUuid equals no uuid, so every field is then hidden.
    for (auto& [uuid, field] : _fields) field.scroller->set_visible(_activeUuid == uuid);
    auto* session = activeSession();
    _modeRow.set_visible(session && session->isText());
    if (_activeUuid) _versionPanel.setValue(*_activeUuid, _slideDirection);
    refreshLabelField();
    refreshChips();
    refreshTabs();
    refreshPdfPreview();
    refreshBookletWarning();
    updateToolbar();
    updateUndoButtons();
}

// Makes a version active and then runs the optional callback. That happens at once for the active
// version or an open session, and after a repository read otherwise. If the read fails, the
// callback is not run.
void ScoreEditorView::selectVersion(const std::string& uuid, std::function<void()> then) {
    if (_activeUuid == uuid) {
        if (then) then();
        return;
    }
    // The uuid and the callback are captured by value because this may run after selectVersion has
    // returned, when the reference it was given may be gone.
    const auto activate = [this, uuid, then] {
        const auto position = [this](const std::string& id) {
            return std::find(_versionOrder.begin(), _versionOrder.end(), id) - _versionOrder.begin();
        };
        // The direction must be worked out before _activeUuid is overwritten. With tabs A, B, C,
        // going from C to A compares 0 with 2 and gives -1, while A to C gives 1. With nothing
        // active before, it is 1.
        _slideDirection = _activeUuid && position(uuid) < position(*_activeUuid) ? -1 : 1;
        _activeUuid = uuid;
        auto* session = activeSession();
        if (session && session->isText()) _deps.editorText.set(session->chordProText());
        showActiveField();
        if (then) then();
    };
    if (_sessions.count(uuid)) {
        activate();
        return;
    }
    _deps.scores.getScoreById(uuid, [this, alive = _alive, uuid, activate](Outcome<std::optional<Score>> result) {
        // The read can finish after the view is gone. The callback holds its own copy of the flag
        // and tests it before touching any member.
        if (!*alive) return;
        // A version that can no longer be read leaves the selection as it was.
        if (!result.ok() || !result.value()) {
            // Said in the editor: the tab the user picked did not open.
            const AppLocalizations& l = _deps.messages.current();
            if (!result.ok()) AppLogger::warning("could not read the version: " + result.errorMessage(), "Editor");
            // Two cases end here: the read worked but found no such version, or the read itself
            // failed. Only the second has an error to log and to put into words.
            const std::string why =
                result.ok() ? editor_texts::versionGone(l) : errorSentence(result.error(), l.localeName());
            _notice.show(editor_texts::couldNotOpenVersion(_deps.messages.current()) + why, 6s);
            return;
        }
        const auto& settings = _deps.settings.state().get();
        // The session has to exist before activate runs, because activeSession looks it up there.
        // The last argument is false for a version read from storage, where addDraft passes true.
        EditorVersionSession& session =
            openSession(*result.value(), settings.value() ? *settings.value() : AppSettings::defaults(), false);
        attachSession(session);
        activate();
    });
}

// Asks where the new version should come from and branches on the answer. Web and PDF leave
// through their own callbacks, while blank and duplicate go on to the label sheet and
// addVersionNamed. The active session is looked up again at each step, since it may have changed
// while a sheet was open.
void ScoreEditorView::addVersion() {
    if (!_params.scoreId || !_deps.sheets) return;
    NewVersionSheet::show(*_deps.sheets, _deps.messages, _deps.theme)
        .then(*this, [this](const std::optional<NewVersionSource>& source) {
            if (!source) return;
            const AppLocalizations& l = _deps.messages.current();
            if (*source == NewVersionSource::web) {
                auto* active = activeSession();
                if (!_deps.openWebImport || !active) return;
                const Score target = active->score.copyWith({.versionCount = static_cast<int>(_versionOrder.size())});
                _deps.openWebImport(ScoreEditorDeps::WebVersionRequest{
                    .query = text::trim(target.title() + " " + target.artist().value_or("")),
                    .target = target,
                    .onDraft = [this, alive = _alive](const ScoreDraft& draft) {
                        // A fetched draft joins the open song as one more version through
                        // receiveIncoming.
                        if (*alive) receiveIncoming(draft);
                    },
                    .onExistingVersion = [this, alive = _alive](const std::string& uuid) {
                        if (!*alive) return false;
                        // Only a version among this song's tabs can be selected here. For any
                        // other uuid the answer is false, which tells the caller that the editor
                        // did not take it.
                        if (std::find(_versionOrder.begin(), _versionOrder.end(), uuid) == _versionOrder.end()) {
                            return false;
                        }
                        selectVersion(uuid);
                        return true;
                    },
                });
                return;
            }
            if (*source == NewVersionSource::pdf) {
                addPdfVersion();
                return;
            }
            auto* active = activeSession();
            if (!active) return;
            const bool duplicate = *source == NewVersionSource::duplicate;
            // The sheet asks about the current version's label only when that is blank or just
            // spaces. The hint is the name its tab shows meanwhile.
            const bool askCurrent = text::trim(active->labelBuffer->get_text().raw()).empty();
            const std::string hint = versionDisplayName(l, summaryOf(active->score.uuid()));
            VersionLabelSheet::show(
                *_deps.sheets, _deps.messages,
                [this](RepositoryDone<std::vector<std::string>> done) { _deps.scores.getUsedVersionLabels(done); },
                askCurrent, hint)
                .then(*this, [this, duplicate](const std::optional<VersionLabelResult>& answer) {
                    if (answer) addVersionNamed(duplicate, answer->currentLabel, answer->label);
                });
        });
}

void ScoreEditorView::addVersionNamed(bool duplicate, std::optional<std::string> currentLabel,
                                      std::optional<std::string> label) {
    auto* active = activeSession();
    if (!active) return;
    // The current version is marked dirty here in its own right, since addDraft marks only the
    // version it adds.
    if (currentLabel) {
        active->labelBuffer->set_text(*currentLabel);
        active->lastLabel = *currentLabel;
        markDirty(*active);
    }
    const auto& state = _deps.settings.state().get();
    const AppSettings settings = state.value() ? *state.value() : AppSettings::defaults();
    // The new version starts from what is typed now, not from what was last stored. The count is
    // that of the tabs before the addition: with two versions it is 2, as addDraft appends the
    // third later.
    const Score shown = scoreFrom(*active, settings).copyWith({.versionCount = static_cast<int>(_versionOrder.size())});
    // A duplicate takes over the content and the musical details, while a blank version gets empty
    // text and only the label. Both are derived from the same score.
    Score version = duplicate ? Score::versionOf(shown, shown.content(),
                                                 {.versionLabel = label,
                                                  .instrument = shown.instrument(),
                                                  .musicalKey = shown.musicalKey(),
                                                  .bpm = shown.bpm(),
                                                  .durationSec = shown.durationSec(),
                                                  .timeSignature = shown.timeSignature()})
                              : Score::versionOf(shown, TextContent{""}, {.versionLabel = label});
    std::optional<ScoreSettings> pending;
    const auto instrument = versionInstrumentFromLabel(label);
    // An instrument named by the label decides the mode, even for a duplicate, and replaces the
    // source's pending settings. If the label names none, or one without a mode, a duplicate keeps
    // those pending settings.
    if (const auto mode = instrument ? instrumentModeOf(*instrument) : std::nullopt) {
        pending = ScoreSettings{.scoreId = version.uuid(), .instrumentMode = mode,
                                .updatedAt = std::chrono::system_clock::now()};
    } else if (duplicate) {
        pending = active->pendingSettings;
        // The copied settings still carry the source's uuid, so they are pointed at the new
        // version.
        if (pending) pending = pending->copyWith({.scoreId = version.uuid()});
    }
    std::optional<std::string> copyFrom;
    // Settings can be copied by uuid only from a source that is not new itself. What a new source
    // has pending was already carried over above.
    if (duplicate && !active->isNew) copyFrom = active->score.uuid();
    addDraft(std::move(version), std::move(copyFrom), std::move(pending));
}

// The common last step for every added version. It leaves the version unsaved but selected, with
// its settings waiting in the session: copySettingsFrom names a version to copy from, and
// pendingSettings holds values given directly.
void ScoreEditorView::addDraft(Score version, std::optional<std::string> copySettingsFrom,
                               std::optional<ScoreSettings> pending) {
    const auto& state = _deps.settings.state().get();
    EditorVersionSession& session =
        openSession(version, state.value() ? *state.value() : AppSettings::defaults(), true);
    session.copySettingsFrom = std::move(copySettingsFrom);
    session.pendingSettings = std::move(pending);
    // Appended before showActiveField runs, because refreshTabs draws only what _versionOrder
    // lists. The new tab is therefore the last one.
    _versionOrder.push_back(version.uuid());
    attachSession(session);
    markDirty(session);
    _activeUuid = version.uuid();
    if (session.isText()) _deps.editorText.set(session.chordProText());
    showActiveField();
}

}  // namespace bramet

namespace bramet {

// Lets the user pick a PDF and adds it as an unnamed version without settings of its own.
void ScoreEditorView::addPdfVersion() {
    if (!_deps.files || !_params.scoreId) return;
    _deps.files->pickAndSavePdf([this, alive = _alive](std::optional<PickedFileResult> picked, std::exception_ptr error) {
        if (!*alive) return;
        // An error is told to the user, while an empty pick without one ends quietly below.
        if (error) {
            AppLogger::warning("could not add the PDF: " + errorText(error), "Editor");
            const AppLocalizations& l = _deps.messages.current();
            _notice.show(editor_texts::errorPrefix(l) + errorSentence(error, l.localeName()), 4s);
            return;
        }
        // The active version is looked up when the picker answers, not when it opens, so the new
        // one derives from whatever is active by then.
        auto* active = activeSession();
        if (!picked || !active) return;
        const auto& state = _deps.settings.state().get();
        const Score shown = scoreFrom(*active, state.value() ? *state.value() : AppSettings::defaults())
                                .copyWith({.versionCount = static_cast<int>(_versionOrder.size())});
        addDraft(Score::versionOf(shown, PdfContent{picked->path}), std::nullopt, std::nullopt);
    });
}

// Starts by emptying the box, so the previous version's page cannot remain. Text versions and PDFs
// without a local path leave it hidden.
void ScoreEditorView::refreshPdfPreview() {
    for (auto* child : _pdfPreview.get_children()) _pdfPreview.remove(*child);
    auto* session = activeSession();
    const auto* pdf = session ? std::get_if<PdfContent>(&session->score.content()) : nullptr;
    if (!pdf || !pdf->localFilePath) {
        _pdfPreview.hide();
        return;
    }
    auto* preview = Gtk::make_managed<PdfFirstPagePreview>(*pdf->localFilePath);
    _pdfPreview.pack_start(*preview, Gtk::PACK_SHRINK);
    _pdfPreview.show_all();
}

// Turns a fetched draft into a version of the open song, filling in a label where it can and
// keeping the settings that came with it.
void ScoreEditorView::receiveIncoming(const ScoreDraft& draft) {
    Score score = draft.score;
    // Named after the site it came from when nothing else names it.
    if (!score.versionLabel() && !score.instrument()) {
        std::vector<std::optional<std::string>> labels;
        // The labels come from the open sessions as they are typed now, so an unsaved rename
        // counts. If sourceVersionLabel finds no name, the version stays unlabelled.
        for (const auto& [uuid, session] : _sessions) labels.push_back(normalizeVersionLabel(session->labelBuffer->get_text().raw()));
        if (auto label = sourceVersionLabel(score.sourceUrl(), labels)) score = score.copyWith({.versionLabel = label});
    }
    std::optional<ScoreSettings> pending;
    // The settings are tied to the score's uuid before the score is moved into addDraft, after
    // which it could no longer be read.
    if (draft.settings) pending = draft.settings->copyWith({.scoreId = score.uuid()});
    addDraft(std::move(score), std::nullopt, std::move(pending));
}

}  // namespace bramet

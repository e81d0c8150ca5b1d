#pragma once

// The song editor screen: opens the version named by the route (read off
// the main thread) or the new song it was given, one session per opened
// version, the text field with its mode button, the chord toolbar over the
// bottom edge. Main thread only.

#include "core/providers/subscriptions.hpp"
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/theme/theme_controller.hpp"
#include "core/domain/analytics/import_attribution.hpp"
#include "core/providers/async_value.hpp"
#include "core/providers/pending.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_draft.hpp"
#include "features/songs/domain/models/score_version_summary.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/viewer/presentation/versions/slide_on_change.hpp"
#include "features/viewer/presentation/versions/version_tabs.hpp"
#include "features/editor/presentation/editor_version_session.hpp"
#include "features/editor/presentation/providers/editor_state_notifier.hpp"
#include "features/editor/presentation/widgets/chordpro_source_view.hpp"
#include "features/editor/presentation/widgets/editor_notice.hpp"
#include "features/editor/presentation/widgets/editor_toolbar.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class AppSettingsNotifier;
class FileService;
class TagListController;
struct CollectionSummary;
struct MediaLinksSheetServices;
class ArtistSuggestions;
class CoverCache;
class ScoreRepository;
class PreferencesStore;
class Router;
class ScoreSettingsRepository;
class SheetHost;
class SnackBarHost;
struct FieldSheetDeps;
class TimerSource;
struct AppSettings;
struct ChordProMetadataResult;

// A field's whole number ("120", " 96 "); none for anything else.
std::optional<int> editorWholeNumber(const std::string& text);

struct ScoreEditorDeps {
    ScoreRepository& scores;
    AppSettingsNotifier& settings;
    AppMessages& messages;
    EditorStateNotifier& editorState;
    EditorControllerNotifier& editorText;
    TimerSource& timers;
    std::function<void()> close;
    // The sheets, snack bars, theme, library and covers of the app; none
    // leaves the parts that need them out (a screen over fakes).
    SheetHost* sheets = nullptr;
    SnackBarHost* snackBars = nullptr;
    ThemeDataHolder* theme = nullptr;
    Observable<AsyncValue<LibraryList>>* library = nullptr;
    CoverCache* covers = nullptr;
    ScoreSettingsRepository* scoreSettings = nullptr;
    // The back action of the window asks the editor first while it has unsaved changes.
    Router* router = nullptr;
    // Where the modes intro remembers that it was shown; none: never shown on its own.
    PreferencesStore* preferences = nullptr;
    // After the song was deleted: the page goes to the library.
    std::function<void()> deleted;
    // After a save: the stored version's uuid (the page goes to the song or closes).
    std::function<void(const std::string&)> saved;
    // Each version as written, at once: the song screen under the editor
    // shows it without waiting for its own read of the library.
    std::function<void(const Score&)> written;

    // The song's tags as chips; none: no tag chips.
    TagListController* tags = nullptr;
    // The tag picker: the chosen ids, none when closed without a choice.
    std::function<Pending<std::optional<std::vector<std::string>>>(std::vector<std::string>)> pickTags;
    // The collections (for the pill and the booklet number) and the current one.
    Observable<AsyncValue<std::vector<CollectionSummary>>>* collections = nullptr;
    Observable<AsyncValue<std::string>>* currentCollection = nullptr;
    // The collection pill of the title block, and the sheet it opens (the chosen uuid).
    std::function<Gtk::Widget*(const CollectionSummary&, std::function<void()> onTap)> collectionPill;
    std::function<Pending<std::optional<std::string>>(std::string currentUuid)> pickCollection;
    // The tempo sheet: none when closed without a choice, 0 to remove the
    // tempo, else the tempo; none: the tempo chip only clears.
    std::function<Pending<std::optional<int>>(std::optional<int> bpm, std::optional<std::string> timeSignature)>
        pickTempo;
    // What the listening sheet waits on; none: the listening chip does nothing.
    std::function<MediaLinksSheetServices()> linkServices;
    // Gives back an audio copy that only discarded links named.
    std::function<void(const std::string&)> discardAudioCopy;
    // Gives back the PDF copy a new version made when the editor goes without saving it.
    std::function<void(const std::string&)> discardPdfCopy;
    // Held from opening to closing (the sync hold and the screen kept awake).
    std::function<std::shared_ptr<void>()> holdWhileOpen;
    // The import a new song came from, taken once when the editor opens.
    std::function<std::optional<ImportAttribution>()> takeImportAttribution;
    // A new song's first save: cover lookup and counters.
    std::function<void(const Score& stored, const std::optional<ImportAttribution>&)> newSongStored;
    // Versions whose deletion the save made final leave the library cache.
    std::function<void(const std::vector<std::string>&)> forgetVersions;
    // Picks a PDF and copies it into the app's folder (a PDF version).
    FileService* files = nullptr;
    // A setlist waiting for this new song: appends it and answers the setlist's uuid.
    std::function<void(const std::string& versionUuid,
                       std::function<void(std::optional<std::string> setlist, std::string error)>)>
        addToWaitingSetlist;
    // After a save that added the song to a waiting setlist.
    std::function<void(const std::string& setlistUuid)> openSetlist;
    // Opens the web import to add a version to `target`: `onDraft` gets the
    // fetched song once the import screens are gone, `onExistingVersion` a
    // version imported before from the same page (true: the editor showed it).
    struct WebVersionRequest {
        std::string query;
        Score target;
        std::function<void(const ScoreDraft&)> onDraft;
        std::function<bool(const std::string& versionUuid)> onExistingVersion;
    };
    std::function<void(WebVersionRequest)> openWebImport;
    // The card over a draft shared from the Ultimate Guitar app that asks
    // for the song's link: `onClose` hides it, `openLink` gets a pasted
    // song link. None: no card.
    std::function<Gtk::Widget*(std::function<void()> onClose, std::function<void(const std::string& link)> openLink)>
        linkHint;
    // Replaces the editor by the web import of a song link.
    std::function<void(const std::string& link)> openSongLink;
};

struct ScoreEditorParams {
    std::optional<std::string> scoreId;
    std::optional<Score> initialScore;
    // A new song's draft settings, stored with its first save.
    std::optional<ScoreSettings> initialSettings;
    // A draft to add as a new version of the opened song.
    std::optional<ScoreDraft> incomingDraft;
    bool openSongAfterSave = false;
    bool showLinkHint = false;
};

class ScoreEditorView : public Gtk::Overlay {
public:
    ScoreEditorView(ScoreEditorDeps deps, ScoreEditorParams params);
    ~ScoreEditorView() override;

    EditorVersionSession* activeSession();
    ChordProSourceView* activeTextView();
    EditorToolbar& toolbar() { return _toolbar; }
    EditorNotice& notice() { return _notice; }
    bool loadFailed() const { return _loadFailed; }

    void toggleMode();
    void setMode(EditMode mode);

    // The song's title and artist fields.
    LabeledTextField* titleField() { return _titleField; }
    Gtk::Entry* artistEntry() { return _artistEntry; }
    ArtistSuggestions* artistSuggestions() { return _artistSuggestions; }
    VersionTabs* versionTabs() { return _tabs.get(); }
    const std::vector<std::string>& versionOrder() const { return _versionOrder; }
    const std::optional<std::string>& activeUuid() const { return _activeUuid; }

    // Field editors behind the chips (also run by the tests).
    void editKey();
    void editDuration();
    void editTempo();
    void editTimeSignature();
    void editDetails();
    void addVersion();
    // Adds a PDF version (chosen and copied by the file service).
    void addPdfVersion();
    // A draft arriving with the route (or from the web import) as a new version.
    void receiveIncoming(const ScoreDraft& draft);
    // The song's fields.
    const std::vector<std::string>& tagIds() const { return _tagIds; }
    const std::vector<ScoreMediaLink>& mediaLinks() const { return _mediaLinks; }
    void setTagIds(std::vector<std::string> ids);
    void editMediaLinks();
    void pickTags();
    void pickCollection();
    const std::optional<std::string>& collectionUuid() const { return _collectionUuid; }
    LabeledTextField* bookletField() { return _bookletField; }
    // `then` runs once the version is shown (not when it cannot be read).
    void selectVersion(const std::string& uuid, std::function<void()> then = {});
    // Writes every changed version; what follows a save (message, leaving) runs after it.
    void saveScore();
    bool saving() const { return _saving; }
    // The back rule: a clean editor closes, a dirty one asks first.
    void requestBack();
    // A pasted song link: asks first when the draft was edited.
    void leaveForSongLink(const std::string& link);
    void placeLinkHint();
    void showModesIntro();
    // Removes the version shown (kept until the next save); the last one deletes the song, with Undo.
    void deleteActiveVersion();

protected:
    bool on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) override;

private:
    struct Field {
        std::unique_ptr<Gtk::ScrolledWindow> scroller;
        std::unique_ptr<ChordProSourceView> view;
    };

    void buildChrome();
    void load();
    void whenSettingsLoaded(std::function<void(const AppSettings&)> then);
    void showLoaded(const Score& score, bool isNew);
    void showLoadError();
    EditorVersionSession& openSession(const Score& score, const AppSettings& settings, bool isNew);
    void attachSession(EditorVersionSession& session);
    void setFilters(EditorVersionSession& session);
    void onTextChanged(EditorVersionSession& session);
    void onDirectivesPasted(EditorVersionSession& session, const ChordProMetadataResult& result,
                            const TextEditValue& before);
    void onChordsConverted(EditorVersionSession& session, const TextEditValue& before);
    void markDirty(EditorVersionSession& session);
    void updateModeButton();
    void updateUndoButtons();
    void updateToolbar();
    void keepCaretVisible();
    void relabel(const AppLocalizations& l);
    void renumberVerses(EditorVersionSession& session);
    // Moves found directives into the fields; the notes of what changed and whether one was overwritten.
    std::pair<std::vector<std::string>, bool> applyFields(EditorVersionSession& session,
                                                          const ChordProMetadataResult& found);
    // Moves the header directives of the text into the fields before a save;
    // a field the user changed in this editor keeps its value over a stale
    // stored directive. What it changed is kept in _absorbed for the notice.
    void absorbTypedDirectives(EditorVersionSession& session, const AppSettings& settings);
    // "Score saved" and, when the save moved directives into fields, what
    // changed with an Undo that puts the stored fields back.
    void announceSaved(const std::string& text, std::chrono::milliseconds shownFor);
    AppSettings currentSettings() const;

    // Fields, chips, tabs and saving (score_editor_fields.cpp, score_editor_versions.cpp, score_editor_save.cpp).
    void buildSongFields();
    void refreshSongChips();
    void watchSongSources();
    void refreshTitleBlock();
    void refreshBookletWarning();
    std::optional<CollectionSummary> shownCollection() const;
    void refreshPdfPreview();
    void saveBirthSettings(const Score& stored, std::function<void()> next);
    void saveCapo(EditorVersionSession& session, std::function<void()> next);
    // "Score saved" (and a note that goes with it), then the page goes on.
    void finishSave(const Score& stored, const std::string& note = {});
    void discardUnsavedAudio();
    void buildVersionPanel();
    void fillSongFields(const Score& score);
    void refreshChips();
    void refreshTabs();
    void refreshLabelField();
    void showActiveField();
    void markSongDirty();
    FieldSheetDeps fieldSheetDeps();
    void addDraft(Score version, std::optional<std::string> copySettingsFrom, std::optional<ScoreSettings> pending);
    void addVersionNamed(bool duplicate, std::optional<std::string> currentLabel, std::optional<std::string> label);
    ScoreVersionSummary summaryOf(const std::string& uuid) const;
    Score scoreFrom(const EditorVersionSession& session, const AppSettings& settings) const;
    // Stores one version: a new one whole, a stored one merged with the row as it is now.
    void storeVersion(const EditorVersionSession& session, Score edited, std::function<void(Outcome<Score>)> done);
    void persistNext(std::vector<std::string> queue, std::string activeUuid, std::function<void(bool)> done);
    void updateSaveButton();
    void deleteSong();
    void afterSave(bool ok);
    void commitVersionDeletions(std::function<void(bool)> done);
    std::string trimmedTitle() const;

    ScoreEditorDeps _deps;
    ScoreEditorParams _params;
    std::map<std::string, std::unique_ptr<EditorVersionSession>> _sessions;
    std::vector<std::string> _versionOrder;
    std::map<std::string, Field> _fields;
    std::optional<std::string> _activeUuid;
    bool _loadFailed = false;
    bool _saving = false;
    std::map<std::string, ScoreVersionSummary> _summaries;
    std::string _lastTitle;
    // The song fields as the editor opened them (a field the user changed since wins at save).
    std::string _openedTitle;
    std::string _openedArtist;
    // What the running save's moving of directives changed: the notes, and
    // per version the record as it would have been stored without it.
    struct AbsorbedFields {
        std::vector<std::string> notes;
        bool overwritten = false;
        std::map<std::string, Score> before;
        std::map<std::string, Score> stored;
    };
    AbsorbedFields _absorbed;
    std::string _lastArtist;
    std::string _lastBooklet;
    bool _birthSettingsSaved = false;
    bool _newSongCounted = false;
    std::optional<ImportAttribution> _importAttribution;
    std::shared_ptr<void> _openHold;
    // Booklet numbers of the library, rebuilt once per library emission.
    std::shared_ptr<const void> _bookletIndexSource;
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::string>>> _bookletIndex;
    // Audio files the stored links named when the editor opened (never given back on leaving).
    std::vector<std::string> _storedAudio;
    std::optional<std::string> _collectionUuid;
    std::vector<std::string> _tagIds;
    std::vector<ScoreMediaLink> _mediaLinks;
    int _slideDirection = 1;
    std::size_t _shownDetails = 0;
    int _backGuard = 0;
    std::vector<std::string> _pendingVersionDeletions;
    Glib::RefPtr<Gtk::GestureLongPress> _modeHold;
    bool _textFocused = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    Gtk::Box _page{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _topBar{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Button _back;
    Gtk::Label _title;
    Gtk::Button _undo;
    Gtk::Button _redo;
    Gtk::Button _save;
    Gtk::Button _delete;
    Gtk::Box _songFields{Gtk::ORIENTATION_VERTICAL, 12};
    LabeledTextField* _titleField = nullptr;
    LabeledTextField* _artistField = nullptr;
    LabeledTextField* _bookletField = nullptr;
    Gtk::Box _titleRow{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box _collectionSlot{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label _bookletWarning;
    Gtk::Box _songChips{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box _linkHint{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _pdfPreview{Gtk::ORIENTATION_VERTICAL};
    Gtk::Entry* _artistEntry = nullptr;
    ArtistSuggestions* _artistSuggestions = nullptr;
    std::unique_ptr<VersionTabs> _tabs;
    SlideOnChange _versionPanel;
    Gtk::Box _labelHolder{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _chips{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box _modeRow{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button _modeButton;
    Gtk::Box _textHolder{Gtk::ORIENTATION_VERTICAL};
    EditorToolbar _toolbar;
    EditorNotice _notice;
    sigc::connection _settingsWait;
    Subscriptions _connections;
};

}  // namespace bramet

/*
 * Keeps the editor's state per version in two maps keyed by score uuid: `_sessions` for the
 * editing state and `_fields` for the widgets of text versions. A session is opened first and
 * attached second, which connects its signals and builds its field. Edits then run from its
 * controller through onTextChanged() to the dirty flags and the shared editor text. The mode is
 * shared, so toggleMode() switches all listed text versions together. Deferred callbacks hold a
 * copy of `_alive` and test it before they touch the view.
 */
#pragma once

// The song editor screen: opens the version named by the route (read off
// the main thread) or the new song it was given, one session per opened
// version, the text field with its mode button, the chord toolbar over the
// bottom edge. Main thread only.

#include "core/providers/subscriptions.hpp"
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include "features/scores/domain/models/score.hpp"
#include "features/scores/presentation/editor/editor_version_session.hpp"
#include "features/scores/presentation/editor/providers/editor_state_notifier.hpp"
#include "features/scores/presentation/editor/widgets/chordpro_source_view.hpp"
#include "features/scores/presentation/editor/widgets/editor_notice.hpp"
#include "features/scores/presentation/editor/widgets/editor_toolbar.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class AppSettingsNotifier;
class ScoreRepository;
class TimerSource;
struct AppSettings;
struct ChordProMetadataResult;

// Apart from `close`, these are references, so what they name must outlive the view.
struct ScoreEditorDeps {
    ScoreRepository& scores;
    AppSettingsNotifier& settings;
    AppMessages& messages;
    EditorStateNotifier& editorState;
    EditorControllerNotifier& editorText;
    TimerSource& timers;
    std::function<void()> close;
};

struct ScoreEditorParams {
    std::optional<std::string> scoreId;
    std::optional<Score> initialScore;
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

    // Leaves the mode as it was and shows a notice when a version cannot be converted.
    void toggleMode();
    void setMode(EditMode mode);

private:
    // Members are destroyed in reverse order, so the text view goes before the scroller that
    // contains it.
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

    ScoreEditorDeps _deps;
    ScoreEditorParams _params;
    // Held by pointer because signal handlers keep references to the sessions, whose addresses
    // must not change.
    std::map<std::string, std::unique_ptr<EditorVersionSession>> _sessions;
    // Each uuid here needs an entry in `_sessions`, as toggleMode() looks it up with at().
    std::vector<std::string> _versionOrder;
    // Declared after `_sessions` so that the views are destroyed before the controllers they were
    // built on.
    std::map<std::string, Field> _fields;
    std::optional<std::string> _activeUuid;
    bool _loadFailed = false;
    // Set by the focus handler just before it calls updateToolbar().
    bool _textFocused = false;
    // Shared rather than a plain bool, so a pending callback can still read it after the view is
    // gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    Gtk::Box _page{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box _topBar{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Button _back;
    Gtk::Label _title;
    Gtk::Button _undo;
    Gtk::Button _redo;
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

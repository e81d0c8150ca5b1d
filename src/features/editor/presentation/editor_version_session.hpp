#pragma once

// One version opened in the song editor: its text with its undo history and
// highlighting, the per-version field texts (label, key, tempo, duration,
// time signature), the source-author lines held out of the editable text,
// and the version's own dirty flag. Owned by the editor screen; the screen
// attaches the listeners. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/entrybuffer.h>

#include "features/editor/domain/editor_field_changes.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_settings.hpp"
#include "features/editor/presentation/widgets/chordpro_highlight_controller.hpp"

namespace bramet {

class EditorVersionSession {
public:
    struct Opening {
        Score score;
        std::string storedText;  // the version's ChordPro in the user's notation ("" for a PDF)
        std::string keyText;
        bool isNew = false;
        EditMode mode = EditMode::chordPro;
        std::optional<ScoreSettings> pendingSettings;
        std::optional<std::string> copySettingsFrom;
    };

    explicit EditorVersionSession(Opening opening);
    ~EditorVersionSession();
    EditorVersionSession(const EditorVersionSession&) = delete;
    EditorVersionSession& operator=(const EditorVersionSession&) = delete;

    bool isText() const { return std::holds_alternative<TextContent>(score.content()); }

    // The field's text as ChordPro.
    std::string editableText() const;
    // The text to store: the author lines on top, then the editable text.
    std::string chordProText() const;

    Score score;
    bool isNew = false;
    std::optional<ScoreSettings> pendingSettings;
    std::optional<std::string> copySettingsFrom;
    std::unique_ptr<ChordProHighlightController> controller;
    Glib::RefPtr<Gtk::EntryBuffer> labelBuffer;
    Glib::RefPtr<Gtk::EntryBuffer> keyBuffer;
    Glib::RefPtr<Gtk::EntryBuffer> bpmBuffer;
    Glib::RefPtr<Gtk::EntryBuffer> durationBuffer;
    Glib::RefPtr<Gtk::EntryBuffer> timeSignatureBuffer;
    std::optional<int> pendingCapo;
    bool dirty = false;
    std::string lastText;
    std::string lastLabel;
    std::string lastKey;
    std::string lastBpm;
    std::string lastDuration;
    std::string lastTimeSig;
    std::string authorLines;
    // The header directives the text held when it was opened, and the
    // version's field texts then: a save tells a stale stored directive from
    // one typed in this session, and a field the user changed from one left alone.
    ChordProMetadataResult openedDirectives;
    EditorFieldTexts openedFields;
    // The screen's listeners, dropped with the session.
    std::vector<sigc::connection> connections;
};

}  // namespace bramet

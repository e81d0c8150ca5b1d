#pragma once

// The editable text of one version in the song editor: a GtkSourceBuffer
// with its undo history, the edit mode its text is written in, the
// highlighting tags (re-applied only on the lines an edit touched) and the
// editor's input filters. A user action whose result the filters change is
// replaced by the filtered result inside the same undo step, so one Ctrl+Z
// takes a whole converted paste back. Offsets in values count UTF-16 code
// units. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/textbuffer.h>
#include <sigc++/signal.h>

#include "features/editor/domain/editor_state.hpp"
#include "features/editor/domain/paste_converters.hpp"
#include "features/editor/domain/text_edit_value.hpp"
#include "features/editor/presentation/widgets/highlight_tags.hpp"

typedef struct _GtkSourceBuffer GtkSourceBuffer;

namespace bramet {

class ChordProHighlightController {
public:
    ChordProHighlightController(EditMode mode, std::string_view text);
    ~ChordProHighlightController();
    ChordProHighlightController(const ChordProHighlightController&) = delete;
    ChordProHighlightController& operator=(const ChordProHighlightController&) = delete;

    EditMode mode() const { return _mode; }
    const Glib::RefPtr<Gtk::TextBuffer>& buffer() const { return _buffer; }
    GtkSourceBuffer* sourceBuffer() const;
    HighlightTags& tags() { return _tags; }

    std::string text() const;
    TextEditValue value() const;
    // Sets the value as one undoable step; only the changed middle of the
    // text is rewritten, so tags and marks elsewhere stay. The paste filters
    // do not run: they are for what the user types or pastes, and would take
    // apart an edit of the toolbar, palette or details (or a paste put back).
    void setValue(const TextEditValue& value);
    // A new mode and text with a collapsed caret; the undo history starts afresh.
    void reset(EditMode mode, std::string_view text, int caret);

    void setInputFilters(EditorInputFilters filters) { _filters = std::move(filters); }

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // The text changed (after the filters ran).
    sigc::signal<void()>& signalTextChanged() { return _textChanged; }
    // The caret or the selection moved.
    sigc::signal<void()>& signalSelectionChanged() { return _selectionChanged; }
    // Undo or redo became possible or impossible.
    sigc::signal<void()>& signalUndoStateChanged() { return _undoStateChanged; }

private:
    void onBeginUserAction();
    void onEndUserAction();
    void onInsert(const Gtk::TextIter& end, const Glib::ustring& text, int bytes);
    void onDelete(const Gtk::TextIter& start, const Gtk::TextIter& end);
    void onChanged();
    static void onUndoBegin(GtkSourceBuffer*, gpointer self);
    static void onUndoEnd(GtkSourceBuffer*, gpointer self);
    void replaceText(const TextEditValue& value);

    EditMode _mode;
    Glib::RefPtr<Gtk::TextBuffer> _buffer;
    HighlightTags _tags;
    EditorInputFilters _filters;
    std::optional<TextEditValue> _before;
    bool _applying = false;
    bool _undoing = false;
    int _userActionDepth = 0;
    sigc::signal<void()> _textChanged;
    sigc::signal<void()> _selectionChanged;
    sigc::signal<void()> _undoStateChanged;
    std::vector<gulong> _sourceHandlers;
    // A change made outside a user action is announced once the buffer's own
    // signal is over: a listener that rewrites the text (verse numbers) would
    // otherwise leave GTK's handlers with dead iterators.
    bool _announcePending = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

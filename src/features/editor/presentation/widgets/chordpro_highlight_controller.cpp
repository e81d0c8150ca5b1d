/*
 * Keeps the highlighting, the undo history and the listeners in step with edits that come from the
 * user, from setValue and reset, or from undo and redo. onBeginUserAction stores the value before
 * a user action; onEndUserAction runs the filters on the values before and after and swaps in
 * their result if its text differs. Insertions and deletions are retagged as they happen. While
 * _applying or _undoing is set, the handlers take no snapshot, run no filters and announce
 * nothing; the running operation announces the change itself.
 */
#include "features/editor/presentation/widgets/chordpro_highlight_controller.hpp"

#include <algorithm>

#include <glibmm/main.h>
#include <gtksourceview/gtksource.h>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

// The caller owns the new reference. The constructor passes it to Glib::wrap with false, so it is
// taken over and not counted twice.
GtkSourceBuffer* newSourceBuffer() { return gtk_source_buffer_new(nullptr); }

bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

ChordProHighlightController::ChordProHighlightController(EditMode mode, std::string_view text)
    : _mode(mode),
      _buffer(Glib::wrap(GTK_TEXT_BUFFER(newSourceBuffer()), false)),
      _tags(_buffer) {
    gtk_source_buffer_set_highlight_matching_brackets(sourceBuffer(), FALSE);
    // The first text must not be something the user can undo to an empty buffer.
    gtk_source_buffer_begin_not_undoable_action(sourceBuffer());
    _buffer->set_text(Glib::ustring(std::string(text)));
    _buffer->place_cursor(_buffer->begin());
    gtk_source_buffer_end_not_undoable_action(sourceBuffer());

    _buffer->signal_begin_user_action().connect(sigc::mem_fun(*this, &ChordProHighlightController::onBeginUserAction));
    // After the undo manager has closed its step, so a filtered result can replace that step.
    _buffer->signal_end_user_action().connect(sigc::mem_fun(*this, &ChordProHighlightController::onEndUserAction),
                                              true);
    // Both run after GTK's own handler, when the text has changed and the iterators they receive
    // have been moved to the place of the edit.
    _buffer->signal_insert().connect(sigc::mem_fun(*this, &ChordProHighlightController::onInsert), true);
    _buffer->signal_erase().connect(sigc::mem_fun(*this, &ChordProHighlightController::onDelete), true);
    _buffer->signal_changed().connect(sigc::mem_fun(*this, &ChordProHighlightController::onChanged));
    _buffer->signal_mark_set().connect([this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
        if (mark == _buffer->get_insert() || mark == _buffer->get_selection_bound()) _selectionChanged.emit();
    });
    GObject* object = G_OBJECT(sourceBuffer());
    // The pairs enclose GTK's own undo and redo work: the plain connections raise _undoing before
    // it, the after ones lower it when the text is in place.
    _sourceHandlers.push_back(g_signal_connect(object, "undo", G_CALLBACK(onUndoBegin), this));
    _sourceHandlers.push_back(g_signal_connect(object, "redo", G_CALLBACK(onUndoBegin), this));
    _sourceHandlers.push_back(g_signal_connect_after(object, "undo", G_CALLBACK(onUndoEnd), this));
    _sourceHandlers.push_back(g_signal_connect_after(object, "redo", G_CALLBACK(onUndoEnd), this));
    const auto notify = +[](GObject*, GParamSpec*, gpointer self) {
        static_cast<ChordProHighlightController*>(self)->_undoStateChanged.emit();
    };
    _sourceHandlers.push_back(g_signal_connect(object, "notify::can-undo", G_CALLBACK(notify), this));
    _sourceHandlers.push_back(g_signal_connect(object, "notify::can-redo", G_CALLBACK(notify), this));
    // The text was loaded before the handlers were connected, so it has no tags yet.
    _tags.retagAll(_mode);
}

// An idle callback from onChanged may still be queued. It has its own share of _alive, finds false
// there and leaves without touching this object.
ChordProHighlightController::~ChordProHighlightController() {
    *_alive = false;
    for (const gulong id : _sourceHandlers) g_signal_handler_disconnect(sourceBuffer(), id);
}

GtkSourceBuffer* ChordProHighlightController::sourceBuffer() const {
    return GTK_SOURCE_BUFFER(_buffer->gobj());
}

void ChordProHighlightController::onUndoBegin(GtkSourceBuffer*, gpointer self) {
    static_cast<ChordProHighlightController*>(self)->_undoing = true;
}

void ChordProHighlightController::onUndoEnd(GtkSourceBuffer*, gpointer self) {
    auto* controller = static_cast<ChordProHighlightController*>(self);
    controller->_undoing = false;
    controller->_textChanged.emit();
}

std::string ChordProHighlightController::text() const {
    return _buffer->get_text(_buffer->begin(), _buffer->end(), true).raw();
}

// GTK counts characters, the value UTF-16 units: behind one character outside the basic plane,
// offset 1 becomes 2. The extent is the caret, so it lies before the base in a selection made
// backwards.
TextEditValue ChordProHighlightController::value() const {
    TextEditValue value;
    value.text = text::toUtf16(text());
    const auto toUnits = [&](const Glib::RefPtr<Gtk::TextMark>& mark) {
        const auto offset = static_cast<std::size_t>(mark->get_iter().get_offset());
        return static_cast<int>(text::codePointToUtf16Offset(value.text, offset));
    };
    value.baseOffset = toUnits(_buffer->get_selection_bound());
    value.extentOffset = toUnits(_buffer->get_insert());
    return value;
}

void ChordProHighlightController::setValue(const TextEditValue& value) {
    // Marked as ours before the step opens: the step's start must not take a
    // "before" for the paste filters, which run on what the user types only.
    const bool wasApplying = _applying;
    _applying = true;
    _buffer->begin_user_action();
    replaceText(value);
    _buffer->end_user_action();
    _applying = wasApplying;
    _textChanged.emit();
}

// Finds the equal start and end and rewrites what lies between. From "[C]la" to "[C][G]la" the
// prefix is 3 and the suffix 2, so nothing is erased and "[G]" goes in at 3. The suffix may use
// only what the prefix left: from "aa" to "aaa" the prefix takes 2, and one "a" is added.
void ChordProHighlightController::replaceText(const TextEditValue& next) {
    const std::u16string current = text::toUtf16(text());
    std::size_t prefix = 0;
    const std::size_t shorter = std::min(current.size(), next.text.size());
    while (prefix < shorter && current[prefix] == next.text[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           current[current.size() - 1 - suffix] == next.text[next.text.size() - 1 - suffix]) {
        ++suffix;
    }
    // Never cut a surrogate pair: GTK counts whole characters. The kept ends
    // are equal in both texts, so checking one text is enough.
    if (prefix > 0 && prefix < current.size() && isLowSurrogate(current[prefix])) --prefix;
    if (suffix > 0 && isLowSurrogate(current[current.size() - suffix])) --suffix;
    // False only when the two texts are equal; then just the selection is set.
    if (prefix != current.size() || prefix != next.text.size()) {
        const auto from = static_cast<int>(text::utf16ToCodePointOffset(current, prefix));
        const auto to = static_cast<int>(text::utf16ToCodePointOffset(current, current.size() - suffix));
        Gtk::TextIter at = _buffer->erase(_buffer->get_iter_at_offset(from), _buffer->get_iter_at_offset(to));
        const std::u16string_view middle =
            std::u16string_view(next.text).substr(prefix, next.text.size() - suffix - prefix);
        if (!middle.empty()) _buffer->insert(at, Glib::ustring(text::toUtf8(middle)));
    }
    const auto toIter = [&](int units) {
        const int clamped = std::clamp(units, 0, static_cast<int>(next.text.size()));
        return _buffer->get_iter_at_offset(
            static_cast<int>(text::utf16ToCodePointOffset(next.text, static_cast<std::size_t>(clamped))));
    };
    // A negative base means the end of the text, a negative extent a caret at the base.
    const int base = next.baseOffset < 0 ? static_cast<int>(next.text.size()) : next.baseOffset;
    const int extent = next.extentOffset < 0 ? base : next.extentOffset;
    // The insert mark comes first in this call, so the extent becomes the caret, as value() reads
    // it.
    _buffer->select_range(toIter(extent), toIter(base));
}

// The mode is set first because the insert and erase handlers already tag with it. The caret
// counts UTF-16 units, and a negative one goes to the start.
void ChordProHighlightController::reset(EditMode mode, std::string_view text, int caret) {
    _mode = mode;
    _applying = true;
    gtk_source_buffer_begin_not_undoable_action(sourceBuffer());
    _buffer->set_text(Glib::ustring(std::string(text)));
    gtk_source_buffer_end_not_undoable_action(sourceBuffer());
    const std::u16string units = text::toUtf16(text);
    _buffer->place_cursor(_buffer->get_iter_at_offset(static_cast<int>(
        text::utf16ToCodePointOffset(units, static_cast<std::size_t>(std::max(caret, 0))))));
    _applying = false;
    _tags.retagAll(_mode);
    _textChanged.emit();
}

bool ChordProHighlightController::canUndo() const { return gtk_source_buffer_can_undo(sourceBuffer()); }
bool ChordProHighlightController::canRedo() const { return gtk_source_buffer_can_redo(sourceBuffer()); }
void ChordProHighlightController::undo() {
    if (canUndo()) gtk_source_buffer_undo(sourceBuffer());
}
void ChordProHighlightController::redo() {
    if (canRedo()) gtk_source_buffer_redo(sourceBuffer());
}

void ChordProHighlightController::onBeginUserAction() {
    ++_userActionDepth;
    if (!_applying && !_undoing) _before = value();
}

void ChordProHighlightController::onEndUserAction() {
    _userActionDepth = std::max(_userActionDepth - 1, 0);
    // _before is empty when the action began during one of our own edits or an undo; there is
    // nothing to compare then.
    if (_applying || _undoing || !_before) return;
    const TextEditValue before = std::move(*_before);
    _before.reset();
    const TextEditValue after = value();
    if (after.text == before.text) return;
    TextEditValue kept = after;
    // If a filter throws, kept is still the user's own result, so the edit stays as typed and only
    // the log tells of it.
    try {
        kept = _filters.apply(before, after);
    } catch (const std::exception& e) {
        AppLogger::error(std::string("input filter failed: ") + e.what(), "Editor");
    }
    if (kept.text != after.text) {
        _applying = true;
        // Take the user's step back and put the filtered result in its place as
        // one step; when the history merged the step with an earlier one, the
        // filtered result follows as a step of its own instead.
        if (canUndo()) {
            _undoing = true;
            gtk_source_buffer_undo(sourceBuffer());
            _undoing = false;
            // The undo took back more than this action. If "ab" and "c" share one step, it gives
            // "" and not "ab", so redo restores "abc" and the filtered text goes on top.
            if (value().text != before.text) {
                _undoing = true;
                gtk_source_buffer_redo(sourceBuffer());
                _undoing = false;
            }
        }
        _buffer->begin_user_action();
        replaceText(kept);
        _buffer->end_user_action();
        _applying = false;
    }
    _textChanged.emit();
}

// Tags go on right after each insertion or deletion, on the lines it touched.
// (Applying tags changes segments only; GTK re-finds iterators after that.)
void ChordProHighlightController::onInsert(const Gtk::TextIter& end, const Glib::ustring& inserted, int) {
    const int lastLine = end.get_line();
    const int feeds = static_cast<int>(std::count(inserted.raw().begin(), inserted.raw().end(), '\n'));
    _tags.retagLines(lastLine - feeds, lastLine, _mode);
}

void ChordProHighlightController::onDelete(const Gtk::TextIter& start, const Gtk::TextIter&) {
    // A deletion across lines joins them, so one line is left to retag.
    _tags.retagLines(start.get_line(), start.get_line(), _mode);
}

void ChordProHighlightController::onChanged() {
    // Edits inside a user action, our own edits and undo are announced elsewhere. Further changes
    // before the idle callback runs share its one announcement.
    if (_userActionDepth != 0 || _applying || _undoing || _announcePending) return;
    _announcePending = true;
    Glib::signal_idle().connect_once([this, alive = _alive] {
        if (!*alive) return;
        _announcePending = false;
        _textChanged.emit();
    });
}

}  // namespace bramet

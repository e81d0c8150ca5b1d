// The editor screen's fields: the song's title and artist (with artist
// suggestions), the version label field and the version's field chips, each
// chip opening its sheet.

#include <algorithm>

#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_colors.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"
#include "features/songs/domain/utils/chordpro/song_details.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_value_chip.hpp"
#include "features/songs/presentation/fields/artist_suggestions.hpp"
#include "features/songs/presentation/fields/duration_input_sheet.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/key_selection_sheet.hpp"
#include "features/songs/presentation/fields/song_details_sheet.hpp"
#include "features/songs/presentation/fields/time_signature_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

using namespace std::chrono_literals;

namespace {

// The cast is to a reference, so a field whose widget is not a Gtk::Entry throws std::bad_cast
// instead of giving null. Use it only for single-line fields.
Gtk::Entry& entryOf(LabeledTextField& field) { return dynamic_cast<Gtk::Entry&>(field.field()); }

}  // namespace

// Dereferences the sheet host, so callers must check _deps.sheets first, as the edit methods below
// do.
FieldSheetDeps ScoreEditorView::fieldSheetDeps() {
    return {*_deps.sheets, _deps.messages, _deps.snackBars, &_deps.timers, &_deps.settings, _deps.theme};
}

// Creates the title, artist and booklet number fields once and packs them with the song's other
// rows. The fields start empty; fillSongFields puts the score's texts in and relies on the
// pointers set here.
void ScoreEditorView::buildSongFields() {
    const AppLocalizations& l = _deps.messages.current();
    using editor_texts::FieldName;
    _titleField = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = editor_texts::fieldName(l, FieldName::title),
        .hint = editor_texts::titleHint(l),
        .onChanged =
            [this](const std::string& text) {
                // Text equal to the last known one is not an edit. The title is the only one of
                // these fields that also updates Save, because Save depends on it.
                if (text == _lastTitle) return;
                _lastTitle = text;
                markSongDirty();
                updateSaveButton();
            },
    });
    _titleField->field().set_name("editor_title");
    _artistField = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = editor_texts::fieldName(l, FieldName::artist),
        .hint = editor_texts::artistHint(l),
        .onChanged =
            [this](const std::string& text) {
                if (text == _lastArtist) return;
                _lastArtist = text;
                markSongDirty();
            },
    });
    // Kept as a plain entry because the suggestions need the input itself as well as the labelled
    // field around it.
    _artistEntry = &entryOf(*_artistField);
    _artistEntry->set_name("editor_artist");
    // Takes in the artist field, so it is this widget, not the field, that is packed into the song
    // fields below.
    _artistSuggestions = Gtk::make_managed<ArtistSuggestions>(
        ArtistSuggestions::Deps{.library = _deps.library, .messages = _deps.messages, .covers = _deps.covers},
        *_artistEntry, *_artistField);
    _bookletField = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = editor_texts::bookletNumber(l),
        .onChanged =
            [this](const std::string& text) {
                // A new number can clash with another song's, so each real change also refreshes
                // the warning under the row.
                if (text == _lastBooklet) return;
                _lastBooklet = text;
                markSongDirty();
                refreshBookletWarning();
            },
    });
    Gtk::Entry& booklet = entryOf(*_bookletField);
    booklet.set_name("editor_booklet_number");
    // Limits the input to 6 characters; the width of 4 below only affects the size the entry asks
    // for.
    booklet.set_max_length(6);
    booklet.set_width_chars(4);
    // Asks for at least 84 pixels in width, while -1 leaves the height to the widget.
    _bookletField->set_size_request(84, -1);
    // Enter in the number goes on to the title.
    booklet.signal_activate().connect([this] { _titleField->field().grab_focus(); });
    // The number keeps its own width and the title takes whatever is left of the row.
    _titleRow.pack_start(*_bookletField, Gtk::PACK_SHRINK);
    _titleRow.pack_start(*_titleField, Gtk::PACK_EXPAND_WIDGET);
    _collectionSlot.set_halign(Gtk::ALIGN_START);
    // Keeps a show_all on a parent from revealing the slot while it has nothing to show; it has to
    // be shown explicitly. The same holds for the booklet warning.
    _collectionSlot.set_no_show_all(true);
    _bookletWarning.set_name("editor_booklet_duplicate");
    _bookletWarning.set_halign(Gtk::ALIGN_START);
    _bookletWarning.set_line_wrap(true);
    _bookletWarning.get_style_context()->add_class("bramet-error-text");
    _bookletWarning.set_no_show_all(true);
    _songChips.set_name("editor_song_chips");
    _songFields.set_margin_start(16);
    _songFields.set_margin_end(16);
    _songFields.set_margin_top(8);
    // Packing order is display order, so a new row has to be added at the place where it should
    // appear.
    _songFields.pack_start(_linkHint, Gtk::PACK_SHRINK);
    placeLinkHint();
    _songFields.pack_start(_collectionSlot, Gtk::PACK_SHRINK);
    _songFields.pack_start(_titleRow, Gtk::PACK_SHRINK);
    _songFields.pack_start(_bookletWarning, Gtk::PACK_SHRINK);
    _songFields.pack_start(*_artistSuggestions, Gtk::PACK_SHRINK);
    _songFields.pack_start(_songChips, Gtk::PACK_SHRINK);
    watchSongSources();
}

// Loads the song's own values into the fields built by buildSongFields, which must have run
// before. A missing artist or booklet number becomes an empty text.
void ScoreEditorView::fillSongFields(const Score& score) {
    // The listeners see these texts as already known: filling marks nothing dirty.
    _lastTitle = score.title();
    _lastArtist = score.artist().value_or("");
    // _lastTitle and _lastArtist follow the typing, while these keep the texts the song was opened
    // with.
    _openedTitle = _lastTitle;
    _openedArtist = _lastArtist;
    _titleField->setText(_lastTitle);
    _artistField->setText(_lastArtist);
    _lastBooklet = score.bookletNumber().value_or("");
    _bookletField->setText(_lastBooklet);
    _collectionUuid = score.collectionUuid();
    _tagIds = score.tagIds();
    _mediaLinks = score.mediaLinks();
    for (const auto& link : _mediaLinks) {
        // Only links to local audio are noted here; links of other kinds stay in _mediaLinks
        // alone.
        if (link.kind == ScoreMediaKind::localAudio) _storedAudio.push_back(link.url);
    }
    // Needed explicitly: the title's listener returned early during setText because the text
    // matched _lastTitle, so it did not update the button.
    updateSaveButton();
    refreshTitleBlock();
    refreshSongChips();
}

// These fields belong to the song and not to one version, so only the shared flag is set and no
// session is marked.
void ScoreEditorView::markSongDirty() { _deps.editorState.markDirty(); }

// Gives an empty text until the title field exists, so it can be called before the fields are
// built.
std::string ScoreEditorView::trimmedTitle() const { return _titleField ? text::trim(_titleField->text()) : ""; }

// A title of spaces trims to nothing and counts as missing. After a failed load Save stays off
// whatever the title says.
void ScoreEditorView::updateSaveButton() { _save.set_sensitive(!trimmedTitle().empty() && !_loadFailed); }

// Rebuilds the label field for the active version. No typing is lost, because the text lives in
// the session's buffer and the entry only displays it.
void ScoreEditorView::refreshLabelField() {
    // get_children returns a separate list, so removing widgets while walking it is fine.
    for (auto* child : _labelHolder.get_children()) _labelHolder.remove(*child);
    auto* session = activeSession();
    if (!session) return;
    // Shown from a second version on, or while the version has a label.
    const bool show = _versionOrder.size() >= 2 || !text::trim(session->labelBuffer->get_text().raw()).empty();
    // A single version without a label leaves the holder empty.
    if (!show) return;
    const AppLocalizations& l = _deps.messages.current();
    auto* field = Gtk::make_managed<LabeledTextField>(
        LabeledTextField::Parts{.label = editor_texts::versionLabel(l), .hint = editor_texts::versionLabelHint(l)});
    Gtk::Entry& entry = entryOf(*field);
    // Sharing the buffer is what ties the entry to the version: typing changes the session
    // directly, with nothing to copy back.
    entry.set_buffer(session->labelBuffer);
    entry.set_name("editor_version_label_" + session->score.uuid());
    // Holds a plain pointer to the session, so the entry must be replaced before that session is
    // erased. Comparing with lastLabel makes sure that only a changed text marks the version and
    // refreshes the tabs.
    entry.signal_changed().connect([this, session] {
        const std::string label = session->labelBuffer->get_text().raw();
        if (label == session->lastLabel) return;
        session->lastLabel = label;
        markDirty(*session);
        refreshTabs();
    });
    _labelHolder.pack_start(*field, Gtk::PACK_SHRINK);
    field->show_all();
}

// Rebuilds the whole row from the active session's buffers, so it has to be called after a field
// changes. An empty field gets a plain chip with its name, a filled one a chip with its value and
// a clear button. Without a session or a sheet host the row stays empty.
void ScoreEditorView::refreshChips() {
    for (auto* child : _chips.get_children()) _chips.remove(*child);
    auto* session = activeSession();
    if (!session || !_deps.sheets) return;
    const AppLocalizations& l = _deps.messages.current();
    using editor_texts::FieldName;
    // Makes the clear action for one buffer. The inner function keeps its own reference to the
    // buffer but only a plain pointer to the session, so the chips must not outlive it.
    const auto clearer = [this, session](Glib::RefPtr<Gtk::EntryBuffer> buffer) {
        return [this, session, buffer] {
            buffer->set_text("");
            markDirty(*session);
            refreshChips();
            updateToolbar();
        };
    };
    const std::string clear = editor_texts::clearField(l);
    std::vector<Gtk::Widget*> chips;

    // Trimmed first, so a key made only of spaces counts as empty.
    const std::string key = text::trim(session->keyBuffer->get_text().raw());
    if (key.empty()) {
        auto* chip = buildChoiceChip(editor_texts::fieldName(l, FieldName::key), false, "audio-x-generic-symbolic");
        chip->set_name("editor_key_chip");
        chip->signal_clicked().connect([this] { editKey(); });
        chips.push_back(chip);
    } else {
        // The chip takes markup, so the key is escaped before the bold tags go around it; a typed
        // & or < would otherwise be read as markup.
        auto* chip = valueChip("editor_key_chip", "<b>" + Glib::Markup::escape_text(key) + "</b>",
                               "audio-x-generic-symbolic", clear, [this] { editKey(); },
                               clearer(session->keyBuffer));
        const auto theme = _deps.theme ? _deps.theme->get() : nullptr;
        // Without a theme the chip falls back to light colours, and the ink option counts as off.
        const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
        // A key that gives no pitch class is coloured as pitch class 0, so an unusual key still
        // gets a chip.
        const int pitch = ChordTransposer::getPitchClass(key).value_or(0);
        const auto colors = AppColors::getPaletteColors(pitch, brightness, theme && theme->ink.enabled,
                                                        TagColorStyle::highContrast);
        // The key's colours on the chip's one outline; its value and mark show it through.
        paintWidget(*chip, colors.first, colors.second, 0.3, 1, 8);
        // If the chip is not a box, its parts are left alone and only the outline is painted.
        if (auto* box = dynamic_cast<Gtk::Box*>(chip)) {
            for (auto* part : box->get_children()) paintWidget(*part, 0, colors.second, 0, 0, 7);
        }
        chips.push_back(chip);
    }
    const std::string bpm = text::trim(session->bpmBuffer->get_text().raw());
    // A known tempo is shown even when no tempo picker was supplied, so it can still be read and
    // cleared. An empty one gets a chip only when there is a picker to open.
    if (!bpm.empty()) {
        chips.push_back(valueChip("editor_tempo_chip", Glib::Markup::escape_text(bpm + " BPM"),
                                     "alarm-symbolic", clear, [this] { editTempo(); }, clearer(session->bpmBuffer)));
    } else if (_deps.pickTempo) {
        auto* chip = buildChoiceChip(editor_texts::fieldName(l, FieldName::tempo), false, "alarm-symbolic");
        chip->set_name("editor_tempo_chip");
        chip->signal_clicked().connect([this] { editTempo(); });
        chips.push_back(chip);
    }
    // Builds the chips for duration and time signature, which differ only in name, caption, value,
    // sheet and buffer. It captures the locals by reference and must therefore not be kept beyond
    // this call.
    const auto fieldChip = [&](const std::string& name, const std::string& caption, const std::string& value,
                               std::function<void()> open, Glib::RefPtr<Gtk::EntryBuffer> buffer) {
        if (value.empty()) {
            auto* chip = buildChoiceChip(caption, false, "alarm-symbolic");
            chip->set_name(name);
            chip->signal_clicked().connect(std::move(open));
            chips.push_back(chip);
        } else {
            chips.push_back(valueChip(name, Glib::Markup::escape_text(value), "alarm-symbolic", clear,
                                      std::move(open), clearer(buffer)));
        }
    };
    fieldChip("editor_duration_chip", editor_texts::fieldName(l, FieldName::duration),
              text::trim(session->durationBuffer->get_text().raw()), [this] { editDuration(); },
              session->durationBuffer);
    fieldChip("editor_time_signature_chip", editor_texts::fieldName(l, FieldName::timeSignature),
              text::trim(session->timeSignatureBuffer->get_text().raw()), [this] { editTimeSignature(); },
              session->timeSignatureBuffer);
    if (session->isText()) {
        // Details have no buffer of their own; they are counted from the ChordPro text, so only
        // text versions get this chip. Two details give "Details · 2", none gives "Details" with
        // an add icon.
        const std::size_t count = SongDetails::read(session->controller->text()).size();
        _shownDetails = count;
        auto* chip = buildChoiceChip(count ? editor_texts::detailsCount(l, count) : editor_texts::details(l), false,
                                     count ? "accessories-text-editor-symbolic" : "list-add-symbolic");
        chip->set_name("editor_details_chip");
        chip->signal_clicked().connect([this] { editDetails(); });
        chips.push_back(chip);
    }
    // The chips wrap onto more lines in a narrow window.
    _chips.pack_start(*wrapChips(chips, 1), Gtk::PACK_EXPAND_WIDGET);
    // New GTK 3 widgets start hidden, so the rebuilt chips have to be shown each time.
    _chips.show_all();
}

// The answer comes after this method has returned, when the version may already be gone. The
// callback therefore keeps the uuid and looks the session up again, as the other edit methods do.
void ScoreEditorView::editKey() {
    auto* session = activeSession();
    if (!session || !_deps.sheets) return;
    // The sheet also receives the version's text, or an empty text when the version has none to
    // read.
    KeySelectionBottomSheet::show(fieldSheetDeps(), text::trim(session->keyBuffer->get_text().raw()),
                                  session->isText() ? session->controller->text() : "")
        .then(*this, [this, uuid = session->score.uuid()](const std::optional<std::string>& key) {
            auto it = _sessions.find(uuid);
            // No answer leaves the field as it was, which is different from an empty key: that one
            // is written and clears the field.
            if (!key || it == _sessions.end()) return;
            it->second->keyBuffer->set_text(*key);
            markDirty(*it->second);
            refreshChips();
            updateToolbar();
        });
}

// Needs the tempo picker instead of the sheet host. The picker is given the current tempo and the
// time signature, and an empty signature is passed as none.
void ScoreEditorView::editTempo() {
    auto* session = activeSession();
    if (!session || !_deps.pickTempo) return;
    const std::string signature = text::trim(session->timeSignatureBuffer->get_text().raw());
    _deps.pickTempo(editorWholeNumber(session->bpmBuffer->get_text().raw()),
                    signature.empty() ? std::nullopt : std::optional<std::string>(signature))
        .then(*this, [this, uuid = session->score.uuid()](const std::optional<int>& bpm) {
            auto it = _sessions.find(uuid);
            if (!bpm || it == _sessions.end()) return;
            // Zero stands for no tempo: 0 empties the field and 120 writes "120".
            it->second->bpmBuffer->set_text(*bpm == 0 ? "" : std::to_string(*bpm));
            markDirty(*it->second);
            refreshChips();
            updateToolbar();
        });
}

// The field holds text while the sheet works in seconds, so the value is parsed on the way in and
// formatted on the way out.
void ScoreEditorView::editDuration() {
    auto* session = activeSession();
    if (!session || !_deps.sheets) return;
    DurationInputSheet::show(fieldSheetDeps(), parseDuration(session->durationBuffer->get_text().raw()))
        .then(*this, [this, uuid = session->score.uuid()](const std::optional<int>& seconds) {
            auto it = _sessions.find(uuid);
            if (!seconds || it == _sessions.end()) return;
            // Zero seconds means no duration and empties the field, so it does not show as a time.
            it->second->durationBuffer->set_text(*seconds == 0 ? "" : formatDuration(*seconds));
            markDirty(*it->second);
            refreshChips();
        });
}

void ScoreEditorView::editTimeSignature() {
    auto* session = activeSession();
    if (!session || !_deps.sheets) return;
    // The sheet is opened with the normalized form of the signature, not with the text exactly as
    // typed.
    TimeSignatureSheet::show(fieldSheetDeps(), normalizeTimeSignature(session->timeSignatureBuffer->get_text().raw()))
        .then(*this, [this, uuid = session->score.uuid()](const std::optional<std::string>& signature) {
            auto it = _sessions.find(uuid);
            if (!signature || it == _sessions.end()) return;
            // Written as the sheet returns it; an empty text clears the signature.
            it->second->timeSignatureBuffer->set_text(*signature);
            markDirty(*it->second);
            refreshChips();
        });
}

// Details live inside the ChordPro text, so changing them rewrites that text through the
// controller. Versions that are not text are turned away.
void ScoreEditorView::editDetails() {
    auto* session = activeSession();
    if (!session || !_deps.sheets || !session->isText()) return;
    SongDetailsSheet::show(fieldSheetDeps(), SongDetails::read(session->controller->text()))
        .then(*this, [this, uuid = session->score.uuid()](const std::optional<std::vector<DirectivePair>>& details) {
            auto it = _sessions.find(uuid);
            if (!details || it == _sessions.end()) return;
            EditorVersionSession& s = *it->second;
            // Taken before the rewrite, so that Undo can put back the text and the caret together.
            const TextEditValue before = s.controller->value();
            const std::string current = s.controller->text();
            // Writes into the text as it is now, not as it was when the sheet opened, so changes
            // made in between are kept. If nothing differs, the method stops before the notice and
            // leaves the caret alone.
            const std::string next = SongDetails::write(current, *details);
            if (next == current) return;
            TextEditValue value{text::toUtf16(next)};
            // The new text may be shorter than the old caret position: caret 250 in a text now 200
            // units long becomes 200. Offsets count UTF-16 units, so the limit is taken from the
            // converted text and not from the std::string.
            const int caret = std::clamp(before.baseOffset, 0, static_cast<int>(value.text.size()));
            // Setting both ends to the same place leaves a plain caret with no selection.
            value.baseOffset = value.extentOffset = caret;
            s.controller->setValue(value);
            const AppLocalizations& l = _deps.messages.current();
            _notice.show(editor_texts::detailsUpdated(l), 5s, editor_texts::undo(l), [this, alive = _alive, uuid, before] {
                auto found = _sessions.find(uuid);
                if (*alive && found != _sessions.end()) found->second->controller->setValue(before);
            });
            // The number of details may have changed, and the chip shows it.
            refreshChips();
        });
}

}  // namespace bramet

/*
 * Builds the sheet that edits song details: a text field for each row, with chips below that add
 * further rows. The row list drives the rest: the constructor fills it from the given details, a
 * pressed chip appends to it through add(), and result() reads the fields back when Apply is
 * pressed. After an addition the chips are rebuilt from the same list, so the offer follows the
 * rows present. Rows are appended but not taken out, and callbacks and widget names rely on this
 * by referring to a row by its index.
 */
#include "features/songs/presentation/fields/song_details_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/text/text.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/field_sheet_texts.hpp"
#include "features/songs/presentation/fields/field_sheet_values.hpp"
#include "features/songs/presentation/fields/time_signature_sheet.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

// Searches the direct children by widget name, because the label has to change after the field is
// built. Gives null when no child has that name; relabel() then still sets the accessible name.
Gtk::Label* labelOf(LabeledTextField& field) {
    for (auto* child : field.get_children()) {
        if (child->get_name() == "field_label") return dynamic_cast<Gtk::Label*>(child);
    }
    return nullptr;
}

}  // namespace

Pending<std::optional<SongDetailsSheet::Details>> SongDetailsSheet::show(FieldSheetDeps deps, const Details& details) {
    return showBrametBottomSheet<Details>(deps.sheets, [&](SheetRef<Details> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<SongDetailsSheet>(deps, sheet, details);
    });
}

SongDetailsSheet::SongDetailsSheet(FieldSheetDeps deps, SheetRef<Details> sheet, const Details& details)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(deps), _sheet(std::move(sheet)) {
    set_name("song_details_sheet");
    const AppLocalizations& l = _deps.messages.current();
    // Both boxes have to exist before the first appendRow() and rebuildChips(), which pack into
    // them.
    _rowsBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    _chipsHolder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    // Given details come in as standard rows, labelled from their key. Rows with a name field of
    // their own come only from add().
    for (const auto& detail : details) appendRow(detail.key, false, detail.value);

    auto* heading = Gtk::make_managed<Gtk::Label>(field_texts::addHeading(l));
    heading->set_xalign(0);
    heading->get_style_context()->add_class("bramet-field-label");

    auto actions = buildFieldSheetActions(l, false, {"", "song_details_cancel", "song_details_apply"});
    actions.cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    // The fields are read at the moment of the click, so the result holds the text as it stands
    // then. Cancel goes through dismiss() and reads nothing.
    actions.apply->signal_clicked().connect([this] { _sheet->close(result()); });

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->pack_start(*_rowsBox, Gtk::PACK_SHRINK);
    body->pack_start(*heading, Gtk::PACK_SHRINK);
    body->pack_start(*_chipsHolder, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = field_texts::detailsTitle(l),
                                                    .subtitle = field_texts::detailsSubtitle(l),
                                                    .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    // The actions stay in view while the fields scroll.
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    rebuildChips();
    show_all();
}

void SongDetailsSheet::appendRow(std::string key, bool custom, const std::string& value) {
    const AppLocalizations& l = _deps.messages.current();
    // Taken before the row is stored, so it equals the position the row will get. With three rows
    // present the new one has index 3, and its fields are named "song_detail_3" and, if custom,
    // "song_detail_name_3".
    const std::size_t index = _rows.size();
    Row row{.key = std::move(key), .custom = custom};
    auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    if (custom) {
        // The callback keeps the index and not a reference to the row: the vector may move its
        // rows when it grows, which would leave a reference dangling.
        row.name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
            .label = field_texts::detailName(l),
            .hint = field_texts::detailNameHint(l),
            // The value's label follows the name as it is typed.
            .onChanged = [this, index](const std::string&) { relabel(_rows[index]); },
        });
        row.name->field().set_name("song_detail_name_" + std::to_string(index));
        block->pack_start(*row.name, Gtk::PACK_SHRINK);
    }
    row.value = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{.label = {}});
    row.value->field().set_name("song_detail_" + std::to_string(index));
    row.value->setText(value);
    block->pack_start(*row.value, Gtk::PACK_SHRINK);
    _rowsBox->pack_start(*block, Gtk::PACK_SHRINK);
    // Copies the key and two plain pointers; the fields themselves belong to the boxes they were
    // packed into. Labelling follows the push so that it works on the stored row.
    _rows.push_back(row);
    relabel(_rows.back());
    // Rows added after the constructor's own show_all() would stay hidden without this.
    block->show_all();
}

// A custom row takes its label from the trimmed name, so " Arranger " shows as "Arranger"; a blank
// name falls back to the general value label. Standard rows have no name field, so that pointer
// may be read only when the row is custom.
void SongDetailsSheet::relabel(Row& row) {
    const AppLocalizations& l = _deps.messages.current();
    std::string label;
    if (row.custom) {
        label = text::trim(row.name->text());
        if (label.empty()) label = field_texts::detailValue(l);
    } else {
        label = field_texts::detailLabel(l, row.key);
    }
    if (auto* shown = labelOf(*row.value)) shown->set_text(label);
    row.value->field().get_accessible()->set_name(label);
}

void SongDetailsSheet::add(const std::optional<std::string>& key) {
    appendRow(key.value_or(""), !key.has_value(), "");
    // Not inside the pressed chip's own signal: the chips are rebuilt after it.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { rebuildChips(); }, *this));
    // The newest row takes the focus once it is shown: its name, else its value.
    const Row& newest = _rows.back();
    Gtk::Widget& focus = newest.custom ? newest.name->field() : newest.value->field();
    // Tied to the field, so the call is dropped if the field is destroyed first. Idle calls of
    // equal priority run in the order they were added, so the chips are rebuilt before the focus
    // moves.
    Glib::signal_idle().connect_once(sigc::track_obj([&focus] { focus.grab_focus(); }, focus));
}

// Hands over the raw text, untrimmed and with empty values included; detailsFromRows() turns it
// into the records. Standard rows have a null name field and pass an empty name.
SongDetailsSheet::Details SongDetailsSheet::result() const {
    std::vector<DetailRow> rows;
    for (const auto& row : _rows) {
        rows.push_back({.key = row.key,
                        .custom = row.custom,
                        .name = row.name ? row.name->text() : std::string(),
                        .value = row.value->text()});
    }
    return detailsFromRows(rows);
}

void SongDetailsSheet::rebuildChips() {
    const AppLocalizations& l = _deps.messages.current();
    // get_children() returns a list of its own, so removing from the holder does not disturb the
    // loop.
    for (auto* child : _chipsHolder->get_children()) _chipsHolder->remove(*child);
    std::vector<DetailRow> rows;
    // Only the key and the custom flag go into the offer, so typing in a field does not call for
    // new chips; adding a row does.
    for (const auto& row : _rows) rows.push_back({.key = row.key, .custom = row.custom});
    std::vector<Gtk::Widget*> chips;
    for (const auto& key : detailKeysToOffer(rows)) {
        auto* chip = buildChoiceChip(field_texts::detailLabel(l, key), false, "list-add-symbolic");
        chip->set_name("song_detail_add_" + key);
        chip->signal_clicked().connect([this, key] { add(key); });
        chips.push_back(chip);
    }
    // Offered whatever rows exist, so several custom rows can be added. No key means a custom row,
    // which is stored with an empty one.
    auto* other = buildChoiceChip(field_texts::otherDetail(l), false, "list-add-symbolic");
    other->set_name("song_detail_add_other");
    other->signal_clicked().connect([this] { add(std::nullopt); });
    chips.push_back(other);
    auto* flow = wrapChips(chips);
    _chipsHolder->pack_start(*flow, Gtk::PACK_SHRINK);
    flow->show_all();
}

}  // namespace bramet

/*
 * Offers time signatures as chips and a field for typing another, and closes the sheet with the
 * chosen text. A chip closes at once with its preset, while typed text goes through
 * confirmCustom(), which normalizes it first and keeps the sheet open with an error if that fails.
 * Typing clears the error and decides whether the confirm button can be pressed. The chip layout,
 * wrapChips(), is shared with the song details sheet.
 */
#include "features/songs/presentation/fields/time_signature_sheet.hpp"

#include <algorithm>

#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/time_signature.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/field_sheet_texts.hpp"
#include "features/songs/presentation/fields/field_sheet_values.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

Gtk::Widget* wrapChips(const std::vector<Gtk::Widget*>& chips, int minPerLine) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_homogeneous(false);
    flow->set_row_spacing(4);
    flow->set_column_spacing(4);
    // GTK's default limit is 7 per line; the higher one lets the width decide where lines break.
    flow->set_max_children_per_line(32);
    // The lower bound of 1 matters because of the cast: -1 would turn into 4294967295 as an
    // unsigned count.
    flow->set_min_children_per_line(static_cast<guint>(std::max(1, minPerLine)));
    flow->set_activate_on_single_click(false);
    for (auto* chip : chips) {
        // FlowBox would wrap a bare chip in a cell by itself; building the cell here gives access
        // to its focus setting.
        auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
        // Tab goes straight from chip to chip, not through their cells.
        cell->set_can_focus(false);
        cell->add(*chip);
        flow->add(*cell);
    }
    return flow;
}

Pending<std::optional<std::string>> TimeSignatureSheet::show(FieldSheetDeps deps, std::optional<std::string> current) {
    return showBrametBottomSheet<std::string>(deps.sheets, [&](SheetRef<std::string> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<TimeSignatureSheet>(deps, sheet, current);
    });
}

TimeSignatureSheet::TimeSignatureSheet(FieldSheetDeps deps, SheetRef<std::string> sheet,
                                       std::optional<std::string> current)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(deps), _sheet(std::move(sheet)) {
    set_name("time_signature_sheet");
    const AppLocalizations& l = _deps.messages.current();
    std::vector<Gtk::Widget*> chips;
    bool isPreset = false;
    for (auto preset : timeSignaturePresets()) {
        // Compares the exact text, so "3 / 4" would not mark a "3/4" chip and would land in the
        // field below instead.
        const bool selected = current && *current == preset;
        isPreset = isPreset || selected;
        auto* chip = buildChoiceChip(std::string(preset), selected);
        chip->set_name("time_signature_" + std::string(preset));
        // The click comes long after the loop, so the callback holds its own copy of the text.
        chip->signal_clicked().connect([this, value = std::string(preset)] { _sheet->close(value); });
        chips.push_back(chip);
    }

    _custom = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = field_texts::otherSignature(l),
        .hint = field_texts::signatureHint(l),
        .onChanged =
            [this](const std::string& text) {
                // Harmless before the field is assigned, since setError() returns early while no
                // error is shown.
                setError(false);
                // The button is built after the field, so a change that arrives before then finds
                // a null pointer here.
                if (_apply) _apply->set_sensitive(!text::trim(text).empty());
            },
        .onSubmit = [this](const std::string&) { confirmCustom(); },
    });
    _custom->field().set_name("time_signature_field");
    // Only a signature without a chip is filled in; one with a chip is shown by the chip alone.
    if (current && !isPreset) _custom->setText(*current);

    // Remove is asked for only when there is a signature to remove, hence the null check on that
    // button below.
    auto actions = buildFieldSheetActions(l, current.has_value(),
                                          {"time_signature_remove", "time_signature_cancel", "time_signature_confirm"});
    _apply = actions.apply;
    if (actions.remove) actions.remove->signal_clicked().connect([this] { _sheet->close(std::string()); });
    actions.cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _apply->signal_clicked().connect([this] { confirmCustom(); });
    // Sets the starting state, whether or not filling the field above reported a change.
    _apply->set_sensitive(!text::trim(_custom->text()).empty());

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->pack_start(*wrapChips(chips), Gtk::PACK_SHRINK);
    body->pack_start(*_custom, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = field_texts::timeSignatureTitle(l), .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    // The actions stay in view while the fields scroll.
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    show_all();
}

// Reached from the button and from Enter in the field. Enter does not pass through the button's
// disabled state, so blank text has to be turned away here as well.
void TimeSignatureSheet::confirmCustom() {
    const std::string typed = text::trim(_custom->text());
    if (typed.empty()) return;
    if (auto normal = normalizeTimeSignature(typed)) {
        _sheet->close(*normal);
    } else {
        setError(true);
    }
}

// Runs on each change of the text, so it touches the field only when the error state really flips.
void TimeSignatureSheet::setError(bool on) {
    if (on == _showError) return;
    _showError = on;
    _custom->setErrorText(on ? std::optional<std::string>(field_texts::signatureError(_deps.messages.current()))
                             : std::nullopt);
}

}  // namespace bramet

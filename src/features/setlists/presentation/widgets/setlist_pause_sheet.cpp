/*
 * Lets the user edit a copy of a setlist entry in a bottom sheet. The constructor fills a text
 * field and, for a pause, a minutes stepper whose presses change _minutes and redraw it. Save
 * builds a new entry from the field and the minutes and closes the sheet with it, while Cancel
 * dismisses the sheet. The entry passed in stays unchanged in _item and serves as the base for the
 * result.
 */
#include "features/setlists/presentation/widgets/setlist_pause_sheet.hpp"

#include <gtkmm/button.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/text/text.hpp"
#include "features/setlists/domain/setlist_timing.hpp"
#include "features/setlists/presentation/utils/setlist_labels.hpp"
#include "features/setlists/presentation/widgets/duration_stepper.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Pending<std::optional<SetlistItem>> SetlistPauseSheet::show(SheetHost& sheets, const AppLocalizations& l10n,
                                                            SetlistItem item) {
    // The builder refers to the local item and moves it out, so it is good for one call, made
    // while show is still running.
    return showBrametBottomSheet<SetlistItem>(sheets, [&](SheetRef<SetlistItem> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<SetlistPauseSheet>(l10n, std::move(item), sheet);
    });
}

// The minutes are read from _item, not from the parameter, which has been moved from by then. This
// relies on _item being declared before _minutes in the class.
SetlistPauseSheet::SetlistPauseSheet(const AppLocalizations& l10n, SetlistItem item, SheetRef<SetlistItem> sheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _l10n(l10n),
      _item(std::move(item)),
      _sheet(std::move(sheet)),
      _minutes(pauseMinutesOf(_item.durationSec)) {
    set_name("setlist_pause_sheet");
    const std::string title = defaultItemTitle(l10n, _item.kind);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    _label = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
        .label = pick(l10n, {"Text", "Texto", "Testo"}),
        .hint = title,
        .autofocus = true,
    });
    _label->field().set_name("pause_label");
    // An entry without its own text gives an empty field, and the default title shows through as
    // the hint.
    _label->setText(_item.label.value_or(""));
    column->pack_start(*_label, Gtk::PACK_SHRINK);
    // For other kinds _stepper stays null, which refreshStepper checks for, and edited() leaves
    // their duration alone.
    if (_item.kind == SetlistItemKind::pause) {
        _stepper = Gtk::make_managed<DurationStepper>(DurationStepper::Parts{
            .label = pick(l10n, {"Length", "Duraci\u00f3n", "Durata"}),
            .minusKey = "pause_minus",
            .plusKey = "pause_plus",
        });
        column->pack_start(*_stepper, Gtk::PACK_SHRINK);
        refreshStepper();
    }
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Cancel", "Cancelar", "Annulla"}));
    cancel->set_name("pause_cancel");
    cancel->get_style_context()->add_class("setlist-text");
    cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    auto* save = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Save", "Guardar", "Salva"}));
    save->set_name("pause_save");
    save->get_style_context()->add_class("setlist-filled");
    // edited() runs at the click, so it picks up the text and minutes as they are then.
    save->signal_clicked().connect([this] { _sheet->close(edited()); });
    buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
    buttons->pack_start(*save, Gtk::PACK_SHRINK);
    column->pack_start(*buttons, Gtk::PACK_SHRINK);
    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
        l10n, BrametBottomSheetFrame::Parts{.title = title, .body = column});
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    signal_realize().connect([this] { installSetlistCss(*this); });
}

// Makes both actions anew for the current minutes. Each press changes _minutes and comes back
// here, so the text and the limits stay in step with the value.
void SetlistPauseSheet::refreshStepper() {
    if (!_stepper) return;
    std::function<void()> minus;
    std::function<void()> plus;
    // At a limit the action is left empty: at 1 minute there is no minus, at 120 no plus, and at
    // 15 both are set.
    if (_minutes > 1) minus = [this] {
        _minutes = pauseMinutesDown(_minutes);
        refreshStepper();
    };
    if (_minutes < 120) plus = [this] {
        _minutes = pauseMinutesUp(_minutes);
        refreshStepper();
    };
    _stepper->update(std::to_string(_minutes) + " min", std::move(minus), std::move(plus));
}

SetlistItem SetlistPauseSheet::edited() const {
    std::optional<std::string> label = text::trim(_label->text());
    // The default title is not stored, so the row shows it in whatever
    // language is active later.
    if (label->empty() || *label == defaultItemTitle(_l10n, _item.kind)) label.reset();
    // Minutes become seconds, so 15 gives 900. An entry that is not a pause keeps the duration it
    // had, including none.
    const std::optional<int> duration =
        _item.kind == SetlistItemKind::pause ? std::optional<int>(_minutes * 60) : _item.durationSec;
    return _item.copyWith({.label = label, .durationSec = duration});
}

}  // namespace bramet

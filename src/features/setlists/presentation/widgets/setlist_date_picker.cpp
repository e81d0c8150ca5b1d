/*
 * Builds a calendar in a bottom sheet and hands the picked day back through the sheet. show()
 * chooses the starting day and opens the sheet, whose builder creates the widget with its own
 * reference to that sheet. Calendar signals and select() both end in follow(), which enables the
 * confirm button by asking canConfirm() about the day now shown. Confirming closes the sheet with
 * that day, and cancelling dismisses it without one.
 */
#include "features/setlists/presentation/widgets/setlist_date_picker.hpp"

#include <gtkmm/button.h>
#include <gtkmm/calendar.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Pending<std::optional<std::chrono::year_month_day>> SetlistDatePicker::show(
    SheetHost& sheets, const AppLocalizations& l10n, std::optional<std::chrono::year_month_day> initial, DateTime now) {
    // Without an initial date the calendar opens on the local day of `now`, so the caller can pass
    // none for a setlist that has no date yet.
    const auto day = initial.value_or(localDayOf(now));
    return showBrametBottomSheet<std::chrono::year_month_day>(
        sheets, [&](SheetRef<std::chrono::year_month_day> sheet) -> Gtk::Widget& {
            return *Gtk::make_managed<SetlistDatePicker>(l10n, day, now, sheet);
        });
}

SetlistDatePicker::SetlistDatePicker(const AppLocalizations& l10n, std::chrono::year_month_day initial, DateTime now,
                                     SheetRef<std::chrono::year_month_day> sheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _now(now), _sheet(std::move(sheet)) {
    set_name("setlist_date_picker");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    _calendar = Gtk::make_managed<Gtk::Calendar>();
    _calendar->set_name("setlist_date_calendar");
    column->pack_start(*_calendar, Gtk::PACK_SHRINK);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Cancel", "Cancelar", "Annulla"}));
    cancel->set_name("setlist_date_cancel");
    cancel->get_style_context()->add_class("setlist-text");
    cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    // The button says what it does: the date is taken, nothing is made yet.
    _create = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Done", "Listo", "Fatto"}));
    _create->set_name("setlist_date_create");
    _create->get_style_context()->add_class("setlist-filled");
    _create->signal_clicked().connect([this] {
        // The day is tested again at the click, so the sheet closes with a day that passed
        // isPickableEventDay() even if the button's sensitivity was not up to date.
        if (canConfirm()) _sheet->close(selected());
    });
    buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
    buttons->pack_start(*_create, Gtk::PACK_SHRINK);
    column->pack_start(*buttons, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l10n, BrametBottomSheetFrame::Parts{
                             .title = pick(l10n, {"Select event date", "Seleccionar fecha del evento",
                                                  "Seleziona data evento"}),
                             .body = column}),
               Gtk::PACK_EXPAND_WIDGET);
    _calendar->signal_day_selected().connect(sigc::mem_fun(*this, &SetlistDatePicker::follow));
    _calendar->signal_month_changed().connect(sigc::mem_fun(*this, &SetlistDatePicker::follow));
    // Comes after both _calendar and _create exist, because select() ends in follow(), which reads
    // the first and sets the second.
    select(initial);
    show_all();
    signal_realize().connect([this] { installSetlistCss(*this); });
}

std::chrono::year_month_day SetlistDatePicker::selected() const {
    guint year = 0;
    guint month = 0;
    guint day = 0;
    _calendar->get_date(year, month, day);
    // Gtk::Calendar counts months from 0 and chrono from 1: a calendar month of 0 becomes January,
    // 11 becomes December. select() does the reverse.
    return std::chrono::year_month_day(std::chrono::year(static_cast<int>(year)), std::chrono::month(month + 1),
                                       std::chrono::day(day));
}

// Moves to the month before choosing the day, so the day number is applied to the month it belongs
// to. The closing follow() sets the button whether or not the calendar signalled a change.
void SetlistDatePicker::select(std::chrono::year_month_day day) {
    _calendar->select_month(static_cast<unsigned>(day.month()) - 1, static_cast<int>(day.year()));
    _calendar->select_day(static_cast<unsigned>(day.day()));
    follow();
}

bool SetlistDatePicker::canConfirm() const { return isPickableEventDay(selected(), _now); }

// Run after each change of day or month, since a step to another month can move the date into or
// out of the pickable range.
void SetlistDatePicker::follow() { _create->set_sensitive(canConfirm()); }

}  // namespace bramet

#pragma once

// The event-date picker of the create and edit sheets: a calendar from
// 1 January 2000 to two years ahead, "Cancel" and "Create". Opens over the
// sheet that asks; completes with the picked day, none when cancelled.
// Main thread only.

#include <chrono>
#include <optional>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/domain/date_time.hpp"

namespace Gtk {
class Button;
class Calendar;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;

class SetlistDatePicker : public Gtk::Box {
public:
    static Pending<std::optional<std::chrono::year_month_day>> show(SheetHost& sheets, const AppLocalizations& l10n,
                                                                    std::optional<std::chrono::year_month_day> initial,
                                                                    DateTime now);

    SetlistDatePicker(const AppLocalizations& l10n, std::chrono::year_month_day initial, DateTime now,
                      SheetRef<std::chrono::year_month_day> sheet);

    std::chrono::year_month_day selected() const;
    void select(std::chrono::year_month_day day);
    bool canConfirm() const;

private:
    void follow();

    DateTime _now;
    SheetRef<std::chrono::year_month_day> _sheet;
    Gtk::Calendar* _calendar = nullptr;
    Gtk::Button* _create = nullptr;
};

}  // namespace bramet

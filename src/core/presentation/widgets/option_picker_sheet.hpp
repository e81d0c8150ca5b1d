#pragma once

// OptionPickerBottomSheet: choose exactly one value from a short list of
// rounded rows in titled groups, the current value marked. A tap on any row
// closes the sheet with its value (the current one too); a dismissal gives
// none. Main thread only.
//
//   OptionPickerBottomSheet<AppThemeMode>::show(host, l10n, groups, settings.themeMode, "Theme")
//       .then(*this, [this](const std::optional<AppThemeMode>& mode) { if (mode) notifier.setThemeMode(*mode); });

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/sheet_host.hpp"

namespace bramet {

struct OptionPickerRow {
    std::string label;
    std::optional<std::string> description;
    std::optional<std::string> iconName;
    std::optional<std::string> fontFamily;  // the label drawn in it (font choices preview themselves)
    std::optional<std::string> badge;
};

// One row as a button; `current` marks it. Not for direct use.
Gtk::Button* buildOptionPickerRow(const OptionPickerRow& row, bool current);
Gtk::Widget* buildOptionPickerGroupTitle(const std::string& title);

template <typename T>
struct OptionPickerItem {
    T value;
    OptionPickerRow row;
};

template <typename T>
struct OptionPickerGroup {
    std::optional<std::string> title;
    std::vector<OptionPickerItem<T>> items;
};

template <typename T>
class OptionPickerBottomSheet {
public:
    static Pending<std::optional<T>> show(SheetHost& host, const AppLocalizations& l10n,
                                          std::vector<OptionPickerGroup<T>> groups, std::optional<T> current,
                                          std::string title, std::optional<std::string> subtitle = std::nullopt) {
        return showBrametBottomSheet<T>(host, [&](SheetRef<T> sheet) -> Gtk::Widget& {
            auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            for (const auto& group : groups) {
                if (group.title) list->pack_start(*buildOptionPickerGroupTitle(*group.title), Gtk::PACK_SHRINK);
                for (const auto& item : group.items) {
                    auto* button = buildOptionPickerRow(item.row, current && *current == item.value);
                    button->signal_clicked().connect([sheet, value = item.value] { sheet->close(value); });
                    list->pack_start(*button, Gtk::PACK_SHRINK);
                }
            }
            return *Gtk::make_managed<BrametBottomSheetFrame>(
                l10n, BrametBottomSheetFrame::Parts{.title = title, .subtitle = subtitle, .body = list});
        });
    }
};

}  // namespace bramet

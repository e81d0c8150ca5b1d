/*
 * Offers the folder icons in a sheet and keeps the button showing the picked one. A click on the
 * button opens the sheet with the current name, a cell closes it with its own name, and that
 * answer updates the button before the owner is told. Closing without a pick leaves both
 * untouched.
 */
#include "features/setlists/presentation/widgets/folder_icon_selector.hpp"

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/theme/app_icon.hpp"
#include "features/setlists/domain/folder_icons.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {
constexpr int kColumns = 5;
}

Pending<std::optional<std::string>> showFolderIconSheet(SheetHost& host, const AppLocalizations& l10n,
                                                        const std::string& current) {
    SheetOptions options;
    options.heightFraction = 0.8;
    return showBrametBottomSheet<std::string>(
        host,
        [&](SheetRef<std::string> sheet) -> Gtk::Widget& {
            auto* grid = Gtk::make_managed<Gtk::Grid>();
            grid->set_name("folder_icon_grid");
            grid->set_row_spacing(10);
            grid->set_column_spacing(10);
            grid->set_column_homogeneous(true);
            grid->set_margin_top(8);
            grid->set_margin_bottom(16);
            // Stays null when the current name is not in the table; then no cell is marked and the
            // focus is not moved.
            Gtk::Button* marked = nullptr;
            int index = 0;
            for (const auto& [name, glyph] : folderIconTable()) {
                auto* cell = Gtk::make_managed<Gtk::Button>();
                cell->set_name("folder_icon_" + std::string(name));
                cell->get_style_context()->add_class("folder-icon-cell");
                cell->set_tooltip_text(std::string(name));
                cell->add(*Gtk::make_managed<AppIcon>(glyph, 28));
                cell->set_size_request(-1, 60);
                if (name == current) {
                    cell->get_style_context()->add_class("selected");
                    marked = cell;
                }
                // The handler runs long after this builder has returned, so it holds its own
                // copies of the sheet reference and the name.
                cell->signal_clicked().connect([sheet, name = std::string(name)] { sheet->close(name); });
                // Fills the rows from left to right: index 7 lands in column 2 of row 1, both
                // counted from 0.
                grid->attach(*cell, index % kColumns, index / kColumns);
                ++index;
            }
            // The keyboard starts on the current icon.
            if (marked) marked->signal_map().connect([marked] { marked->grab_focus(); });
            grid->signal_realize().connect([grid] { installSetlistCss(*grid); });
            auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
                l10n, BrametBottomSheetFrame::Parts{
                          .title = pick(l10n, {"Select icon", "Seleccionar icono", "Seleziona icona"}), .body = grid});
            frame->set_name("folder_icon_sheet");
            return *frame;
        },
        options);
}

// The host and the localizations are kept as references, so both must outlive the button. The icon
// name is stored as given, even if the table does not have it.
FolderIconSelectorButton::FolderIconSelectorButton(SheetHost& host, const AppLocalizations& l10n,
                                                   std::string iconName,
                                                   std::function<void(const std::string&)> onChanged)
    : _host(host), _l10n(l10n), _iconName(std::move(iconName)), _onChanged(std::move(onChanged)) {
    set_name("folder_icon_selector");
    get_style_context()->add_class("folder-icon-selector");
    set_size_request(48, 48);
    set_valign(Gtk::ALIGN_CENTER);
    set_tooltip_text(pick(l10n, {"Select icon", "Seleccionar icono", "Seleziona icona"}));
    _icon = Gtk::make_managed<AppIcon>(getFolderIcon(_iconName), 24);
    add(*_icon);
}

// Changes the name and the picture without calling _onChanged, so an owner can set the icon
// without getting its own change back.
void FolderIconSelectorButton::setIconName(const std::string& iconName) {
    _iconName = iconName;
    _icon->setIcon(getFolderIcon(iconName));
}

// The new name is set before _onChanged runs, so the callback already reads it from iconName().
// Picking the icon that is already current still calls _onChanged.
void FolderIconSelectorButton::on_clicked() {
    showFolderIconSheet(_host, _l10n, _iconName).then(*this, [this](const std::optional<std::string>& picked) {
        if (!picked) return;
        setIconName(*picked);
        if (_onChanged) _onChanged(*picked);
    });
}

}  // namespace bramet

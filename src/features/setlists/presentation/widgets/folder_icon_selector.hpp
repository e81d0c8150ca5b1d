#pragma once

// FolderIconSelectorButton: the 48 px square that shows a folder's symbol
// and opens the icon sheet: "Select icon" over a 5-column grid of the 60
// folder icons in table order, the current one marked. Arrow keys move
// between cells, Enter or a click picks one and closes the sheet; closing it
// otherwise changes nothing. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>

#include "core/providers/pending.hpp"

namespace bramet {

class AppIcon;
class AppLocalizations;
class SheetHost;

// The icon sheet alone: completes with the picked name, none when closed.
Pending<std::optional<std::string>> showFolderIconSheet(SheetHost& host, const AppLocalizations& l10n,
                                                        const std::string& current);

class FolderIconSelectorButton : public Gtk::Button {
public:
    FolderIconSelectorButton(SheetHost& host, const AppLocalizations& l10n, std::string iconName,
                             std::function<void(const std::string&)> onChanged);
    void setIconName(const std::string& iconName);
    const std::string& iconName() const { return _iconName; }

protected:
    void on_clicked() override;

private:
    SheetHost& _host;
    const AppLocalizations& _l10n;
    std::string _iconName;
    std::function<void(const std::string&)> _onChanged;
    AppIcon* _icon = nullptr;
};

}  // namespace bramet

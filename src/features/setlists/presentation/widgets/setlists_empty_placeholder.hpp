#pragma once

// SetlistsEmptyPlaceholder: what the setlists list shows when nothing is in
// it: an icon, a title, a line and, when there is an action, its button; the
// texts follow the filter that found nothing. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "features/setlists/domain/setlist_filter.hpp"

namespace bramet {

class AppLocalizations;

struct PlaceholderTexts {
    std::string icon;
    std::string title;
    std::string body;
    std::optional<std::string> button;
};

PlaceholderTexts setlistsPlaceholderTexts(const AppLocalizations& l10n, const SetlistFilter& filter,
                                          const std::optional<std::string>& collectionName);

class SetlistsEmptyPlaceholder : public Gtk::Box {
public:
    SetlistsEmptyPlaceholder(const AppLocalizations& l10n, const SetlistFilter& filter,
                             std::function<void()> onAction, std::optional<std::string> collectionName);
    const PlaceholderTexts& texts() const { return _texts; }

private:
    PlaceholderTexts _texts;
};

}  // namespace bramet

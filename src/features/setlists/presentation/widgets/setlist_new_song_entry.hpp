#pragma once

// The extra rows of a setlist's add-songs sheet: "New song" and "Break"
// above the library, and, when the search finds nothing, the card that
// offers to make the missing song. Each is a managed widget that calls its
// action on a tap. Main thread only.

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace bramet {

class AppLocalizations;

Gtk::Widget* setlistNewSongRow(const AppLocalizations& l10n, std::function<void()> onTap);
Gtk::Widget* setlistAddPauseRow(const AppLocalizations& l10n, std::function<void()> onTap);
// The headline names the trimmed query; none when it is blank.
Gtk::Widget* setlistMissingSong(const AppLocalizations& l10n, const std::string& query, std::function<void()> onTap);
// "“Yesterday” isn't in your library", with the quotes of the language.
std::string setlistMissingHeadline(const AppLocalizations& l10n, const std::string& trimmedQuery);

}  // namespace bramet

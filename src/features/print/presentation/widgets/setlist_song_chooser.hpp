#pragma once

// The sheet that picks the songs of a setlist booklet: one checkbox row per
// song ("3. Title" over the artist), "All" while any is left out, and the
// last checked row locked so the booklet never goes empty. Every toggle
// reports the new set of left-out songs at once; the screen re-renders while
// the sheet stays open. Main thread only.

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/providers/provider_scope.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class CheckButton;
}  // namespace Gtk

namespace bramet {

using ChooserSong = std::pair<std::string, std::optional<std::string>>;  // title, artist

class SetlistSongChooser : public Gtk::Box {
public:
    SetlistSongChooser(const AppLocalizations& l10n, std::vector<ChooserSong> songs, std::set<int> skipped,
                       std::function<void(std::set<int>)> onChange);

    const std::set<int>& skipped() const { return _skipped; }
    // The frame's "All" action (shown while a song is left out).
    Gtk::Button& allButton() { return *_all; }
    void _set(std::set<int> skipped);

    // Opens the chooser in the app's bottom sheet; completes when it closes.
    static Pending<std::optional<bool>> show(ProviderScope& scope, std::vector<ChooserSong> songs,
                                             std::set<int> skipped, std::function<void(std::set<int>)> onChange);

private:
    void refresh();

    std::set<int> _skipped;
    std::function<void(std::set<int>)> _onChange;
    std::vector<Gtk::CheckButton*> _rows;
    Gtk::Button* _all = nullptr;
    bool _refreshing = false;
};

}  // namespace bramet

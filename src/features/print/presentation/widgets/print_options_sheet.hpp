#pragma once

// The bottom sheet that edits the print options: columns, page target (or the
// text size when there is none) and four switches. Every control applies at
// once: the sheet keeps a working copy and hands each new value to the
// caller, which re-renders; closing the sheet keeps what was chosen. Main
// thread only.

#include <functional>
#include <optional>

#include <gtkmm/box.h>

#include "core/providers/pending.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/print/domain/models/print_options.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class Label;
class Switch;
class ToggleButton;
}  // namespace Gtk

namespace bramet {

// The sheet's controls, usable on their own (tests drive them directly).
class PrintOptionsPanel : public Gtk::Box {
public:
    PrintOptionsPanel(const AppLocalizations& l10n, PrintOptions options, std::function<void(PrintOptions)> onChange);
    const PrintOptions& options() const { return _options; }

private:
    void change(const PrintOptions& next);
    void refresh();

    const AppLocalizations& _l10n;
    PrintOptions _options;
    std::function<void(PrintOptions)> _onChange;
    bool _syncing = false;
    std::vector<std::pair<Gtk::ToggleButton*, PrintColumns>> _columns;
    std::vector<std::pair<Gtk::ToggleButton*, PrintFit>> _fits;
    Gtk::Label* _help = nullptr;
    Gtk::Box* _sizeRow = nullptr;
    Gtk::Label* _size = nullptr;
    Gtk::Button* _smaller = nullptr;
    Gtk::Button* _larger = nullptr;
    Gtk::Switch* _chords = nullptr;
    Gtk::Box* _diagramsRow = nullptr;
    Gtk::Switch* _diagrams = nullptr;
    Gtk::Switch* _pageNumbers = nullptr;
    Gtk::Switch* _headers = nullptr;
};

class PrintOptionsSheet {
public:
    // Completes when the sheet is closed.
    static Pending<std::optional<bool>> show(ProviderScope& scope, const PrintOptions& options,
                                             std::function<void(PrintOptions)> onChange);
};

// "Picks the largest text that fits on one page" / "... on 2 pages".
std::string fitHelpText(const AppLocalizations& l10n, int pages);

}  // namespace bramet

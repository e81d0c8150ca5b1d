#pragma once

// MoveToCollectionSheet: the other collections as rows (mosaic, name, song
// count) and a last row that creates a collection on the spot; answers the
// chosen collection's uuid, or none when dismissed. The caller moves.
// Main thread only.
//
//   MoveToCollectionSheet::show(scope, {.count = 3, .currentUuid = uuid})
//       .then(*this, [](const std::optional<std::string>& target) { ... });

#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"

namespace Gtk {
class Button;
}

namespace bramet {

class AppLocalizations;

class MoveToCollectionSheet : public Gtk::Box {
public:
    struct Options {
        std::int64_t count = 1;    // songs the move concerns (0: a choice, as for imports)
        std::string currentUuid;   // where the items are now: not offered
        bool showFrom = true;      // the "Now in" line
        std::optional<std::string> title;  // none: "Move N songs to…"
    };

    static Pending<std::optional<std::string>> show(ProviderScope& scope, Options options);

    MoveToCollectionSheet(ProviderScope& scope, SheetRef<std::string> sheet, Options options);
    ~MoveToCollectionSheet() override;

    // For tests: what shows now.
    std::string title() const { return _title; }
    std::optional<std::string> fromLine() const { return _from; }
    std::vector<std::string> targetUuids() const { return _targets; }
    Gtk::Button* rowFor(const std::string& uuid) const;
    Gtk::Button* newRow() const { return _newRow; }

private:
    void rebuild();
    void createAndChoose();

    ProviderScope& _scope;
    SheetRef<std::string> _sheet;
    Options _options;
    // Held: a language switch while this is open must not free its texts.
    std::shared_ptr<const AppLocalizations> _l10nHold;
    const AppLocalizations& _l10n;
    Gtk::Box* _rows = nullptr;
    Gtk::Button* _newRow = nullptr;
    std::string _title;
    std::optional<std::string> _from;
    std::vector<std::string> _targets;
    sigc::connection _collections;
};

}  // namespace bramet

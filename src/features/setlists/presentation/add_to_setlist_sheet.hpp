#pragma once

// AddToSetlistBottomSheet: the least form of the add-to-setlist sheet until
// the setlist screens exist: the live setlists as rows (a tap appends the
// given versions to that setlist, in order) and a name field that creates a
// setlist and appends them there. Answers true once the songs were added,
// none when dismissed. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class LabeledTextField;
class SetlistRepository;

class AddToSetlistBottomSheet : public Gtk::Box {
public:
    static Pending<std::optional<bool>> show(ProviderScope& scope, std::vector<std::string> versionUuids);

    AddToSetlistBottomSheet(ProviderScope& scope, SheetRef<bool> sheet, std::vector<std::string> versionUuids);
    ~AddToSetlistBottomSheet() override;

    Gtk::Button* rowFor(const std::string& setlistUuid) const;
    void addTo(const std::string& setlistUuid);
    void createAndAdd();

private:
    void showSetlists(const std::vector<Setlist>& setlists);
    void failed(const std::string& why);

    SheetRef<bool> _sheet;
    std::vector<std::string> _versions;
    // Held: a language switch while this is open must not free its texts.
    std::shared_ptr<const AppLocalizations> _l10nHold;
    const AppLocalizations& _l10n;
    ProviderScope& _scope;
    SetlistRepository& _repository;
    Gtk::Box* _rows = nullptr;
    LabeledTextField* _name = nullptr;
    Gtk::Label* _error = nullptr;
    bool _busy = false;
    StreamSubscription _watch;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

#pragma once

// CollectionEditSheet: creates a collection or edits one (its name, whether
// its songs are numbered) and, for any collection but the default, deletes
// it at once: the opener then shows the deletion with an Undo through
// showDeleted. A failed write shows an error line and leaves the sheet open
// with everything typed. Main thread only.
//
//   CollectionEditSheet::show(scope, std::nullopt).then(*this, [](const auto& result) {
//       if (result && std::holds_alternative<CollectionCreated>(*result)) ...;
//   });

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <gtkmm/box.h>

#include "l10n/app_messages.hpp"

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/collections/domain/collection.hpp"

namespace Gtk {
class Button;
class Label;
class Switch;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class CollectionRepository;
class LabeledTextField;
class SnackBarController;
class SnackBarHost;
class TimerSource;

struct CollectionCreated {
    Collection collection;
};
struct CollectionDeleted {
    PendingCollectionDeletion pending;
    std::string message;
};
// Saving an edit, cancelling and dismissing give no result.
using CollectionEditResult = std::variant<CollectionCreated, CollectionDeleted>;

class CollectionEditSheet : public Gtk::Box {
public:
    static Pending<std::optional<CollectionEditResult>> show(ProviderScope& scope,
                                                             std::optional<Collection> collection);
    // The deletion message for 6 s with an Undo that restores the collection.
    // A failed Undo says so, with a Retry.
    static std::shared_ptr<SnackBarController> showDeleted(SnackBarHost& snackBars, TimerSource& timers,
                                                           AppMessages& messages, CollectionRepository& repository,
                                                           const CollectionDeleted& deleted);

    CollectionEditSheet(ProviderScope& scope, SheetRef<CollectionEditResult> sheet,
                        std::optional<Collection> collection);
    ~CollectionEditSheet() override;

    // For tests and keyboard handling.
    LabeledTextField& nameField() { return *_name; }
    Gtk::Switch& numberedSwitch() { return *_numbered; }
    Gtk::Button& confirmButton() { return *_confirm; }
    Gtk::Button* deleteButton() { return _delete; }
    bool busy() const { return _busy; }
    bool valid() const;
    std::string errorText() const;

    void save();
    void remove();

private:
    void refresh();
    void fail(const std::string& message);

    ProviderScope& _scope;
    SheetRef<CollectionEditResult> _sheet;
    std::optional<Collection> _collection;
    // Held: a language switch while this is open must not free its texts.
    std::shared_ptr<const AppLocalizations> _l10nHold;
    const AppLocalizations& _l10n;
    LabeledTextField* _name = nullptr;
    Gtk::Switch* _numbered = nullptr;
    Gtk::Button* _confirm = nullptr;
    Gtk::Button* _cancel = nullptr;
    Gtk::Button* _delete = nullptr;
    Gtk::Label* _error = nullptr;
    bool _busy = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

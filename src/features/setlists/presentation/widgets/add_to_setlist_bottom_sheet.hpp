#pragma once

// AddToSetlistBottomSheet: "Add to Setlist": puts library songs into a
// setlist. Lists every setlist (archived ones and other collections' too,
// most recently changed first) under a "Create new setlist" row; a tap
// appends the versions at the end of that setlist, in the given order, and
// the sheet closes only once they are stored ("Added to <name>"). A failed
// write leaves it open with an "Error: " message. Create new opens the
// create-setlist sheet (without the generator) and adds there; cancelling
// it leaves this sheet as it was. Answers true once added, none when
// dismissed. Main thread only.
//
//   AddToSetlistBottomSheet::show(scope, {versionUuid}).then(*this, [](auto added) { ... });

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Label;
class ScrolledWindow;
class Stack;
}  // namespace Gtk

namespace bramet {

class SetlistListItem;

class AddToSetlistBottomSheet : public Gtk::Box {
public:
    static Pending<std::optional<bool>> show(ProviderScope& scope, std::vector<std::string> versionUuids);

    AddToSetlistBottomSheet(ProviderScope& scope, SheetRef<bool> sheet, std::vector<std::string> versionUuids);
    ~AddToSetlistBottomSheet() override;

    // "loading", "error", "empty" or "list".
    std::string bodyState() const;
    // The setlists' rows built so far, in order (a long list is built in
    // idle turns after the first screenful).
    std::vector<SetlistListItem*> rows() const;
    SetlistListItem* rowFor(const std::string& setlistUuid) const;
    bool busy() const { return _busy; }

    void addTo(const Setlist& setlist);
    void createAndAdd();

private:
    void follow();
    void showSetlists(const std::vector<Setlist>& setlists);
    void buildRows(std::size_t count);
    void added(const Setlist& setlist);
    void failed(const std::exception_ptr& why);

    ProviderScope& _scope;
    SheetRef<bool> _sheet;
    std::vector<std::string> _versions;
    bool _busy = false;
    Gtk::Stack* _body = nullptr;
    Gtk::ScrolledWindow* _scroller = nullptr;
    Gtk::Box* _list = nullptr;
    Gtk::Label* _error = nullptr;
    // Setlists whose rows are still to be built, from _nextRow on.
    std::vector<Setlist> _waiting;
    std::size_t _nextRow = 0;
    sigc::connection _more;
    Subscriptions _subscriptions;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

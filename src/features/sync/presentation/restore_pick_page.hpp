#pragma once

// The picker of a partial restore. RestorePickPage asks the controller for
// the version's songs right after it is made and shows a spinner, "Can't
// read this version." or the list. RestorePickView is the list: a short
// explanation, the only-different switch ("pick-only-different", on at
// first), the songs as ticked rows painted on a virtual list (so 10,000
// cost what the visible rows cost), and the floating take button
// ("pick-take") whose count follows the switch. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>

#include "core/presentation/widgets/virtual_list.hpp"
#include "features/sync/presentation/restore_pick_model.hpp"

namespace Gtk {
class Button;
class Label;
class Stack;
class Switch;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class SyncController;
class SyncVersion;

class RestorePickView : public Gtk::Box {
public:
    static constexpr double kRowExtent = 64;

    RestorePickView(const AppLocalizations& l10n, RestorePickModel::Choices choices,
                    std::function<void(std::set<std::string>)> onDone);

    RestorePickModel& model() { return _model; }
    VirtualList& list() { return *_list; }
    Gtk::Switch& onlyDifferent() { return *_switch; }
    Gtk::Button& takeButton() { return *_take; }
    // Flips the row of `uuid` as a click on it would.
    void toggleRow(std::size_t row);

private:
    void refresh();
    void paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t row, const VirtualList::RowState& state);

    std::string _language;
    RestorePickModel _model;
    std::function<void(std::set<std::string>)> _onDone;
    VirtualList* _list = nullptr;
    Gtk::Switch* _switch = nullptr;
    Gtk::Button* _take = nullptr;
    Gtk::Label* _empty = nullptr;
};

class RestorePickPage : public Gtk::Box {
public:
    RestorePickPage(const AppLocalizations& l10n, SyncController& controller, const SyncVersion& version,
                    std::function<void(std::set<std::string>)> onDone, std::function<void()> onBack);
    ~RestorePickPage() override;

    RestorePickView* view() { return _view; }
    bool failed() const { return _failed; }

private:
    const AppLocalizations& _l10n;
    std::function<void(std::set<std::string>)> _onDone;
    Gtk::Stack* _stack = nullptr;
    RestorePickView* _view = nullptr;
    bool _failed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

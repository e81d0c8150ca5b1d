#pragma once

// EditSetlistSheet: name, description, date, venue, folders and collection
// of a setlist; nothing is stored before Save. Main thread only.

#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace bramet {

class LabeledTextField;
class SetlistOptionalFields;
class SetlistTagsEditor;

class EditSetlistSheet : public Gtk::Box {
public:
    static Pending<std::optional<bool>> show(ProviderScope& scope, Setlist setlist);

    EditSetlistSheet(ProviderScope& scope, Setlist setlist, SheetRef<bool> sheet);
    ~EditSetlistSheet() override;

    // The record Save stores.
    Setlist edited() const;
    void save();
    void pickDate();

private:
    void follow();

    ProviderScope& _scope;
    Setlist _setlist;
    SheetRef<bool> _sheet;
    std::optional<DateTime> _date;
    std::vector<std::string> _tags;
    std::optional<std::string> _collection;
    LabeledTextField* _name = nullptr;
    SetlistOptionalFields* _optional = nullptr;
    SetlistTagsEditor* _tagsEditor = nullptr;
    Gtk::Button* _save = nullptr;
    bool _busy = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

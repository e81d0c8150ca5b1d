#pragma once

// CollectionPill: the list header's button that names the current
// collection in capitals (the default name while the lists load) and opens
// the collections sheet. Follows the collection holders. Main thread only.

#include <string>

#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"

namespace Gtk {
class Label;
}

namespace bramet {

class CollectionPill : public Gtk::Button {
public:
    explicit CollectionPill(ProviderScope& scope);
    ~CollectionPill() override;

    std::string nameText() const;

protected:
    void on_clicked() override;

private:
    void refresh();

    ProviderScope& _scope;
    Gtk::Label* _name = nullptr;
    sigc::connection _collections;
    sigc::connection _current;
    sigc::connection _locale;
};

}  // namespace bramet

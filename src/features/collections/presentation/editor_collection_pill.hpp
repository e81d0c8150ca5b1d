#pragma once

// EditorCollectionPill: the compact pill that names a collection (a small
// mosaic, the name, a chevron) and opens a choice of another; without a tap
// action it does not react. ImportCollectionPill: that pill for the current
// collection, labelled for imports; it chooses the current collection of the
// whole app (imported songs go into the current collection), shows nothing
// while there is only one collection, and is inert while disabled.
// Main thread only.
//
//   auto* pill = Gtk::make_managed<EditorCollectionPill>(scope, summary, [this] { chooseCollection(); });
//   auto* importPill = Gtk::make_managed<ImportCollectionPill>(scope, /*enabled=*/true);
//   importPill->setEnabled(false);  // once the import runs

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/providers/provider_scope.hpp"
#include "features/collections/domain/collection.hpp"

namespace Gtk {
class Label;
}

namespace bramet {

class CollectionMosaic;

class EditorCollectionPill : public Gtk::Button {
public:
    // `label` none: "Move to another collection".
    EditorCollectionPill(ProviderScope& scope, CollectionSummary summary, std::function<void()> onTap,
                         std::optional<std::string> label = std::nullopt);

    void setSummary(CollectionSummary summary);
    void setOnTap(std::function<void()> onTap);
    std::string nameText() const;
    std::string accessibleLabel() const;

protected:
    void on_clicked() override;

private:
    void refresh();

    ProviderScope& _scope;
    CollectionSummary _summary;
    std::function<void()> _onTap;
    std::optional<std::string> _label;
    CollectionMosaic* _mosaic = nullptr;
    Gtk::Label* _name = nullptr;
};

class ImportCollectionPill : public Gtk::Box {
public:
    ImportCollectionPill(ProviderScope& scope, bool enabled);
    ~ImportCollectionPill() override;

    void setEnabled(bool enabled);
    // The pill while one shows (two collections or more), else none.
    EditorCollectionPill* pill() const { return _pill; }

private:
    void rebuild();
    void choose();

    ProviderScope& _scope;
    bool _enabled;
    EditorCollectionPill* _pill = nullptr;
    sigc::connection _collections;
    sigc::connection _current;
};

}  // namespace bramet

#pragma once

// CollectionsSheet: every collection as a card in a grid (tiles at most
// 200 px wide, 12 px apart, width to height 0.78), the current one filled
// and bordered. A tap makes that collection current and closes the sheet; a
// long press (or right click, or the Menu key) edits it, and a deletion from
// there closes the sheet and offers Undo; "New" creates a collection and
// switches to it. It follows the collection holders, so a change made
// anywhere shows at once. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/collections/domain/collection.hpp"

namespace Gtk {
class Grid;
class Label;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class LongPressButton;

// The card's width and height for a grid `width` wide.
struct CollectionGridMetrics {
    int columns = 1;
    double tileWidth = 0;
    double tileHeight = 0;
};
CollectionGridMetrics collectionGridMetrics(double width);

class CollectionsSheet : public Gtk::Box {
public:
    static Pending<std::optional<bool>> show(ProviderScope& scope);

    CollectionsSheet(ProviderScope& scope, SheetRef<bool> sheet);
    ~CollectionsSheet() override;

    // For tests: the cards as shown, in order.
    std::vector<LongPressButton*> cards() const { return _cards; }
    LongPressButton* cardFor(const std::string& uuid) const;
    Gtk::Button& newButton() { return *_new; }

    void open(const std::string& uuid);
    void edit(const Collection& collection);
    void create();

private:
    void rebuild();
    void relayout();

    ProviderScope& _scope;
    SheetRef<bool> _sheet;
    // Held: a language switch while this is open must not free its texts.
    std::shared_ptr<const AppLocalizations> _l10nHold;
    const AppLocalizations& _l10n;
    Gtk::Button* _new = nullptr;
    Gtk::Grid* _grid = nullptr;
    std::vector<LongPressButton*> _cards;
    int _columns = 0;
    int _width = 0;
    sigc::connection _collections;
    sigc::connection _current;
};

}  // namespace bramet

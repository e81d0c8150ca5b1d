/*
 * Shows the current collection's name on a button and opens the collections sheet on a click. The
 * collection list, the current uuid and the app's messages each trigger the same refresh, which
 * reads all three again from the scope, so it does not matter which changes first. The scope is
 * kept by reference and must outlive the pill.
 */
#include "features/collections/presentation/collection_pill.hpp"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_css.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "features/collections/presentation/collections_sheet.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

CollectionPill::CollectionPill(ProviderScope& scope) : _scope(scope) {
    set_name("collection_pill");
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("bramet-collection-pill");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    _name = Gtk::make_managed<Gtk::Label>();
    _name->set_ellipsize(Pango::ELLIPSIZE_END);
    _name->set_max_width_chars(24);
    row->pack_start(*_name, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<AppIcon>("expand_more", 20), Gtk::PACK_SHRINK);
    add(*row);
    signal_realize().connect([this] { installCollectionCss(*this); });
    _collections = scope.get(collectionsProvider).state().signalChanged().connect([this](const auto&) { refresh(); });
    _current = scope.get(currentCollectionUuidProvider).state().signalChanged().connect([this](const auto&) {
        refresh();
    });
    // The default collection's name is said in the app's language.
    _locale = scope.get(appMessagesProvider).signalChanged().connect([this](const auto&) { refresh(); });
    // The signals report later changes only, so the first text is set here, after _name has been
    // created.
    refresh();
    show_all();
}

// The three slots capture a bare this and are not tracked, so they must be disconnected here;
// otherwise a later change would call refresh on a destroyed pill.
CollectionPill::~CollectionPill() {
    _collections.disconnect();
    _current.disconnect();
    _locale.disconnect();
}

std::string CollectionPill::nameText() const { return _name->get_text(); }

void CollectionPill::refresh() {
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    const auto& list = _scope.get(collectionsProvider).value();
    const auto& current = _scope.get(currentCollectionUuidProvider).value();
    // While either is loading or failed, nothing is found: the default name.
    std::string name = defaultCollectionName(l.localeName());
    // A current uuid that matches no collection in the list also leaves the default name in place,
    // for instance when the two holders update one after the other.
    if (list.hasData() && list.value() && current.hasData() && current.value()) {
        for (const auto& summary : *list.value()) {
            if (summary.collection.uuid() == *current.value()) {
                name = collectionDisplayName(l.localeName(), summary.collection);
            }
        }
    }
    // Only the label is in capitals; the accessible name below keeps the collection's own
    // spelling. nameText therefore returns the capitals.
    _name->set_text(text::toUpper(name));
    get_accessible()->set_name(pick(l, collection_texts::kSwitch) + ": " + name);
    set_tooltip_text(pick(l, collection_texts::kSwitch));
}

void CollectionPill::on_clicked() { CollectionsSheet::show(_scope); }

}  // namespace bramet

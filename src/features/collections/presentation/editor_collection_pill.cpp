/*
 * Draws the pill that names a collection and the import pill built on it, which lets the user
 * change the app's current collection. EditorCollectionPill keeps its inputs as members, and each
 * setter stores its value and calls refresh(), which brings the text, mosaic, screen-reader name
 * and sensitivity in line. ImportCollectionPill listens to the list and the current uuid, and its
 * rebuild() creates, updates or destroys the inner pill. A tap runs choose(), whose answer goes to
 * the repository; the pill shows another collection only once the holders signal.
 */
#include "features/collections/presentation/editor_collection_pill.hpp"

#include <gtkmm/label.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_css.hpp"
#include "features/collections/presentation/collection_mosaic.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "features/collections/presentation/move_to_collection_sheet.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

EditorCollectionPill::EditorCollectionPill(ProviderScope& scope, CollectionSummary summary,
                                           std::function<void()> onTap, std::optional<std::string> label)
    : _scope(scope), _summary(std::move(summary)), _onTap(std::move(onTap)), _label(std::move(label)) {
    set_name("editor_collection_pill");
    set_halign(Gtk::ALIGN_START);
    get_style_context()->add_class("bramet-editor-collection-pill");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // Starts without covers or a name; refresh() supplies them, so it must run after both _mosaic
    // and _name exist.
    _mosaic = buildCollectionMosaic(scope, {.size = 24, .radius = 12});
    _name = Gtk::make_managed<Gtk::Label>();
    _name->set_ellipsize(Pango::ELLIPSIZE_END);
    _name->set_xalign(0);
    row->pack_start(*_mosaic, Gtk::PACK_SHRINK);
    row->pack_start(*_name, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<AppIcon>("expand_more", 20), Gtk::PACK_SHRINK);
    add(*row);
    signal_realize().connect([this] { installCollectionCss(*this); });
    refresh();
    show_all();
}

void EditorCollectionPill::setSummary(CollectionSummary summary) {
    _summary = std::move(summary);
    refresh();
}

void EditorCollectionPill::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
    refresh();
}

std::string EditorCollectionPill::nameText() const { return _name->get_text(); }

// Reads the name back from the label, so refresh() has to set the text first. With the import
// label it gives, for example, “Import into the collection: Choir”.
std::string EditorCollectionPill::accessibleLabel() const {
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    return _label.value_or(pick(l, collection_texts::kMoveElsewhere)) + ": " + nameText();
}

void EditorCollectionPill::refresh() {
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    const std::string name = collectionDisplayName(l.localeName(), _summary.collection);
    _name->set_text(name);
    _mosaic->setInputs({.covers = _summary.covers, .name = name, .size = 24, .radius = 12});
    get_accessible()->set_name(accessibleLabel());
    // Without an action the pill does not react (an import that runs).
    set_sensitive(static_cast<bool>(_onTap));
}

void EditorCollectionPill::on_clicked() {
    if (_onTap) _onTap();
}

ImportCollectionPill::ImportCollectionPill(ProviderScope& scope, bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), _scope(scope), _enabled(enabled) {
    set_name("import_collection_pill");
    set_halign(Gtk::ALIGN_START);
    _collections = scope.get(collectionsProvider).state().signalChanged().connect([this](const auto&) { rebuild(); });
    _current = scope.get(currentCollectionUuidProvider).state().signalChanged().connect([this](const auto&) {
        rebuild();
    });
    rebuild();
}

// The handlers capture this, so they must not outlive the widget.
ImportCollectionPill::~ImportCollectionPill() {
    _collections.disconnect();
    _current.disconnect();
}

void ImportCollectionPill::setEnabled(bool enabled) {
    _enabled = enabled;
    rebuild();
}

// The list and the current uuid come from separate holders, so one can change before the other.
// While the current uuid has no match in the list, entry stays empty and the pill is hidden until
// a later signal brings both together.
void ImportCollectionPill::rebuild() {
    const auto& list = _scope.get(collectionsProvider).value();
    const auto& current = _scope.get(currentCollectionUuidProvider).value();
    std::optional<CollectionSummary> entry;
    std::size_t count = 0;
    if (list.hasData() && list.value() && current.hasData() && current.value()) {
        count = list.value()->size();
        for (const auto& summary : *list.value()) {
            if (summary.collection.uuid() == *current.value()) entry = summary;
        }
    }
    std::function<void()> onTap;
    // While disabled the action stays empty, which EditorCollectionPill shows as insensitive.
    if (_enabled) onTap = [this] { choose(); };
    // Fewer than two collections: nothing to choose, so nothing shows.
    if (count < 2 || !entry) {
        if (_pill) gtk_widget_destroy(GTK_WIDGET(_pill->gobj()));
        // Reset, because pill() returns this pointer and the next rebuild() decides by it whether
        // to create a pill.
        _pill = nullptr;
        return;
    }
    // An existing pill is updated in place, so a pointer taken from pill() stays valid when the
    // current collection changes.
    if (_pill) {
        _pill->setSummary(*entry);
        _pill->setOnTap(std::move(onTap));
        return;
    }
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    _pill = Gtk::make_managed<EditorCollectionPill>(_scope, *entry, std::move(onTap), pick(l, collection_texts::kImportInto));
    _pill->set_name("import_collection_pill_button");
    pack_start(*_pill, Gtk::PACK_SHRINK);
    _pill->show_all();
}

void ImportCollectionPill::choose() {
    const auto& current = _scope.get(currentCollectionUuidProvider).value();
    // The uuid can have gone since the pill was drawn, and the options below dereference it.
    if (!current.value()) return;
    const AppLocalizations& l = _scope.get(appMessagesProvider).current();
    // Imported songs go into the current collection: choosing where they go
    // is choosing the current collection, and the home list follows.
    MoveToCollectionSheet::show(_scope, {.count = 0,
                                         .currentUuid = *current.value(),
                                         .showFrom = false,
                                         .title = pick(l, collection_texts::kImportIntoTitle)})
        .then(*this, [this](const std::optional<std::string>& target) {
            // No answer means that the sheet closed without a choice, so the current collection
            // stays.
            if (!target) return;
            // The lambda takes the scope and a copy of the uuid, not this, since the import pill
            // may be gone when a retry runs.
            ProviderScope& scope = _scope;
            runWithRetry({scope.get(snackBarHostProvider), scope.get(timerSourceProvider),
                          scope.get(appMessagesProvider), collection_texts::kSwitchFailed, "Collections"},
                         [&scope, uuid = *target](auto done) {
                             scope.get(collectionRepositoryProvider).setCurrentCollection(uuid, std::move(done));
                         });
        });
}

}  // namespace bramet

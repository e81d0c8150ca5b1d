/*
 * Asks for one collection in a bottom sheet and answers with its uuid; moving songs or switching
 * is left to the caller. The rows come from the collections holder and are rebuilt on each of its
 * signals, in this order: an optional line naming the present collection, a row for each other
 * collection, and a last row that creates one. A collection row's click closes the sheet with that
 * row's uuid, while the last row opens the edit sheet first and answers with what it created.
 */
#include "features/collections/presentation/move_to_collection_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_css.hpp"
#include "features/collections/presentation/collection_edit_sheet.hpp"
#include "features/collections/presentation/collection_mosaic.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

// A row: the 48-pixel picture, then the name in bold over a second line.
Gtk::Button* collectionRow(Gtk::Widget& picture, const std::string& name, const std::string& detail) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("bramet-collection-row");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->pack_start(picture, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(name);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("name");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    // The New collection row passes no detail, so it gets neither a blank second line nor a
    // trailing comma in its accessible name.
    if (!detail.empty()) {
        auto* sub = Gtk::make_managed<Gtk::Label>(detail);
        sub->set_xalign(0);
        sub->get_style_context()->add_class("count");
        texts->pack_start(*sub, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    button->get_accessible()->set_name(detail.empty() ? name : name + ", " + detail);
    return button;
}

}  // namespace

// The builder refers to the local options and moves them into the sheet, so it has to run no more
// than once, and before show() returns.
Pending<std::optional<std::string>> MoveToCollectionSheet::show(ProviderScope& scope, Options options) {
    return showBrametBottomSheet<std::string>(
        scope.get(sheetHostProvider), [&scope, &options](SheetRef<std::string> sheet) -> Gtk::Widget& {
            return *Gtk::make_managed<MoveToCollectionSheet>(scope, sheet, std::move(options));
        });
}

MoveToCollectionSheet::MoveToCollectionSheet(ProviderScope& scope, SheetRef<std::string> sheet, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _sheet(std::move(sheet)),
      _options(std::move(options)),
      _l10nHold(scope.get(appMessagesProvider).get()),
      _l10n(*_l10nHold) {
    set_name("move_to_collection_sheet");
    // A given title wins. value_or() builds the moveTitle() text either way, but the count shows
    // only when no title is set, so the import choice can pass 0.
    _title = _options.title.value_or(collection_texts::moveTitle(_l10n, _options.count));
    _rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   _l10n, BrametBottomSheetFrame::Parts{.title = _title, .body = _rows}),
               Gtk::PACK_EXPAND_WIDGET);
    signal_realize().connect([this] { installCollectionCss(*this); });
    _collections = scope.get(collectionsProvider).state().signalChanged().connect([this](const auto&) { rebuild(); });
    rebuild();
    show_all();
}

// The handler captures this, so it must not outlive the widget.
MoveToCollectionSheet::~MoveToCollectionSheet() { _collections.disconnect(); }

// Searches by the widget names that rebuild() sets. The current collection has no row, so its uuid
// gives null.
Gtk::Button* MoveToCollectionSheet::rowFor(const std::string& uuid) const {
    for (auto* child : _rows->get_children()) {
        if (child->get_name() == "move_to_" + uuid) return dynamic_cast<Gtk::Button*>(child);
    }
    return nullptr;
}

void MoveToCollectionSheet::rebuild() {
    // Destroyed, not only removed: gtkmm keeps removed managed widgets alive.
    for (auto* child : _rows->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    // This and _from mirror the rows just destroyed, so both are cleared before the new list is
    // read; a holder without data then leaves only the New collection row.
    _targets.clear();
    _from.reset();
    const auto& value = _scope.get(collectionsProvider).value();
    std::vector<CollectionSummary> list;
    if (value.hasData() && value.value()) list = *value.value();
    const std::string& locale = _l10n.localeName();

    for (const CollectionSummary& entry : list) {
        // The line needs both a match and showFrom; the import choice turns showFrom off and gets
        // no such line.
        if (entry.collection.uuid() == _options.currentUuid && _options.showFrom) {
            _from = collection_texts::nowIn(_l10n, collectionDisplayName(locale, entry.collection));
        }
    }
    if (_from) {
        auto* from = Gtk::make_managed<Gtk::Label>(*_from);
        from->set_name("move_from");
        from->set_xalign(0);
        from->set_line_wrap(true);
        from->get_style_context()->add_class("bramet-sheet-subtitle");
        from->set_margin_bottom(8);
        _rows->pack_start(*from, Gtk::PACK_SHRINK);
    }
    for (const CollectionSummary& entry : list) {
        // Left out even when showFrom is off, since choosing the present collection would change
        // nothing.
        if (entry.collection.uuid() == _options.currentUuid) continue;
        const std::string name = collectionDisplayName(locale, entry.collection);
        auto* mosaic = buildCollectionMosaic(_scope, {.covers = entry.covers, .name = name, .size = 48, .radius = 12});
        auto* row = collectionRow(*mosaic, name, collection_texts::songCount(_l10n, entry.songCount));
        const std::string uuid = entry.collection.uuid();
        row->set_name("move_to_" + uuid);
        // The uuid is captured by value because entry belongs to the local list, which ends with
        // this call.
        row->signal_clicked().connect([this, uuid] { _sheet->close(uuid); });
        _rows->pack_start(*row, Gtk::PACK_SHRINK);
        _targets.push_back(uuid);
    }
    auto* plus = Gtk::make_managed<AppIcon>("add", 28);
    plus->set_size_request(48, 48);
    plus->get_style_context()->add_class("bramet-collection-new-tile");
    _newRow = collectionRow(*plus, pick(_l10n, collection_texts::kNewTitle), "");
    _newRow->set_name("move_to_new");
    _newRow->get_style_context()->add_class("new");
    _newRow->signal_clicked().connect([this] { createAndChoose(); });
    _rows->pack_start(*_newRow, Gtk::PACK_SHRINK);
    _rows->show_all();
}

void MoveToCollectionSheet::createAndChoose() {
    // The new collection is the answer at once: the caller moves into it.
    CollectionEditSheet::show(_scope, std::nullopt).then(*this, [sheet = _sheet](const auto& result) {
        // Without a created collection this sheet stays open, so the user can still pick a row.
        if (!result) return;
        if (const auto* created = std::get_if<CollectionCreated>(&*result)) sheet->close(created->collection.uuid());
    });
}

}  // namespace bramet

/*
 * Shows the collections as a grid of cards in a bottom sheet and turns a tap, a long press or the
 * New button into a switch, an edit or a creation. The grid is thrown away and built again from
 * the two collection holders whenever either signals a change, and also after the body's width
 * changes. Tapping a card and finishing a new collection both end in open(), which closes the
 * sheet first and then asks the repository to switch. Callbacks meant to run after the sheet has
 * closed hold the scope or the sheet reference, not the widget.
 */
#include "features/collections/presentation/collections_sheet.hpp"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/retry_snack_bar.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/app_icon.hpp"
#include "features/collections/domain/collection_display_name.hpp"
#include "features/collections/presentation/collection_css.hpp"
#include "features/collections/presentation/collection_edit_sheet.hpp"
#include "features/collections/presentation/collection_mosaic.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/collections/presentation/collection_texts.hpp"
#include "features/collections/presentation/long_press_button.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

namespace {

constexpr double kMaxTile = 200;
constexpr double kSheetGap = 12;
constexpr double kRatio = 0.78;
// The sheet's width and its frame's side margins.
constexpr int kSheetWidth = 640;
constexpr int kFrameSides = 2 * 24;

}  // namespace

// Takes the fewest columns that keep a tile within kMaxTile, then shares out what the gaps leave.
// Each column costs a tile plus a gap, and the last has no gap after it, hence the extra kSheetGap
// on the width. For 592: 604 / 212 = 2.85, so 3 columns; (592 - 24) / 3 gives 189 wide, and 189 /
// 0.78 gives 242 high.
CollectionGridMetrics collectionGridMetrics(double width) {
    CollectionGridMetrics m;
    width = std::max(width, 1.0);
    m.columns = std::max(1, static_cast<int>(std::ceil((width + kSheetGap) / (kMaxTile + kSheetGap))));
    m.tileWidth = std::floor((width - kSheetGap * (m.columns - 1)) / m.columns);
    m.tileHeight = std::floor(m.tileWidth / kRatio);
    return m;
}

Pending<std::optional<bool>> CollectionsSheet::show(ProviderScope& scope) {
    return showBrametBottomSheet<bool>(
        scope.get(sheetHostProvider),
        [&scope](SheetRef<bool> sheet) -> Gtk::Widget& { return *Gtk::make_managed<CollectionsSheet>(scope, sheet); },
        {.maxHeightFraction = 0.85});
}

CollectionsSheet::CollectionsSheet(ProviderScope& scope, SheetRef<bool> sheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _sheet(std::move(sheet)),
      _l10nHold(scope.get(appMessagesProvider).get()),
      _l10n(*_l10nHold) {
    set_name("collections_sheet");
    _new = Gtk::make_managed<Gtk::Button>();
    _new->set_name("collections_new");
    auto* newRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    newRow->pack_start(*Gtk::make_managed<AppIcon>("add", 20), Gtk::PACK_SHRINK);
    newRow->pack_start(*Gtk::make_managed<Gtk::Label>(pick(_l10n, collection_texts::kNew)), Gtk::PACK_SHRINK);
    _new->add(*newRow);
    _new->get_style_context()->add_class("bramet-text-button");
    _new->set_valign(Gtk::ALIGN_CENTER);
    _new->signal_clicked().connect([this] { create(); });

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    _grid = Gtk::make_managed<Gtk::Grid>();
    _grid->set_name("collections_grid");
    _grid->set_row_spacing(static_cast<int>(kSheetGap));
    _grid->set_column_spacing(static_cast<int>(kSheetGap));
    _grid->set_halign(Gtk::ALIGN_START);
    body->pack_start(*_grid, Gtk::PACK_SHRINK);
    auto* hint = Gtk::make_managed<Gtk::Label>(pick(_l10n, collection_texts::kHint));
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    hint->set_line_wrap(true);
    hint->get_style_context()->add_class("dim-label");
    body->pack_start(*hint, Gtk::PACK_SHRINK);
    // The columns follow the width the sheet gives the grid.
    body->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // GTK allocates again when a rebuild changes the contents; without this check each pass
        // could queue another rebuild without end.
        if (allocation.get_width() == _width) return;
        _width = allocation.get_width();
        // Replacing children during their parent's allocation would disturb the layout under way,
        // so it waits for the idle loop. track_obj drops the call if the sheet is destroyed before
        // then.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { relayout(); }, *this));
    });

    pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   _l10n, BrametBottomSheetFrame::Parts{.title = pick(_l10n, collection_texts::kSheetTitle), .trailing = _new,
                                                        .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    signal_realize().connect([this] { installCollectionCss(*this); });
    _collections = scope.get(collectionsProvider).state().signalChanged().connect([this](const auto&) { rebuild(); });
    _current = scope.get(currentCollectionUuidProvider).state().signalChanged().connect([this](const auto&) {
        rebuild();
    });
    rebuild();
    show_all();
}

// The connected lambdas hold a bare this, which sigc++ cannot track, and the signals belong to
// holders in the scope; left connected, they would call into a destroyed sheet.
CollectionsSheet::~CollectionsSheet() {
    _collections.disconnect();
    _current.disconnect();
}

// Finds the card by the widget name that rebuild() gives it, so the two prefixes must stay equal;
// null when no card has this uuid.
LongPressButton* CollectionsSheet::cardFor(const std::string& uuid) const {
    for (auto* card : _cards) {
        if (card->get_name() == "collection_card_" + uuid) return card;
    }
    return nullptr;
}

void CollectionsSheet::rebuild() {
    for (auto* child : _grid->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    // The destroyed cards must leave _cards before the early return below, or cards() and
    // cardFor() would hand out dangling pointers.
    _cards.clear();
    const auto& list = _scope.get(collectionsProvider).value();
    const auto& current = _scope.get(currentCollectionUuidProvider).value();
    // While the list loads or has failed the grid stays empty.
    if (!list.hasData() || !list.value()) return;
    const std::string currentUuid = current.value().value_or("");
    const std::string& locale = _l10n.localeName();
    // Until the body is allocated, the width the sheet will have in this window.
    int width = _width;
    if (width <= 0) {
        // GTK reports a width of 1 for a widget not yet allocated, so that counts as unknown and
        // the full 640 is assumed. A 400-pixel host gives 400 - 48 = 352.
        const int host = _scope.get(sheetHostProvider).get_allocated_width();
        width = std::min(kSheetWidth, host > 1 ? host : kSheetWidth) - kFrameSides;
    }
    const auto metrics = collectionGridMetrics(width);
    _columns = metrics.columns;
    int index = 0;
    for (const CollectionSummary& entry : *list.value()) {
        // A copy, since the long-press callback keeps it for edit() after the holder's list may
        // have been replaced.
        const Collection collection = entry.collection;
        const bool isCurrent = collection.uuid() == currentUuid;
        const std::string name = collectionDisplayName(locale, collection);
        const std::string count = collection_texts::songCount(_l10n, entry.songCount);
        auto* card = Gtk::make_managed<LongPressButton>([this, uuid = collection.uuid()] { open(uuid); },
                                                        [this, collection] { edit(collection); });
        card->set_name("collection_card_" + collection.uuid());
        card->get_style_context()->add_class("bramet-collection-card");
        if (isCurrent) card->get_style_context()->add_class("current");
        card->set_size_request(static_cast<int>(metrics.tileWidth), static_cast<int>(metrics.tileHeight));
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        // The mosaic takes the height left by the two lines; its side is the
        // smaller of that and the card's inner width.
        const double inner = metrics.tileWidth - 32;
        // At 189 by 242 the width decides: min(157, 162) = 157. At 170 by 217 the height does:
        // min(138, 137) = 137. The floor of 24 keeps very small tiles from asking for a zero or
        // negative side.
        const double side = std::max(24.0, std::min(inner, metrics.tileHeight - 32 - 48));
        auto* mosaic = buildCollectionMosaic(_scope, {.covers = entry.covers, .name = name, .size = side, .radius = 14});
        mosaic->set_vexpand(true);
        column->pack_start(*mosaic, Gtk::PACK_EXPAND_WIDGET);
        auto* title = Gtk::make_managed<Gtk::Label>(name);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_xalign(0);
        title->get_style_context()->add_class("name");
        auto* sub = Gtk::make_managed<Gtk::Label>(count);
        sub->set_xalign(0);
        sub->set_ellipsize(Pango::ELLIPSIZE_END);
        sub->get_style_context()->add_class("count");
        column->pack_start(*title, Gtk::PACK_SHRINK);
        column->pack_start(*sub, Gtk::PACK_SHRINK);
        card->add(*column);
        auto accessible = card->get_accessible();
        accessible->set_name(name + ", " + count);
        if (isCurrent) {
            // A screen reader hears the current card as the selected one.
            atk_object_notify_state_change(accessible->gobj(), ATK_STATE_SELECTED, TRUE);
        }
        _grid->attach(*card, index % metrics.columns, index / metrics.columns);
        _cards.push_back(card);
        ++index;
    }
    _grid->show_all();
}

// Tile sizes depend on the width even when the column count stays the same, so any shown card
// forces a rebuild.
void CollectionsSheet::relayout() {
    if (collectionGridMetrics(_width).columns != _columns || !_cards.empty()) rebuild();
}

void CollectionsSheet::open(const std::string& uuid) {
    featureUsed(_scope, AppFeature::collection);
    _sheet->close(true);
    // Read into a local before the lambda is made, so the repository call, which may run again on
    // a retry, captures the scope and its own copy of the uuid but not this widget.
    ProviderScope& scope = _scope;
    runWithRetry({scope.get(snackBarHostProvider), scope.get(timerSourceProvider), scope.get(appMessagesProvider),
                  collection_texts::kSwitchFailed, "Collections"},
                 [&scope, uuid](auto done) {
                     scope.get(collectionRepositoryProvider).setCurrentCollection(uuid, std::move(done));
                 });
}

void CollectionsSheet::edit(const Collection& collection) {
    // The hosts outlive this sheet: the deletion message shows after it closed.
    ProviderScope& scope = _scope;
    CollectionEditSheet::show(scope, collection).then([&scope, sheet = _sheet](const auto& result) {
        if (!result) return;
        // Only a deletion is handled here; other results leave the sheet open, and changed
        // collections reach the grid through the holders' signals.
        const auto* deleted = std::get_if<CollectionDeleted>(&*result);
        if (!deleted) return;
        sheet->dismiss();
        CollectionEditSheet::showDeleted(scope.get(snackBarHostProvider), scope.get(timerSourceProvider),
                                         scope.get(appMessagesProvider), scope.get(collectionRepositoryProvider),
                                         *deleted);
    });
}

void CollectionsSheet::create() {
    CollectionEditSheet::show(_scope, std::nullopt).then(*this, [this](const auto& result) {
        // The sheet may have been closed while the edit sheet was up; then the new collection is
        // not made current.
        if (!result || !_sheet->isOpen()) return;
        if (const auto* created = std::get_if<CollectionCreated>(&*result)) open(created->collection.uuid());
    });
}

}  // namespace bramet

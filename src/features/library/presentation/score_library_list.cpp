/*
 * Shows the library as song rows or artist rows, or a placeholder page when there is nothing to
 * list. setInputs stores the inputs and rebuild turns them into a LibraryView, at once through the
 * cache or, when a large library brings new songs, on a worker whose result returns through
 * viewComputed. The painters, row names and click handlers read that view through _view by row
 * index, and the index just past its rows is the footer. Covers arrive later and cause a redraw.
 * Widgets and _view belong to the main thread, and the shared _alive flag guards callbacks that
 * may land after the widget is gone.
 */
#include "features/library/presentation/score_library_list.hpp"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

#include "core/data/database/main_loop_post.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_icon.hpp"
#include "features/library/presentation/library_texts.hpp"
#include "features/library/presentation/score_row_painter.hpp"

namespace bramet {

namespace {

// The add button is a round tonal icon button; the letter bubble a circle in
// the primary colour at 70 % with its letter in white.
constexpr const char* kListCss = R"(
.library-add {
  background-image: none; background-color: @secondary_container; color: @on_secondary_container;
  border: none; border-radius: 999px; min-width: 40px; min-height: 40px; padding: 0; box-shadow: none;
}
.library-add:hover { background-color: mix(@secondary_container, @on_secondary_container, 0.08); }
.library-state-button {
  background-image: none; background-color: @secondary_container; color: @on_secondary_container;
  border: none; border-radius: 999px; padding: 6px 20px 6px 16px; min-height: 28px; box-shadow: none;
}
.library-state-button label { color: inherit; }
.library-state-icon { color: @on_surface_variant; }
.library-letter-bubble {
  background-color: alpha(@primary, 0.7); color: #ffffff; border-radius: 44px;
  font-weight: bold; font-size: 40pt;
}
)";

// The large icon above an empty state's text.
AppIcon* stateIcon(const char* name) {
    auto* icon = Gtk::make_managed<AppIcon>(name, 48);
    icon->get_style_context()->add_class("library-state-icon");
    return icon;
}

// An empty state's button: icon and text side by side on a tonal pill.
void tonalWithIcon(Gtk::Button& button, const char* icon, Gtk::Label& label) {
    // The label is the caller's own member rather than one made here, so rebuild can change its
    // text when the locale changes.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<AppIcon>(icon, 18), Gtk::PACK_SHRINK);
    row->pack_start(label, Gtk::PACK_SHRINK);
    row->show_all();
    button.add(*row);
    button.set_halign(Gtk::ALIGN_CENTER);
    button.get_style_context()->add_class("library-state-button");
}

}  // namespace

void ScoreLibraryList::installCss(Gtk::Widget& anyWidget) {
    installScreenCss(anyWidget, "bramet-library-list-css", kListCss);
}

ScoreLibraryList::ScoreLibraryList() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("library_list");
    get_style_context()->add_class("library-list");
    _collection.set_xalign(0);
    _collection.set_ellipsize(Pango::ELLIPSIZE_END);
    _collection.get_style_context()->add_class("title-medium");
    _header.property_margin() = 12;
    _header.pack_start(_collection, Gtk::PACK_EXPAND_WIDGET);
    auto* plus = Gtk::make_managed<AppIcon>("add", 24);
    plus->show();
    _addButton.add(*plus);
    _addButton.set_name("library_add");
    _addButton.get_style_context()->add_class("library-add");
    _addButton.set_valign(Gtk::ALIGN_CENTER);
    installCss(*this);
    _addButton.signal_clicked().connect([this] { _add.emit(); });
    _header.pack_end(_addButton, Gtk::PACK_SHRINK);
    pack_start(_header, Gtk::PACK_SHRINK);

    _filteredCount.set_name("library_filtered_count");
    _filteredCount.set_xalign(0);
    _filteredCount.property_margin_start() = 16;
    _filteredCount.property_margin_bottom() = 4;
    // Keeps show_all_children at the end of the constructor from revealing the count; rebuild
    // decides with set_visible.
    _filteredCount.set_no_show_all(true);
    pack_start(_filteredCount, Gtk::PACK_SHRINK);

    _list = Gtk::make_managed<VirtualList>();
    _list->set_name("library_songs");
    _list->setRowExtent(ScoreRowPainter::kRowHeight);
    // The 128 at the bottom is matched by the rail's bottom margin further down; change the two
    // together.
    _list->setInsets(0, 128);
    _list->setRowPainter(kSongRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                          const VirtualList::RowState& state) {
        // A draw can come before the first inputs or while the first view is still being computed,
        // so nothing is painted until both theme and view are there.
        if (!_inputs.theme || !_view) return;
        ScoreRowPainter::paint(cr, state.width, state.height, contentOf(index), *_inputs.theme,
                               state.hovered || state.cursor, _paintCache);
        // Painting row 10 also asks for the cover of row 10 + kCoverLookAhead, so its decoding can
        // be under way before a scroll brings that row in. An index past the last song is ignored
        // by warmCover.
        warmCover(index + kCoverLookAhead);
    });
    _list->setRowPainter(kArtistRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                            const VirtualList::RowState& state) {
        if (!_inputs.theme || !_view || !_view->artists) return;
        const auto& artist = (*_view->artists)[index];
        ArtistRowContent row;
        // The row holds its own copy of the artist, so putting the placeholder name in it leaves
        // the view's data, and the keys made from it, unchanged.
        row.artist = artist;
        // Without a name the placeholder is shown, and its initials drawn.
        if (artist.name.empty()) row.artist.name = libraryNames(_inputs.localeName).unknownArtist;
        row.songCount = librarySongCount(_inputs.localeName, static_cast<std::size_t>(artist.songCount));
        if (_inputs.showCovers) row.pictures = artistPictures(artist);
        // The last artist gets no divider: with 5 artists, index 4 gives 5 < 5, which is false.
        row.divider = index + 1 < _view->artists->size();
        row.dividerIndent = rightInset();
        row.rightInset = rightInset();
        ScoreRowPainter::paintArtist(cr, state.width, state.height, row, *_inputs.theme, state.hovered || state.cursor,
                                     _paintCache);
    });
    _list->setRowPainter(kFooterRow, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t,
                                            const VirtualList::RowState& state) {
        if (!_inputs.theme || !_view) return;
        ScoreRowPainter::paintFooter(cr, state.width, state.height,
                                     librarySongCount(_inputs.localeName, _view->collectionSize), *_inputs.theme,
                                     rightInset());
    });
    _list->signalActivated().connect([this](std::size_t row) { onActivated(row); });
    _list->signalLongPressed().connect([this](std::size_t row) { onLongPressed(row); });
    _list->signalRowPressed().connect([this](std::size_t row) {
        // Leaves out artist rows, the footer (its index equals rowCount()) and presses made while
        // songs are selected, since those toggle a song instead of opening it.
        if (!_view || _view->artists || row >= _view->rowCount() || !_inputs.selection.empty()) return;
        _pressed.emit(_view->sorted[row], versionOf(row));
    });
    _listArea.add(ScrollCanvas::inScroller(*_list));

    // The rail is built with ascending labels before any inputs exist; rebuild sets the letters
    // again for the actual order. The bubble hidden here is the one jumpToLetter shows.
    _rail = Gtk::make_managed<AlphabetScrollbar>(
        railLabels(true), AlphabetRail::Actions{[this](const std::string& l) { jumpToLetter(l); }, [] {},
                                                [this] { _bubble.hide(); }, [] {}});
    _rail->set_halign(Gtk::ALIGN_END);
    _rail->set_no_show_all(true);  // shown only for the title and artist sorts
    _rail->property_margin_top() = 16;
    _rail->property_margin_end() = 10;
    _rail->property_margin_bottom() = 128;
    _listArea.add_overlay(*_rail);

    _bubble.set_name("library_letter_bubble");
    _bubble.get_style_context()->add_class("library-letter-bubble");
    _bubble.set_size_request(88, 88);
    _bubble.set_halign(Gtk::ALIGN_CENTER);
    _bubble.set_valign(Gtk::ALIGN_CENTER);
    _bubble.set_no_show_all(true);
    _listArea.add_overlay(_bubble);
    // Lets pointer events over the bubble through to the list beneath it.
    _listArea.set_overlay_pass_through(_bubble, true);

    // Both empty states are filled here without text; their labels get it in rebuild, once the
    // locale is known.
    for (auto* state : {&_empty, &_noMatch}) {
        state->set_valign(Gtk::ALIGN_CENTER);
        state->set_halign(Gtk::ALIGN_CENTER);
    }
    _empty.pack_start(*stateIcon("library_music"), Gtk::PACK_SHRINK);
    _noMatch.pack_start(*stateIcon("filter_alt_off"), Gtk::PACK_SHRINK);
    _empty.pack_start(_emptyText, Gtk::PACK_SHRINK);
    tonalWithIcon(_emptyAdd, "add", _emptyAddLabel);
    tonalWithIcon(_clearButton, "refresh", _clearLabel);
    _emptyAdd.set_name("collection_empty_add");
    _emptyAdd.signal_clicked().connect([this] { _add.emit(); });
    _empty.pack_start(_emptyAdd, Gtk::PACK_SHRINK);
    _noMatch.pack_start(_noMatchText, Gtk::PACK_SHRINK);
    _clearButton.set_name("library_clear_filters");
    _clearButton.signal_clicked().connect([this] {
        AppLogger::info("Filters reset by user due to empty results", "Library");
        _clearFilters.emit();
    });
    _noMatch.pack_start(_clearButton, Gtk::PACK_SHRINK);

    // rebuild picks a page by these names, so they must match the strings it passes to
    // set_visible_child.
    _body.add(_listArea, "list");
    _body.add(_empty, "empty");
    _body.add(_noMatch, "nomatch");
    _body.add(_syncing, "syncing");
    pack_start(_body, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

// Replaces an earlier placeholder, if there is one. The page itself does not change here: rebuild
// picks "syncing" only when this box has a child, so a placeholder set after the inputs shows from
// the next rebuild on.
void ScoreLibraryList::setSyncingPlaceholder(Gtk::Widget& placeholder) {
    for (Gtk::Widget* old : _syncing.get_children()) _syncing.remove(*old);
    _syncing.pack_start(placeholder, Gtk::PACK_EXPAND_WIDGET);
    _syncing.show_all();
}

// Puts the pill where the collection's name stood. The label stays in the header, hidden and shut
// out of later show_all calls, so rebuild can go on setting its text without a check.
void ScoreLibraryList::setCollectionPill(Gtk::Widget& pill) {
    _collection.hide();
    _collection.set_no_show_all(true);
    _header.pack_start(pill, Gtk::PACK_EXPAND_WIDGET);
    _header.reorder_child(pill, 0);
    pill.set_halign(Gtk::ALIGN_START);
    pill.show();
}

// Lets a caller put its own widget around the list's scroller. It works while the scroller sits
// directly in _listArea; after a successful wrap the scroller's parent is the wrapper, so a second
// call returns without doing anything. A null result from wrap puts the bare scroller back.
void ScoreLibraryList::wrapScroller(const std::function<Gtk::Widget*(Gtk::ScrolledWindow&)>& wrap) {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(_list->get_parent());
    if (!scroller || scroller->get_parent() != &_listArea) return;
    // Kept alive between leaving the overlay and joining its wrapper.
    scroller->reference();
    // Takes out the overlay's main child only; the rail and the letter bubble are overlay children
    // and stay where they are.
    _listArea.remove();
    Gtk::Widget* wrapped = wrap(*scroller);
    _listArea.add(wrapped ? *wrapped : static_cast<Gtk::Widget&>(*scroller));
    if (wrapped) wrapped->show_all();
    scroller->unreference();
}

void ScoreLibraryList::setFilterButton(Gtk::Widget& filter) {
    _header.pack_end(filter, Gtk::PACK_SHRINK);
    // Children packed at the end are laid out from the edge inwards, so position 0 puts the filter
    // button outside the add button, at the very end of the header.
    _header.reorder_child(filter, 0);
    filter.show();
}

bool ScoreLibraryList::railShown() const {
    const auto key = librarySortKeyOf(_inputs.sortBy);
    return _inputs.railAllowed && (key == LibrarySortKey::title || key == LibrarySortKey::artist);
}

// The rows keep the rail's room whenever the sort can show it, so they do
// not shift while the rail fades in and out.
double ScoreLibraryList::rightInset() const {
    const auto key = librarySortKeyOf(_inputs.sortBy);
    return key == LibrarySortKey::title || key == LibrarySortKey::artist ? 48 : 16;
}

// Gives an empty view until the first one exists, so callers need no null check. The reference
// holds only as long as the view it names: do not keep it across setInputs or a view landing from
// the worker.
const LibraryView& ScoreLibraryList::view() const {
    static const LibraryView kNone;
    return _view ? *_view : kNone;
}

// The footer states the size of the whole collection, so it is left out while a filter narrows the
// list or the inputs are partial. rebuild and jumpToLetter both ask here, so that their row totals
// agree.
bool ScoreLibraryList::footerShown() const { return !_inputs.filters.isActive() && !_inputs.partial; }

void ScoreLibraryList::setInputs(LibraryListInputs inputs) {
    // Must be read before _inputs is overwritten on the next line. Without a view there is no old
    // offset to leave, so the first inputs do not count as a new order.
    const bool resorted = _view && (inputs.sortBy != _inputs.sortBy || inputs.ascending != _inputs.ascending);
    _inputs = std::move(inputs);
    _tagsById.clear();
    if (_inputs.tags) {
        for (const Tag& tag : *_inputs.tags) _tagsById.emplace(tag.uuid, tag);
    }
    rebuild();
    // Another order (songs to artists, A-Z to Z-A) has nothing in common
    // with the old offset: it starts at its first row, and the cursor with it.
    if (resorted && _list) {
        // The cursor moves only if there was one. Row 0 is taken when the new view has rows;
        // otherwise the cursor is cleared.
        if (_list->cursor()) _list->setCursor(_view && _view->rowCount() > 0 ? std::optional<std::size_t>(0) : std::nullopt);
        _list->jumpTo(0);
    }
}

// Returns true when the view is left to the worker, and rebuild then keeps the old _view, which
// may be null. False means the caller takes the view from the cache now: the library is small, the
// cache already holds this view, or something other than the songs changed.
bool ScoreLibraryList::computeViewAway(const LibraryViewInputs& wanted) {
    if (!wanted.songs || wanted.songs->size() < kViewAwaySongs) return false;
    // With no view yet there are no rows to keep: the owner shows what it
    // showed before until the first view lands, whatever its order.
    if (const auto& held = _cache.inputs()) {
        if (*held == wanted) return false;
        // Only new songs: another sort or filter the user picked shows at once.
        LibraryViewInputs songsAside = wanted;
        // Gives both sides the same songs, so the comparison tells whether sort, filters or names
        // differ. New songs together with a new sort are therefore computed at once.
        songsAside.songs = held->songs;
        if (!(songsAside == *held)) return false;
    }
    // A rebuild with unchanged inputs, such as after a theme change, joins the job already running
    // instead of queueing the same work again.
    if (_pendingView && *_pendingView == wanted) return true;
    _pendingView = wanted;
    // The number marks this job as the latest. viewComputed drops a result with an older number,
    // so a slow job cannot replace the view of newer inputs.
    const int request = ++_viewRequests;
    if (!_viewWorker) {
        _viewWorker = std::make_unique<ThreadSerialWorker>();
        // Its sorting and drawing wait whenever the main loop wants the core.
        _viewWorker->post([] { setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10); });
    }
    // The rows that will be in view (the offset stays, or the list starts at
    // its top): their new covers' placeholders are drawn on the worker too,
    // so the frame that shows them only copies them.
    PlaceholdersAhead ahead;
    if (_inputs.showCovers && _inputs.theme &&
        ScoreRowPaintCache::drawnAnywhere(ScoreRowPainter::coverPlaceholder(""), *_inputs.theme)) {
        const auto shown = _list->visibleRows();
        ahead.theme = _inputs.theme;
        ahead.scale = get_scale_factor();
        // Without a view the list will start at its top, so the range starts at row 0 whatever the
        // list reports as visible.
        ahead.first = _view ? shown.first : 0;
        ahead.count = std::max(shown.size(), kRowsDrawnAhead) + kCoverLookAhead;
    }
    // On the worker, `this` is only carried along. It is used back on the main loop after *alive
    // is checked, because the widget may be gone by then. The job works on its own copies of the
    // inputs and of the theme and scale, as the members may change meanwhile.
    _viewWorker->post([this, alive = _alive, request, wanted, ahead = std::move(ahead)]() mutable {
        auto view = std::make_shared<const LibraryView>(computeLibraryView(wanted));
        auto drawn = drawPlaceholdersAhead(*view, ahead);
        postToMainContext(nullptr, [this, alive = std::move(alive), request, wanted = std::move(wanted),
                                    view = std::move(view), drawn = std::move(drawn)]() mutable {
            if (*alive) viewComputed(request, std::move(wanted), std::move(view), std::move(drawn));
        });
    });
    return true;
}

// Runs on the worker, so it must use its arguments and no widget state. An unset theme means no
// drawing was asked for, and artist rows have no song placeholders to draw.
std::vector<ScoreRowPaintCache::Drawn> ScoreLibraryList::drawPlaceholdersAhead(const LibraryView& view,
                                                                              const PlaceholdersAhead& ahead) {
    std::vector<ScoreRowPaintCache::Drawn> drawn;
    if (!ahead.theme || view.artists) return drawn;
    // Cuts the range at the last song: with 30 songs, first 25 and count 20, end is 30 and five
    // rows are drawn. If the new list is shorter than first, the loop does not run.
    const std::size_t end = std::min(view.sorted.size(), ahead.first + ahead.count);
    for (std::size_t i = ahead.first; i < end; ++i) {
        auto picture = ScoreRowPaintCache::drawPlaceholder(ScoreRowPainter::coverPlaceholder(view.sorted[i].title()),
                                                           *ahead.theme, ahead.scale);
        if (picture.picture) drawn.push_back(std::move(picture));
    }
    return drawn;
}

// Back on the main loop with a finished view. The placeholders are stored before rebuild queues
// the redraw, so that the first paint finds them.
void ScoreLibraryList::viewComputed(int request, LibraryViewInputs inputs, std::shared_ptr<const LibraryView> view,
                                    std::vector<ScoreRowPaintCache::Drawn> drawn) {
    if (request != _viewRequests) {
        freeAway({std::move(inputs), std::move(view)});
        return;
    }
    _pendingView.reset();
    for (auto& picture : drawn) _paintCache.keepPlaceholder(std::move(picture));
    // _view may still point into the view handed away here. rebuild must follow at once: it finds
    // the wanted inputs in the cache and sets _view again before anything reads it.
    freeAway(_cache.put(std::move(inputs), std::move(view)));
    rebuild();
    _viewChanged.emit();
}

// Needs _viewWorker, which computeViewAway makes; calls come from viewComputed, which runs only
// after a worker job. Assigning an empty value inside the job releases the handles there and not
// wherever the closure itself ends.
void ScoreLibraryList::freeAway(LibraryViewCache::Held held) {
    // The last handles of the old songs often sit here: their records are
    // freed on the worker, not in a turn of the main loop.
    _viewWorker->post([held = std::move(held)]() mutable { held = {}; });
}

void ScoreLibraryList::rebuild() {
    const std::string& l = _inputs.localeName;
    LibraryViewInputs wanted{_inputs.songs, _inputs.sortBy, _inputs.ascending, _inputs.filters, libraryNames(l)};
    if (!computeViewAway(wanted)) {
        // What the worker computes is no longer wanted.
        if (std::exchange(_pendingView, std::nullopt)) ++_viewRequests;
        _view = &_cache.get(wanted);
    }
    _collection.set_text(_inputs.collectionName);
    _addButton.set_tooltip_text(libraryAdd(l));
    _emptyText.set_text(libraryEmptyCollection(l));
    _emptyAddLabel.set_text(libraryAdd(l));
    _noMatchText.set_text(libraryNoMatch(l));
    _clearLabel.set_text(libraryClearFilters(l));
    _rail->setLocaleName(l);
    // While the first view is on the worker, the texts are already up to date but page and rows
    // stay as they were; viewComputed calls rebuild again.
    if (!_view) return;

    // When nothing matches, the "nomatch" page says so and the count stays hidden.
    const bool filtered = _inputs.filters.isActive() && !_view->sorted.empty();
    _filteredCount.set_text(libraryFilteredCount(l, _view->sorted.size(), _view->collectionSize));
    _filteredCount.set_visible(filtered);

    // An empty collection is told apart from filters that match nothing, and must be tested first:
    // sorted is empty in both cases, but clearing filters helps only in the second.
    if (_view->collectionSize == 0) {
        _body.set_visible_child(_inputs.syncing && !_syncing.get_children().empty() ? "syncing" : "empty");
        return;
    }
    if (_view->sorted.empty()) {
        _body.set_visible_child("nomatch");
        return;
    }
    _body.set_visible_child("list");
    // Only another list of rows can drop a watched song.
    if (_versions && _cache.computations() != _keptFor) {
        _keptFor = _cache.computations();
        _versions->keepOnly(_view->sorted);
    }
    const std::size_t rows = _view->rowCount();
    const bool footer = footerShown();
    VirtualList::Rows model;
    // With 120 songs and a footer the count is 121 and index 120 is the footer. The functions
    // below test i >= rows before they index the view, since the view has no entry for it.
    model.count = rows + (footer ? 1 : 0);
    const bool artists = _view->artists.has_value();
    model.kindOf = [rows, artists](std::size_t i) { return i >= rows ? kFooterRow : artists ? kArtistRow : kSongRow; };
    model.nameOf = [this, rows](std::size_t i) -> std::string {
        if (i >= rows) return librarySongCount(_inputs.localeName, _view->collectionSize);
        if (_view->artists) return (*_view->artists)[i].name;
        const Score& s = _view->sorted[i];
        std::string name = s.title() + ", " + s.knownArtist().value_or(libraryNames(_inputs.localeName).unknownArtist);
        // The key column is heard as one label, after the song.
        const auto versions = versionsOf(s);
        if (const auto keys = groupVersionKeys(versions, _inputs.notation, _inputs.accidentals); !keys.empty()) {
            name += ", " + versionKeysLabel(versions, _inputs.notation, _inputs.accidentals,
                                            versionNamesOf(_inputs.localeName), _inputs.localeName);
        }
        return name;
    };
    // The row of the song open beside the list stays lit when songs come and go above it.
    model.keyOf = [this, rows](std::size_t i) -> std::string {
        // The "artist:" prefix below keeps an artist named "footer" from sharing this key.
        if (i >= rows) return "footer";
        if (_view->artists) return "artist:" + (*_view->artists)[i].name;
        return _view->sorted[i].uuid();
    };
    _list->setRows(std::move(model));
    _list->queue_draw();

    _rail->setLetters(railLabels(_inputs.ascending));
    std::set<std::string> active;
    for (char c : _view->activeLetters) active.insert(std::string(1, c));
    _rail->setActiveLetters(std::move(active));
    _rail->set_visible(railShown());
}

// The version to open for a row: the one versionMatches holds for the song, otherwise the song's
// own uuid. The row must index a song, as neither artist mode nor the range is checked here.
std::string ScoreLibraryList::versionOf(std::size_t row) const {
    const Score& song = _view->sorted[row];
    auto it = _view->versionMatches.find(song.uuid());
    return it != _view->versionMatches.end() ? it->second : song.uuid();
}

// Gathers what one song row paints, anew on each paint, so changed versions and newly decoded
// covers need just a redraw. It can also start a cover request, through coverOf.
ScoreRowContent ScoreLibraryList::contentOf(std::size_t index) const {
    const Score& song = _view->sorted.at(index);
    ScoreRowContent row;
    row.title = song.title();
    row.artist = song.knownArtist().value_or(libraryNames(_inputs.localeName).unknownArtist);
    row.bookletNumber = song.bookletNumber();
    for (const auto& id : song.tagIds()) {
        // Ids the tag list does not know are skipped, so a removed tag leaves no gap in the row.
        if (auto it = _tagsById.find(id); it != _tagsById.end()) row.tags.push_back(it->second);
    }
    // The tag list's order, not the song's.
    if (_inputs.tags) {
        std::vector<Tag> ordered;
        // With the tag list A, B, C and a song tagged C, A, the row shows A, C.
        for (const Tag& tag : *_inputs.tags) {
            for (const Tag& mine : row.tags) {
                if (mine.uuid == tag.uuid) ordered.push_back(tag);
            }
        }
        row.tags = std::move(ordered);
    }
    row.coverSeed = song.title();
    if (_inputs.showCovers) row.cover = coverOf(song);
    row.keys = groupVersionKeys(versionsOf(song), _inputs.notation, _inputs.accidentals);
    row.selected = _inputs.selection.count(song.uuid()) > 0;
    row.numbered = _inputs.numbered;
    row.showCovers = _inputs.showCovers;
    row.divider = index + 1 < _view->sorted.size();
    row.dividerIndent = rightInset();
    row.rightInset = rightInset();
    return row;
}

// Replaces any earlier watch. A change in versions needs no new view: the redraw calls contentOf,
// which asks for the versions again.
void ScoreLibraryList::setVersionWatch(SongVersionsWatch::Watch watch) {
    _versions = std::make_unique<SongVersionsWatch>(std::move(watch), [this] {
        _list->queue_draw();
    });
}

std::vector<ScoreVersionSummary> ScoreLibraryList::versionsOf(const Score& song) const {
    // Without a watch the song stands as its own single version, so the key column still has
    // something to show.
    if (!_versions) return {ScoreVersionSummary::of(song)};
    return _versions->versionsOf(song);
}

void ScoreLibraryList::onActivated(std::size_t row) {
    // Also drops the footer, whose index equals rowCount().
    if (!_view || row >= _view->rowCount()) return;
    if (_view->artists) {
        _openArtist.emit((*_view->artists)[row]);
        return;
    }
    const Score& song = _view->sorted[row];
    // While a selection exists a tap adds or removes the song, and opens nothing.
    if (!_inputs.selection.empty()) {
        AppLogger::debug("Tapped score in selection mode: " + song.title() + " (" + song.uuid() + ")", "Library");
        _toggle.emit(song.uuid());
        return;
    }
    _open.emit(song, versionOf(row));
}

// Gives no pictures, one, or four. An entry stays null until its cover is decoded, and the redraw
// then asks again.
std::vector<Glib::RefPtr<Gdk::Pixbuf>> ScoreLibraryList::artistPictures(const LibraryArtist& artist) const {
    if (!_covers || artist.coverPaths.empty()) return {};
    // One cover, or the mosaic of four; each decoded off the main thread, the row repaints when it lands.
    const std::size_t wanted = artist.coverPaths.size() >= 4 ? 4 : 1;
    const double tile = wanted == 4 ? ScoreRowPainter::kCover / 2 : ScoreRowPainter::kCover;
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> pictures(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        const CoverImageRequest request = coverImageProvider(artist.coverPaths[i], get_scale_factor(), tile);
        if (auto pixbuf = _covers->peek(request)) {
            pictures[i] = pixbuf;
        } else if (!_covers->failed(request)) {
            _covers->request(request, [alive = _alive, list = _list](Glib::RefPtr<Gdk::Pixbuf> pixbuf) {
                if (*alive && pixbuf) list->queue_draw();
            });
        }
    }
    return pictures;
}

// Returns the decoded cover or null, and in the second case asks for it unless it failed before.
// warmCover calls it for that request alone and ignores the result.
Glib::RefPtr<Gdk::Pixbuf> ScoreLibraryList::coverOf(const Score& song) const {
    const auto& path = song.coverArtPath();
    if (!_covers || !path || path->empty()) return {};
    const CoverImageRequest request = coverImageProvider(*path, get_scale_factor(), ScoreRowPainter::kCover);
    if (auto pixbuf = _covers->peek(request)) return pixbuf;
    if (!_covers->failed(request)) {
        // Decoded off the main thread; the row repaints when it lands.
        _covers->request(request, [alive = _alive, list = _list](Glib::RefPtr<Gdk::Pixbuf> pixbuf) {
            if (*alive && pixbuf) list->queue_draw();
        });
    }
    return {};
}

void ScoreLibraryList::warmCover(std::size_t row) const {
    if (!_inputs.showCovers || !_view || _view->artists || row >= _view->sorted.size()) return;
    coverOf(_view->sorted[row]);
}

void ScoreLibraryList::onLongPressed(std::size_t row) {
    // The range check leaves out the footer, and artists cannot be selected. A long press toggles
    // even with nothing selected, which is how a selection starts from the list.
    if (!_view || row >= _view->rowCount() || _view->artists) return;
    const Score& song = _view->sorted[row];
    AppLogger::debug("Long pressed score to toggle selection: " + song.title() + " (" + song.uuid() + ")", "Library");
    _toggle.emit(song.uuid());
}

// Shows the letter even when it has no row, so the bubble follows the finger along the whole rail;
// the list then stays where it is.
void ScoreLibraryList::jumpToLetter(const std::string& letter) {
    _bubble.set_text(letter);
    _bubble.show();
    if (!_view || letter.empty()) return;
    // The row was worked out with the view, so dragging along the rail scans no names.
    const auto row = _view->letterRows[railIndexOf(letter.front())];
    if (!row) return;
    _letterJump.emit();
    // The footer counts as a row because it takes up room in the scrolled height: 120 songs with a
    // footer give 121. Leaving it out would shift the offset computed from the total.
    const std::size_t total = _view->rowCount() + (footerShown() ? 1 : 0);
    _list->jumpTo(letterJumpOffset(_list->maxOffset(), _list->viewportHeight(), total, *row));
}

}  // namespace bramet

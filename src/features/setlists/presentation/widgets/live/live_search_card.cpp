/*
 * Runs the song search of live mode: a text field above a stack that shows a spinner, a message or
 * painted rows. A text change restarts the debounce timer; when it fires, applyQuery either shows
 * the library or hands the trimmed text to LiveScoreSearch, whose answer ends in showRows or
 * showMessage. Those two methods replace `_rows`, the shared list of pointers that painting,
 * activation and applyQuery's repeat check read. The timer, idle, search and cover callbacks carry
 * a copy of an `_alive` flag and test it before they touch the object.
 */
#include "features/setlists/presentation/widgets/live/live_search_card.hpp"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gdkmm/general.h>
#include <gtkmm/button.h>
#include <gtkmm/spinner.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/setlists/presentation/widgets/live/live_texts.hpp"

namespace bramet {

namespace {

// Drops the alpha byte, so the source is opaque. A caller that wants a see-through fill gives
// cairo the alpha itself, as the hover tint in paintRow does.
void sourceArgb(const Cairo::RefPtr<Cairo::Context>& cr, color::Argb argb) {
    cr->set_source_rgb(color::redFromArgb(argb) / 255.0, color::greenFromArgb(argb) / 255.0,
                       color::blueFromArgb(argb) / 255.0);
}

// Pointers into `records`, which they keep alive; `order` (none: as they
// are) reorders them.
std::shared_ptr<const std::vector<const Score*>> pointingInto(
    std::shared_ptr<const std::vector<Score>> records,
    const std::function<void(std::vector<const Score*>&)>& order = nullptr) {
    // Keeps the records and the pointers into them in one object, so the pointers cannot outlive
    // what they point to.
    struct Held {
        std::shared_ptr<const std::vector<Score>> records;
        std::vector<const Score*> rows;
    };
    auto held = std::make_shared<Held>();
    held->rows.reserve(records->size());
    for (const auto& score : *records) held->rows.push_back(&score);
    if (order) order(held->rows);
    // Moving the shared pointer leaves the vector where it is, so the addresses taken above stay
    // valid. It comes after the loop because the loop still reads `records`.
    held->records = std::move(records);
    // The aliasing constructor hands out the address of `rows` but shares ownership of the whole
    // Held, so whoever holds the rows also holds the records.
    return {held, &held->rows};
}

// The library by title (Unicode case folded, then uuid), as pointers into the
// library list itself: no record is copied. Worked out once per list the
// library delivers, not at each opening of the search.
std::shared_ptr<const std::vector<const Score*>> libraryByTitle(const LibraryList& library) {
    // The list's identity, not its content, decides whether the order can be reused. `ordered`
    // owns its records, so the last list sorted stays in memory until a newer one replaces it
    // here.
    static std::weak_ptr<const std::vector<Score>> orderedList;
    static std::shared_ptr<const std::vector<const Score*>> ordered;
    if (ordered && orderedList.lock() == library) return ordered;
    ordered = pointingInto(library, [](std::vector<const Score*>& rows) {
        // Lower-cases each title once instead of in every comparison of the sort.
        std::vector<std::pair<std::string, const Score*>> keyed;
        keyed.reserve(rows.size());
        for (const Score* score : rows) keyed.emplace_back(text::toLower(score->title()), score);
        // Titles that differ only in case, such as "Hymn" and "hymn", get the same key; the uuid
        // then gives them a fixed order.
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->uuid() < b.second->uuid();
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) rows[i] = keyed[i].second;
    });
    orderedList = library;
    return ordered;
}

}  // namespace

LiveScoreSearch::LiveScoreSearch(std::shared_ptr<ScoreRepository> scores, ScoreMemoryCache* cache,
                                 ScoreListController* library)
    : _scores(std::move(scores)), _cache(cache), _library(library) {}

// Pending answers share ownership of the flag, so they can still read it once this object is gone,
// and then return without touching `this`.
LiveScoreSearch::~LiveScoreSearch() { *_alive = false; }

// `answer` can run inside this call (blank query or no repository), and does not run at all if a
// newer search, a cancel or the destructor comes first.
void LiveScoreSearch::search(const std::string& query, Answer answer) {
    // Counted up before the blank check, so that a blank query also invalidates a search still
    // under way.
    const int generation = ++_generation;
    const std::string trimmed = text::trim(query);
    if (trimmed.empty() || !_scores) {
        answer(Outcome<std::vector<Score>>(std::vector<Score>{}));
        return;
    }
    // Stays null when there is no controller or it holds no list yet.
    LibraryList known;
    if (_library) {
        if (const auto& list = _library->value(); list.value()) known = *list.value();
    }
    auto take = [this, alive = _alive, generation, answer = std::move(answer)](Outcome<std::vector<Score>> found) {
        // The flag is tested first because reading `_generation` needs a living object. If "a"
        // took number 1 and "ab" number 2, the answer to "a" finds 1 against 2 and is dropped.
        if (!*alive || generation != _generation) return;
        // Opening a result is then instant: the viewer reads the cache first.
        if (found.ok() && _cache) {
            // The cache gets its own copy of each record, since the result itself is moved on to
            // the caller. It is filled before `answer` runs, so a row can be opened from the first
            // moment it shows.
            ScoreMemoryCache::Map entries;
            for (const auto& score : found.value()) entries[score.uuid()] = std::make_shared<const Score>(score);
            _cache->putAll(entries);
        }
        answer(std::move(found));
    };
    _scores->searchScoresWithin(trimmed, std::move(known), std::move(take));
}

LiveSearchCard::LiveSearchCard(Services services, Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      _services(std::move(services)),
      _in(std::move(inputs)),
      _search(_services.scores, _services.cache, _services.library) {
    set_name("live_search_card");
    get_style_context()->add_class("live-search-card");
    const auto& l10n = _services.messages.current();
    const double screen = _services.screenHeight;
    // A screen of 800 gives min(440, 660) = 440 for the card and 376 for the list once 64 is taken
    // off for the rest. On a screen of 200 the list would get 60 - 64 = -4, so it is held at one
    // row, 60.
    const double cardHeight = std::max(0.0, std::min(screen * 0.55, screen - 140));
    _maxListHeight = std::max(kRowHeight, cardHeight - 64);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->get_style_context()->add_class("live-search-field");
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name("live_search_back");
    back->set_relief(Gtk::RELIEF_NONE);
    back->add(*Gtk::make_managed<AppIcon>("arrow_back", 22));
    back->set_tooltip_text(pick(l10n, live_texts::back));
    back->get_accessible()->set_name(pick(l10n, live_texts::back));
    back->signal_clicked().connect([this] {
        if (_in.onClose) _in.onClose();
    });
    row->pack_start(*back, Gtk::PACK_SHRINK);
    _field.set_name("live_search_field");
    _field.set_placeholder_text(pick(l10n, live_texts::searchHint));
    _field.set_has_frame(false);
    _field.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    _field.signal_changed().connect(sigc::mem_fun(*this, &LiveSearchCard::onTextChanged));
    // Returning false lets the entry go on with its own focus handling; the same holds for
    // focus-out below.
    _field.signal_focus_in_event().connect(
        [this](GdkEventFocus*) {
            if (_in.onFocusChanged) _in.onFocusChanged(true);
            return false;
        },
        false);
    _field.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            if (_in.onFocusChanged) _in.onFocusChanged(false);
            return false;
        },
        false);
    row->pack_start(_field, Gtk::PACK_EXPAND_WIDGET);
    _clear = Gtk::make_managed<Gtk::Button>();
    _clear->set_name("live_search_clear");
    _clear->set_relief(Gtk::RELIEF_NONE);
    _clear->add(*Gtk::make_managed<AppIcon>("close", 20));
    _clear->set_tooltip_text(pick(l10n, live_texts::clearSearch));
    _clear->get_accessible()->set_name(pick(l10n, live_texts::clearSearch));
    // The show_all at the end of the constructor would otherwise reveal the button over an empty
    // field; onTextChanged alone decides when it shows.
    _clear->set_no_show_all(true);
    // set_text fires the changed signal, which starts a new timer through onTextChanged. The
    // second reset drops that timer, so the empty query is applied once, now, and not again 250 ms
    // later.
    _clear->signal_clicked().connect([this] {
        _debounce.reset();
        _field.set_text("");
        _debounce.reset();
        applyQuery("");
        _field.grab_focus();
    });
    row->pack_start(*_clear, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(24, 24);
    spinner->set_margin_top(24);
    spinner->set_margin_bottom(24);
    spinner->start();
    _results.add(*spinner, "loading");
    _message.set_name("live_search_message");
    _message.set_margin_top(24);
    _message.set_margin_bottom(24);
    _message.set_line_wrap(true);
    _results.add(_message, "message");
    _list = Gtk::make_managed<VirtualList>();
    _list->set_name("live_search_results");
    _list->setRowExtent(kRowHeight);
    // Row kind 0 is the one kind that showRows gives its rows, so paintRow draws them all.
    _list->setRowPainter(0, [this](const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index,
                                   const VirtualList::RowState& state) {
        paintRow(cr, index, state.width, state.height, state.hovered);
    });
    _list->signalActivated().connect([this](std::size_t index) { activate(index); });
    _scroller = &ScrollCanvas::inScroller(*_list);
    _scroller->set_propagate_natural_height(false);
    _results.add(*_scroller, "rows");
    _results.set_margin_bottom(8);
    pack_start(_results, Gtk::PACK_EXPAND_WIDGET);

    if (_services.library) {
        // Tests the query in effect, not the text in the field: search results on show are not
        // replaced when the library changes.
        _connections += _services.library->state().signalChanged().connect(sigc::hide([this] {
            if (text::trim(_query).empty()) showLibrary();
        }));
    }
    // The stack only switches to a child that is visible, so the children must be shown before
    // showLibrary picks one.
    show_all();
    showLibrary();
    // The keyboard comes with the card.
    Glib::signal_idle().connect_once([this, alive = _alive] {
        // The idle call can come after the card has been destroyed.
        if (*alive) _field.grab_focus();
    });
}

LiveSearchCard::~LiveSearchCard() {
    *_alive = false;
    _debounce.reset();
}

// Errors and empty results share the stack's "message" page, so `_messageKind` tells them apart;
// the other pages' names are already the state.
std::string LiveSearchCard::state() const {
    const auto name = _results.get_visible_child_name();
    return name == "message" ? _messageKind : std::string(name);
}

void LiveSearchCard::onTextChanged() {
    const std::string text = _field.get_text();
    _clear->set_visible(!text.empty());
    // Replacing the handle restarts the wait. The text is captured by value, so the query applied
    // is the one this change produced.
    _debounce = _services.timers.startOneShot(kDebounce, [this, alive = _alive, text] {
        if (!*alive) return;
        _debounce.reset();
        applyQuery(text);
    });
}

void LiveSearchCard::applyQuery(std::string query) {
    // A repeat of the query in effect is ignored while there are rows. With none, as after an
    // error or no match, it runs again, so the same text can be retried.
    if (query == _query && !_rows->empty()) return;
    _query = std::move(query);
    const std::string trimmed = text::trim(_query);
    if (trimmed.empty()) {
        // Keeps the answer of an earlier query from replacing the library list.
        _search.cancel();
        showLibrary();
        return;
    }
    ++_searches;
    // Set before the search starts, because the answer can arrive inside the call and choose
    // another page.
    _results.set_visible_child("loading");
    _search.search(trimmed, [this, alive = _alive](Outcome<std::vector<Score>> found) {
        if (!*alive) return;
        const auto& l10n = _services.messages.current();
        if (!found.ok()) {
            showMessage(pick(l10n, live_texts::searchFailed), "error");
            return;
        }
        // Without a repository the search also answers an empty list, so that case shows the same
        // message.
        if (found.value().empty()) {
            showMessage(pick(l10n, live_texts::noSongsFound), "empty");
            return;
        }
        showRows(pointingInto(std::make_shared<const std::vector<Score>>(std::move(found.value()))));
    });
}

void LiveSearchCard::showLibrary() {
    if (!_services.library) {
        showMessage(pick(_services.messages.current(), live_texts::libraryEmpty), "empty");
        return;
    }
    const auto& value = _services.library->value();
    // An error counts only when no list is left to show; with an earlier list still held, that
    // list is shown.
    if (value.hasError() && !value.value()) {
        showMessage(pick(_services.messages.current(), live_texts::searchFailed), "error");
        return;
    }
    // Covers both a value that has not arrived and one that holds a null list.
    if (!value.value() || !*value.value()) {
        _results.set_visible_child("loading");
        return;
    }
    const LibraryList& library = *value.value();
    if (library->empty()) {
        showMessage(pick(_services.messages.current(), live_texts::libraryEmpty), "empty");
        return;
    }
    showRows(libraryByTitle(library));
}

void LiveSearchCard::showRows(std::shared_ptr<const std::vector<const Score*>> rows) {
    _rows = std::move(rows);
    _list->setModel<const Score*>(
        _rows, [](const Score* const&) { return 0; },
        [](const Score* const& s) { return s->title() + (s->artist() ? ", " + *s->artist() : ""); },
        [](const Score* const& s) { return s->uuid(); });
    // With a limit of 376, three rows come to 180 and ten rows to 376 instead of 600.
    const double height = std::min(_maxListHeight, kRowHeight * static_cast<double>(_rows->size()));
    _scroller->set_min_content_height(static_cast<int>(height));
    _scroller->set_max_content_height(static_cast<int>(height));
    _results.set_visible_child("rows");
}

void LiveSearchCard::showMessage(const std::string& text, const std::string& state) {
    // Clearing the rows leaves activate and paintRow nothing stale to reach, and lets applyQuery
    // accept the same query again.
    _rows = std::make_shared<const std::vector<const Score*>>();
    _message.set_text(text);
    _messageKind = state;
    _results.set_visible_child("message");
}

void LiveSearchCard::activate(std::size_t row) {
    if (row >= _rows->size()) return;
    const Score& score = *(*_rows)[row];
    auto it = _in.indexByScoreUuid.find(score.uuid());
    if (it != _in.indexByScoreUuid.end()) {
        if (_in.onJumpToItem) _in.onJumpToItem(it->second);
        return;
    }
    // The guest gets its own copy of the record, so it does not depend on `_rows`, which the next
    // query replaces.
    if (_in.onOpenGuest) _in.onOpenGuest(std::make_shared<const Score>(score));
}

std::string LiveSearchCard::badgeOf(const Score& score) const {
    auto it = _in.indexByScoreUuid.find(score.uuid());
    if (it != _in.indexByScoreUuid.end()) {
        // The map counts from 0 and the badge from 1: index 2 reads as number 3.
        return pick(_services.messages.current(), live_texts::positionPrefix) + std::to_string(it->second + 1);
    }
    if (score.musicalKey()) return text::trim(*score.musicalKey());
    return "";
}

void LiveSearchCard::paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width,
                              double height, bool hovered) {
    if (index >= _rows->size()) return;
    const auto theme = _services.theme.get();
    if (!theme) return;
    const Score& score = *(*_rows)[index];
    if (hovered) {
        sourceArgb(cr, (*theme)[color::ColorRole::primaryContainer]);
        cr->paint_with_alpha(0.4);
    }
    // The badge is measured first because its width decides how much room the title and artist
    // get.
    const std::string badge = badgeOf(score);
    auto badgeLayout = _list->create_pango_layout(badge);
    int badgeWidth = 0, badgeHeight = 0;
    if (!badge.empty()) {
        badgeLayout->get_pixel_size(badgeWidth, badgeHeight);
        // Padding of 8 at each side and 3 above and below. A text of 30 by 14 in a row of 300 by
        // 60 gives a pill of 46 by 20 at x = 238, y = 20.
        const double w = badgeWidth + 16, h = badgeHeight + 6;
        const double x = width - 16 - w, y = (height - h) / 2;
        const bool position = _in.indexByScoreUuid.contains(score.uuid());
        sourceArgb(cr, (*theme)[position ? color::ColorRole::primaryContainer : color::ColorRole::secondaryContainer]);
        // Four quarter arcs, clockwise from the top right; cairo joins them with the straight
        // edges.
        cr->begin_new_sub_path();
        const double r = 8;
        cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        cr->fill();
        sourceArgb(cr, (*theme)[position ? color::ColorRole::onPrimaryContainer : color::ColorRole::onSecondaryContainer]);
        cr->move_to(x + 8, y + 3);
        badgeLayout->show_in_cairo_context(cr);
        // From here on this is the room taken from the text: the pill plus a gap of 8, 54 in the
        // example above. It stays 0 without a badge.
        badgeWidth = static_cast<int>(w) + 8;
    }
    double textX = 16;
    if (_services.covers) {
        constexpr double kCover = 36;
        const double top = (height - kCover) / 2;
        Glib::RefPtr<Gdk::Pixbuf> picture;
        if (const auto& path = score.coverArtPath(); path && !path->empty()) {
            const CoverImageRequest request = coverImageProvider(*path, _list->get_scale_factor(), kCover);
            picture = _services.covers->peek(request);
            // A cover that failed is not asked for again, or each repaint would start another try.
            if (!picture && !_services.covers->failed(request)) {
                // Decoded off the main thread; the row repaints when it lands.
                _services.covers->request(request, [alive = _alive, list = _list](Glib::RefPtr<Gdk::Pixbuf> pixbuf) {
                    if (*alive && pixbuf) list->queue_draw();
                });
            }
        }
        // The shift, clip and scale below hold only until the restore; left in place, they would
        // distort and cut off the title.
        cr->save();
        cr->translate(16, top);
        if (picture) {
            const double r = 8;
            cr->begin_new_sub_path();
            cr->arc(kCover - r, r, r, -M_PI / 2, 0);
            cr->arc(kCover - r, kCover - r, r, 0, M_PI / 2);
            cr->arc(r, kCover - r, r, M_PI / 2, M_PI);
            cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
            cr->close_path();
            cr->clip();
            cr->scale(kCover / picture->get_width(), kCover / picture->get_height());
            Gdk::Cairo::set_source_pixbuf(cr, picture, 0, 0);
            cr->paint();
        } else {
            paintCoverPlaceholder(cr->cobj(), CoverArtInputs{.size = kCover, .seed = score.title(), .cornerRadius = 8},
                                  *theme);
        }
        cr->restore();
        textX = 16 + kCover + 12;
    }
    // With a cover and the pill above: 300 - 64 - 16 - 54 = 166. The floor of 0 matters because
    // Pango takes a negative width as no limit.
    const double textWidth = std::max(0.0, width - textX - 16 - badgeWidth);
    auto title = _list->create_pango_layout(score.title());
    title->set_width(static_cast<int>(textWidth * PANGO_SCALE));
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // Starts from the widget's own font and changes just the weight, so family and size follow the
    // theme.
    Pango::FontDescription bold = title->get_context()->get_font_description();
    bold.set_weight(Pango::WEIGHT_SEMIBOLD);
    title->set_font_description(bold);
    int tw = 0, th = 0;
    title->get_pixel_size(tw, th);
    const bool artist = score.artist() && !score.artist()->empty();
    int ah = 0;
    Glib::RefPtr<Pango::Layout> artistLayout;
    if (artist) {
        artistLayout = _list->create_pango_layout(*score.artist());
        artistLayout->set_width(static_cast<int>(textWidth * PANGO_SCALE));
        artistLayout->set_ellipsize(Pango::ELLIPSIZE_END);
        int aw = 0;
        artistLayout->get_pixel_size(aw, ah);
    }
    // Centres the lines as one block. Heights of 18 and 14 in a row of 60 give y = (60 - 18 - 16)
    // / 2 = 13, with the artist at 33; a title alone starts at 21.
    double y = (height - th - (artist ? ah + 2 : 0)) / 2;
    sourceArgb(cr, (*theme)[color::ColorRole::onSurface]);
    cr->move_to(textX, y);
    title->show_in_cairo_context(cr);
    if (artist) {
        sourceArgb(cr, (*theme)[color::ColorRole::onSurfaceVariant]);
        cr->move_to(textX, y + th + 2);
        artistLayout->show_in_cairo_context(cr);
    }
}

}  // namespace bramet

/*
 * Shows web search results as a scrolling list, or a centred message with a button when there are
 * none. show() receives each new state: it rebuilds the widgets only if the groups or the
 * loading-more flag changed, then refreshes the small area at the end of each row. _rows and
 * _groups run in parallel, so one index serves both, while the banner and the loading row sit in
 * the list but not in _rows. Clicks and scrolling leave through the callbacks in _parts.
 */
#include "features/ug_import/presentation/widgets/ug_results_list_view.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/progress_ring.hpp"
#include "features/ug_import/domain/utils/exact_match.hpp"
#include "features/ug_import/presentation/widgets/web_import_sheets.hpp"
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

// Returns a managed label, so the container it is packed into takes over its lifetime. The centred
// alignment keeps the pill at its own height instead of stretching to the row's.
Gtk::Label* resultPill(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("bramet-web-pill");
    label->set_valign(Gtk::ALIGN_CENTER);
    return label;
}

}  // namespace

// Points at widgets the list owns, so an entry is valid only until rebuild empties the list.
// Keeping the trailing box lets refreshRows replace the end of a row without touching the rest.
struct UGResultsListView::Row {
    Gtk::ListBoxRow* row = nullptr;
    Gtk::Box* trailing = nullptr;
    std::string url;  // the first version's page
};

UGResultsListView::UGResultsListView(Parts parts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _parts(std::move(parts)) {
    set_name("ug_results_list");
    installWebImportCss(*this);
    _list.set_selection_mode(Gtk::SELECTION_NONE);
    _list.get_style_context()->add_class("bramet-web-list");
    _list.set_activate_on_single_click(true);
    // Finds the index by comparing pointers instead of asking the row for its position: with the
    // banner on top, the first result is at list position 1 but at index 0 in _rows. A row that is
    // not in _rows matches nothing and is ignored.
    _list.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        for (std::size_t i = 0; i < _rows.size(); ++i) {
            if (_rows[i]->row == row) activate(i);
        }
    });
    _list.set_margin_top(4);
    _list.set_margin_bottom(24);
    // With horizontal scrolling off, long titles have to shorten, which is why the row labels
    // ellipsize.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.add(_list);
    // Both signals are needed: value_changed reports scrolling, while changed reports a new
    // content height or window size, which can bring the end of the list near without a scroll.
    _scroller.get_vadjustment()->signal_value_changed().connect(sigc::mem_fun(*this, &UGResultsListView::onScroll));
    _scroller.get_vadjustment()->signal_changed().connect(sigc::mem_fun(*this, &UGResultsListView::onScroll));
    pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
}

void UGResultsListView::show(const UGImportSearchResults& state, const std::set<std::string>& lyricsOnly) {
    // _built forces the first build. An empty first state equals the initial empty _groups, so
    // without the flag the no-results message would not appear.
    if (!_built || state.groups != _groups || state.isFetchingMore != _fetchingMore) rebuild(state);
    // Must be stored before refreshRows, which reads it to place the spinner.
    _fetchingUrl = state.fetchingUrl;
    refreshRows(lyricsOnly);
}

// Discards all list content and builds it again from the state, copying the groups and the flag
// that show() compares next time. The trailing boxes are left empty, so refreshRows has to follow.
void UGResultsListView::rebuild(const UGImportSearchResults& state) {
    const AppLocalizations& l = _parts.messages.current();
    // Read before the rows go, so the position can be put back at the end and the list does not
    // jump to the top when more results arrive.
    const double scrolled = _scroller.get_vadjustment()->get_value();
    _built = true;
    // get_children returns a separate vector, so removing rows while looping over it is sound. The
    // entries in _rows, _banner and _loadingRow are cleared right after because they pointed at
    // these widgets.
    for (auto* child : _list.get_children()) _list.remove(*child);
    _rows.clear();
    _banner = nullptr;
    _loadingRow = nullptr;
    _groups = state.groups;
    _fetchingMore = state.isFetchingMore;
    if (_empty) {
        remove(*_empty);
        _empty = nullptr;
    }
    // The message takes the scroller's place, and the early return leaves _rows empty and adds no
    // loading row, even if more results are being fetched.
    if (_groups.empty()) {
        _scroller.hide();
        _empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        _empty->set_name("ug_no_results");
        _empty->set_valign(Gtk::ALIGN_CENTER);
        _empty->set_halign(Gtk::ALIGN_CENTER);
        _empty->set_margin_start(24);
        _empty->set_margin_end(24);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("edit-find-symbolic", Gtk::ICON_SIZE_DIALOG);
        icon->set_pixel_size(64);
        icon->get_style_context()->add_class("bramet-web-dim");
        auto* text = Gtk::make_managed<Gtk::Label>(web_import_texts::noResults(l, _parts.siteName, _parts.lastQuery));
        text->set_line_wrap(true);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_max_width_chars(40);
        auto* other = Gtk::make_managed<Gtk::Button>();
        other->set_name("ug_search_another_site");
        auto* otherRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* swap = Gtk::make_managed<Gtk::Image>();
        swap->set_from_icon_name("media-playlist-repeat-symbolic", Gtk::ICON_SIZE_BUTTON);
        otherRow->pack_start(*swap, Gtk::PACK_SHRINK);
        otherRow->pack_start(*Gtk::make_managed<Gtk::Label>(web_import_texts::searchAnotherSite(l)), Gtk::PACK_SHRINK);
        other->add(*otherRow);
        other->set_halign(Gtk::ALIGN_CENTER);
        other->signal_clicked().connect([this] {
            if (_parts.pickAnotherSite) _parts.pickAnotherSite();
        });
        _empty->pack_start(*icon, Gtk::PACK_SHRINK);
        _empty->pack_start(*text, Gtk::PACK_SHRINK);
        _empty->pack_start(*other, Gtk::PACK_SHRINK);
        pack_start(*_empty, Gtk::PACK_EXPAND_WIDGET);
        _empty->show_all();
        return;
    }
    _scroller.show();
    // The banner appears only when the search was made for a known song and no group matches it
    // exactly; a free search has no knownSongQuery and never shows it.
    if (_parts.knownSongQuery && !hasExactMatch(*_parts.knownSongQuery, _groups)) {
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_activatable(false);
        row->set_can_focus(false);
        auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        banner->set_name("no_exact_match_banner");
        banner->get_style_context()->add_class("bramet-web-banner");
        banner->set_margin_start(12);
        banner->set_margin_end(12);
        banner->set_margin_bottom(4);
        auto* info = Gtk::make_managed<Gtk::Image>();
        info->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
        auto* text = Gtk::make_managed<Gtk::Label>(web_import_texts::noExactMatch(l));
        text->set_line_wrap(true);
        text->set_xalign(0);
        banner->pack_start(*info, Gtk::PACK_SHRINK);
        banner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        row->add(*banner);
        _list.append(*row);
        _banner = row;
    }
    for (const auto& group : _groups) {
        auto entry = std::make_unique<Row>();
        // A group without results gets an empty address, which activate treats as nothing to
        // fetch.
        entry->url = group.results.empty() ? std::string() : group.results.front().tabUrl;
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        row->set_name("ug_result_row");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
        line->get_style_context()->add_class("bramet-web-row");
        auto* note = Gtk::make_managed<Gtk::Image>();
        note->set_from_icon_name("audio-x-generic-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        note->get_style_context()->add_class("bramet-web-dim");
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* title = Gtk::make_managed<Gtk::Label>(group.title);
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->get_style_context()->add_class("bramet-web-title");
        auto* artist = Gtk::make_managed<Gtk::Label>(group.artistName);
        artist->set_xalign(0);
        artist->set_ellipsize(Pango::ELLIPSIZE_END);
        artist->get_style_context()->add_class("bramet-web-dim");
        texts->pack_start(*title, Gtk::PACK_SHRINK);
        texts->pack_start(*artist, Gtk::PACK_SHRINK);
        entry->trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        entry->trailing->set_valign(Gtk::ALIGN_CENTER);
        line->pack_start(*note, Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        line->pack_end(*entry->trailing, Gtk::PACK_SHRINK);
        row->add(*line);
        // Gives screen readers the row as one phrase, title then artist joined by a comma, instead
        // of separate labels.
        if (auto accessible = row->get_accessible()) accessible->set_name(group.title + ", " + group.artistName);
        _list.append(*row);
        entry->row = row;
        // Entries are added in the order of _groups, one for each group, which keeps the shared
        // index true.
        _rows.push_back(std::move(entry));
    }
    if (_fetchingMore) {
        _loadingRow = Gtk::make_managed<Gtk::ListBoxRow>();
        _loadingRow->set_name("ug_loading_more");
        _loadingRow->set_activatable(false);
        _loadingRow->set_can_focus(false);
        auto* ring = Gtk::make_managed<ProgressRing>();
        ring->set_size_request(24, 24);
        ring->set_halign(Gtk::ALIGN_CENTER);
        ring->set_margin_top(12);
        ring->set_margin_bottom(12);
        ring->start();
        _loadingRow->add(*ring);
        _list.append(*_loadingRow);
    }
    _list.show_all();
    // GTK limits the value to the adjustment's range at this moment, so a position beyond that
    // range ends at its limit.
    _scroller.get_vadjustment()->set_value(scrolled);
}

// Empties and refills the end of each row. Ultimate Guitar rows always show their number of
// versions; on other sites the spinner of a running fetch comes before the lyrics-only pill, so a
// row in both states shows just the spinner.
void UGResultsListView::refreshRows(const std::set<std::string>& lyricsOnly) {
    const AppLocalizations& l = _parts.messages.current();
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        Row& row = *_rows[i];
        for (auto* child : row.trailing->get_children()) row.trailing->remove(*child);
        if (_parts.isUltimateGuitar) {
            row.trailing->pack_start(*resultPill(ugVersionCount(static_cast<int>(_groups[i].results.size()), l)));
        } else if (_fetchingUrl && *_fetchingUrl == row.url) {
            auto* ring = Gtk::make_managed<ProgressRing>();
            ring->set_name("ug_row_fetching");
            ring->set_size_request(24, 24);
            ring->start();
            row.trailing->pack_start(*ring);
        } else if (lyricsOnly.contains(row.url)) {
            auto* label = resultPill(web_import_texts::lyricsOnlyPill(l));
            label->set_name("lyrics_only_tag");
            row.trailing->pack_start(*label);
        }
        // GTK 3 widgets start hidden, so the ones just packed need this to appear.
        row.trailing->show_all();
    }
}

// Ultimate Guitar rows open the group's versions, and the guard against a running fetch does not
// apply to them. Rows of other sites fetch the address of their first version directly.
void UGResultsListView::activate(std::size_t index) {
    if (index >= _groups.size()) return;
    if (_parts.isUltimateGuitar) {
        if (_parts.openVersions) _parts.openVersions(_groups[index]);
        return;
    }
    // One song at a time: while a fetch runs, rows do nothing.
    if (_fetchingUrl || _rows[index]->url.empty()) return;
    if (_parts.fetch) _parts.fetch(_rows[index]->url);
}

// Asks for more once the view is within 200 pixels of the end. With a height of 2000 and a visible
// page of 600, maxScroll is 1400 and loading starts at 1200. A list that fits without scrolling
// asks for nothing. The loading-more flag is not checked here, so loadMore can be called again on
// every signal near the end and has to cope with repeats.
void UGResultsListView::onScroll() {
    if (_groups.empty() || !_parts.loadMore) return;
    auto adjustment = _scroller.get_vadjustment();
    const double maxScroll = adjustment->get_upper() - adjustment->get_page_size();
    if (maxScroll <= 0) return;
    if (adjustment->get_value() >= maxScroll - 200) _parts.loadMore();
}

}  // namespace bramet

/*
 * Lists the songs with a check box each and keeps the set of those left out, as indices from 0 in
 * list order. Ticks and the "all" button both go through _set(), which refuses a set that would
 * leave nothing to print, and otherwise stores it, redraws and tells the caller. refresh() sets
 * the check boxes from code, so _refreshing keeps their signals from coming back as choices.
 */
#include "features/print/presentation/widgets/setlist_song_chooser.hpp"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/keep_provider_scope.hpp"
#include "features/print/presentation/print_texts.hpp"
#include "l10n/app_messages_provider.hpp"

namespace bramet {

SetlistSongChooser::SetlistSongChooser(const AppLocalizations& l10n, std::vector<ChooserSong> songs,
                                       std::set<int> skipped, std::function<void(std::set<int>)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), _skipped(std::move(skipped)), _onChange(std::move(onChange)) {
    set_name("print_song_chooser");
    _all = Gtk::make_managed<Gtk::Button>(pick(l10n, print_texts::kAllSongs));
    _all->set_name("print_choose_all");
    _all->set_relief(Gtk::RELIEF_NONE);
    // Otherwise the show_all() of the sheet would reveal the button even with no song left out;
    // refresh() alone decides.
    _all->set_no_show_all(true);
    // An empty set leaves no song out, so this ticks them all.
    _all->signal_clicked().connect([this] { _set({}); });
    for (std::size_t i = 0; i < songs.size(); ++i) {
        auto* row = Gtk::make_managed<Gtk::CheckButton>();
        row->set_name("print_choose_song_" + std::to_string(i));
        auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        // People see numbers from 1, while the widget name and the skipped set use the index from
        // 0: index 0 reads "1."
        auto* title = Gtk::make_managed<Gtk::Label>(std::to_string(i + 1) + ". " + songs[i].first);
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        lines->pack_start(*title, Gtk::PACK_SHRINK);
        // A missing artist and an empty one are treated alike: no second line, so no blank gap.
        if (songs[i].second && !songs[i].second->empty()) {
            auto* artist = Gtk::make_managed<Gtk::Label>(*songs[i].second);
            artist->set_xalign(0);
            artist->set_ellipsize(Pango::ELLIPSIZE_END);
            artist->get_style_context()->add_class("dim-label");
            artist->get_style_context()->add_class("caption");
            lines->pack_start(*artist, Gtk::PACK_SHRINK);
        }
        row->add(*lines);
        row->set_margin_top(4);
        row->set_margin_bottom(4);
        row->signal_toggled().connect([this, i = static_cast<int>(i), row] {
            if (_refreshing) return;
            // Edits a copy, so _skipped is still intact if _set() refuses the change.
            std::set<int> next = _skipped;
            if (row->get_active()) next.erase(i);
            else next.insert(i);
            _set(std::move(next));
        });
        _rows.push_back(row);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    refresh();
}

void SetlistSongChooser::_set(std::set<int> skipped) {
    // The last song in the booklet stays: a set that leaves none out is refused.
    if (static_cast<int>(skipped.size()) >= static_cast<int>(_rows.size()) && !_rows.empty()) {
        // The row just pressed is already unticked on screen, so it must be ticked again from the
        // unchanged _skipped. With three songs and {0, 1} skipped, unticking the third would make
        // a set of three and ends here; the caller is not told.
        refresh();
        return;
    }
    _skipped = std::move(skipped);
    refresh();
    if (_onChange) _onChange(_skipped);
}

void SetlistSongChooser::refresh() {
    _refreshing = true;
    // Songs still to print. With 5 rows and 4 skipped it is 1, and that one ticked row is disabled
    // so it cannot be unticked; unticked rows stay usable.
    const int checked = static_cast<int>(_rows.size()) - static_cast<int>(_skipped.size());
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const bool on = !_skipped.contains(static_cast<int>(i));
        _rows[i]->set_active(on);
        _rows[i]->set_sensitive(!(on && checked <= 1));
    }
    _all->set_visible(!_skipped.empty());
    _refreshing = false;
}

// The chosen set reaches the caller through onChange at each change, not through the sheet's
// result. The builder owns its copies of the songs and the set.
Pending<std::optional<bool>> SetlistSongChooser::show(ProviderScope& scope, std::vector<ChooserSong> songs,
                                                      std::set<int> skipped,
                                                      std::function<void(std::set<int>)> onChange) {
    return showBrametBottomSheet<bool>(
        scope, [songs = std::move(songs), skipped = std::move(skipped), onChange](ProviderScope& s,
                                                                                  SheetRef<bool>) -> Gtk::Widget& {
            const AppLocalizations& l10n = s.get(appMessagesProvider).current();
            // Made before the frame, which takes the chooser's own "all" button for its header;
            // the chooser does not pack that button itself.
            auto* chooser = Gtk::make_managed<SetlistSongChooser>(l10n, songs, skipped, onChange);
            auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
                l10n, BrametBottomSheetFrame::Parts{
                          .title = pick(l10n, print_texts::kSongsToPrint), .trailing = &chooser->allButton(), .body = chooser});
            frame->set_name("print_song_chooser_sheet");
            frame->show_all();
            return *frame;
        });
}

}  // namespace bramet

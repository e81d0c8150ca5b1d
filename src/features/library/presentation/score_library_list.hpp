#pragma once

// The body of the library tab: a header (collection name, add button), the
// "N of M songs" line while filters hide songs, and the song list with its
// letter rail, or the empty or no-match state. The owner gives the songs,
// the sort, the filters and the selection; the list computes what to show
// once per change of those and tells the owner what the user did.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/library/presentation/score_row_paint_cache.hpp"
#include "core/theme/app_theme.hpp"
#include "features/library/presentation/alphabet_scrollbar.hpp"
#include "features/library/presentation/library_view.hpp"
#include "features/library/presentation/score_row_painter.hpp"
#include "features/library/presentation/song_versions_watch.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"

namespace bramet {

struct LibraryListInputs {
    LibraryList songs;
    bool partial = false;  // the first page while the library loads
    std::string sortBy = "title";
    bool ascending = true;
    LibraryFilters filters;
    std::set<std::string> selection;  // version uuids; not empty: selection mode
    bool numbered = false;
    bool showCovers = true;
    std::string collectionName;
    std::string localeName = "en";
    TagList tags;
    ChordNotation notation = ChordNotation::angloSaxon;
    PreferredAccidentals accidentals = PreferredAccidentals::automatic;
    std::shared_ptr<const ThemeData> theme;
    // The home screen shows the letter rail only while its panel is flat.
    bool railAllowed = true;
    // A sync run goes on: an empty collection shows the syncing placeholder.
    bool syncing = false;
};

class ScoreLibraryList : public Gtk::Box {
public:
    ScoreLibraryList();
    ~ScoreLibraryList() override { *_alive = false; }

    // Its styles on `anyWidget`'s screen (once): a screen that loads them
    // before its first frame spares the list's first show a restyle of the
    // whole window. The constructor loads them too.
    static void installCss(Gtk::Widget& anyWidget);

    void setInputs(LibraryListInputs inputs);
    // Where row covers are decoded; none paints the placeholders only.
    void setCoverCache(CoverCache* cache) { _covers = cache; }
    // Where the versions of songs with several come from (their key
    // columns); none: each row shows its own version only.
    void setVersionWatch(SongVersionsWatch::Watch watch);
    // Empty until the first inputs arrive (the home page reads it while it is built).
    // New songs of a large library keep the view shown until theirs is
    // ready (see signalViewChanged).
    const LibraryView& view() const;
    // A view is being computed away from the main loop. With no view before
    // it (a large library's first songs), `view` stays empty until it lands.
    bool viewPending() const { return _pendingView.has_value(); }
    // The view changed after `setInputs` returned: a large library's new
    // songs, whose view was computed away from the main loop, are shown.
    sigc::signal<void()>& signalViewChanged() { return _viewChanged; }
    const LibraryListInputs& inputs() const { return _inputs; }
    VirtualList& list() { return *_list; }
    AlphabetScrollbar& rail() { return *_rail; }
    const Gtk::Label& bubble() const { return _bubble; }
    // The rail's letter: scroll to its row and show it in the bubble.
    void jumpToLetter(const std::string& letter);
    // The first row's slots: `pill` takes the collection name's place and
    // the free width; `filter` goes after the add button. Both managed.
    void setCollectionPill(Gtk::Widget& pill);
    // What an empty collection shows while a sync run goes on (managed).
    void setSyncingPlaceholder(Gtk::Widget& placeholder);
    void setFilterButton(Gtk::Widget& filter);
    // Puts what `wrap` gives (managed, holding the scroller) in the place of
    // the list's scroller; null leaves it. Once, before the list is shown.
    void wrapScroller(const std::function<Gtk::Widget*(Gtk::ScrolledWindow&)>& wrap);

    // A row was tapped outside selection mode: open this version.
    sigc::signal<void(const Score&, const std::string&)>& signalOpen() { return _open; }
    // Toggle this version uuid in the selection (tap in selection mode,
    // long press, right click, Menu key).
    sigc::signal<void(const std::string&)>& signalToggle() { return _toggle; }
    // A song row went down outside selection mode: load what opening it needs.
    sigc::signal<void(const Score&, const std::string&)>& signalPressed() { return _pressed; }
    // An artist row was tapped (the artist's stored name, maybe empty).
    sigc::signal<void(const LibraryArtist&)>& signalOpenArtist() { return _openArtist; }
    sigc::signal<void()>& signalAdd() { return _add; }
    sigc::signal<void()>& signalClearFilters() { return _clearFilters; }
    // A letter's row was found, just before the list jumps to it (the home
    // header scrolls out of view first).
    sigc::signal<void()>& signalLetterJump() { return _letterJump; }

    static constexpr int kSongRow = 0;
    static constexpr int kArtistRow = 1;
    static constexpr int kFooterRow = 2;
    // Rows past the last visible one whose covers are decoded ahead.
    static constexpr std::size_t kCoverLookAhead = 8;
    // From this many songs, new songs in the same order and filters, and
    // the first songs of all, are sorted away from the main loop (some 11 ms
    // at 10,000 songs); fewer take a millisecond or two and show in the same
    // turn.
    static constexpr std::size_t kViewAwaySongs = 2000;
    // Rows whose placeholders a view computed away draws when the list does
    // not know its height yet (more than a tall window shows).
    static constexpr std::size_t kRowsDrawnAhead = 16;

private:
    void rebuild();
    // Which rows' placeholders a view computed away draws, in what look.
    struct PlaceholdersAhead {
        std::shared_ptr<const ThemeData> theme;  // none: no placeholders
        double scale = 1;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    bool computeViewAway(const LibraryViewInputs& wanted);
    // On the worker.
    static std::vector<ScoreRowPaintCache::Drawn> drawPlaceholdersAhead(const LibraryView& view,
                                                                       const PlaceholdersAhead& ahead);
    void viewComputed(int request, LibraryViewInputs inputs, std::shared_ptr<const LibraryView> view,
                      std::vector<ScoreRowPaintCache::Drawn> drawn);
    void freeAway(LibraryViewCache::Held held);
    void onActivated(std::size_t row);
    void onLongPressed(std::size_t row);
    ScoreRowContent contentOf(std::size_t row) const;
    double rightInset() const;
    bool railShown() const;
    bool footerShown() const;
    std::string versionOf(std::size_t row) const;
    std::vector<ScoreVersionSummary> versionsOf(const Score& song) const;
    Glib::RefPtr<Gdk::Pixbuf> coverOf(const Score& song) const;
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> artistPictures(const LibraryArtist& artist) const;
    void warmCover(std::size_t row) const;

    LibraryListInputs _inputs;
    LibraryViewCache _cache;
    const LibraryView* _view = nullptr;
    std::map<std::string, Tag> _tagsById;
    CoverCache* _covers = nullptr;
    std::unique_ptr<SongVersionsWatch> _versions;
    // The view (by its computation count) the versions watch was last trimmed to.
    int _keptFor = -1;
    // The inputs whose view the worker computes, and the number of the
    // latest request: an older result is dropped.
    std::optional<LibraryViewInputs> _pendingView;
    int _viewRequests = 0;
    // Made with the first large library; its destruction finishes its jobs.
    std::unique_ptr<ThreadSerialWorker> _viewWorker;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    Gtk::Box _header{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label _collection;
    Gtk::Button _addButton;
    Gtk::Label _filteredCount;
    Gtk::Stack _body;
    Gtk::Overlay _listArea;
    VirtualList* _list = nullptr;
    // Layouts and generated covers of the rows, kept across frames.
    ScoreRowPaintCache _paintCache;
    AlphabetScrollbar* _rail = nullptr;
    Gtk::Label _bubble;
    Gtk::Box _empty{Gtk::ORIENTATION_VERTICAL, 12};
    // The syncing placeholder, when the app handed one in.
    Gtk::Box _syncing{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label _emptyText;
    Gtk::Button _emptyAdd;
    Gtk::Label _emptyAddLabel;
    Gtk::Box _noMatch{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label _noMatchText;
    Gtk::Button _clearButton;
    Gtk::Label _clearLabel;

    sigc::signal<void(const Score&, const std::string&)> _open;
    sigc::signal<void(const std::string&)> _toggle;
    sigc::signal<void(const Score&, const std::string&)> _pressed;
    sigc::signal<void(const LibraryArtist&)> _openArtist;
    sigc::signal<void()> _add;
    sigc::signal<void()> _clearFilters;
    sigc::signal<void()> _letterJump;
    sigc::signal<void()> _viewChanged;
};

}  // namespace bramet

#pragma once

// The hits of a web search, one row per song: on Ultimate Guitar a row opens
// the song's versions, on the other sites it fetches the song (rows ignore
// taps while one fetches). A banner says when the searched song has no exact
// match; further pages load 200 px before the end; nothing found offers
// another site. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include "features/ug_import/presentation/providers/ug_import_state.hpp"

namespace bramet {

class AppMessages;

class UGResultsListView : public Gtk::Box {
public:
    struct Parts {
        AppMessages& messages;
        bool isUltimateGuitar = false;
        std::string siteName;
        std::string lastQuery;
        std::optional<std::string> knownSongQuery;
        std::function<void(const UGGroupedResult&)> openVersions;
        std::function<void(const std::string& url)> fetch;
        std::function<void()> loadMore;
        std::function<void()> pickAnotherSite;
    };

    explicit UGResultsListView(Parts parts);

    // Shows the state's groups, its fetching row and its further-page row.
    void show(const UGImportSearchResults& state, const std::set<std::string>& lyricsOnly);
    Gtk::ListBox& list() { return _list; }
    Gtk::ScrolledWindow& scroller() { return _scroller; }

private:
    struct Row;
    void rebuild(const UGImportSearchResults& state);
    void refreshRows(const std::set<std::string>& lyricsOnly);
    void onScroll();
    void activate(std::size_t index);

    Parts _parts;
    Gtk::ScrolledWindow _scroller;
    Gtk::ListBox _list;
    Gtk::Box* _empty = nullptr;
    Gtk::Widget* _banner = nullptr;
    Gtk::ListBoxRow* _loadingRow = nullptr;
    std::vector<UGGroupedResult> _groups;
    std::vector<std::unique_ptr<Row>> _rows;
    std::optional<std::string> _fetchingUrl;
    bool _fetchingMore = false;
    bool _built = false;
};

}  // namespace bramet

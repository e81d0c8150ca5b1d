#pragma once

// LiveSearchCard: the search of the whole library in live mode's setlist
// menu. The field's query takes effect 250 ms after the last keystroke (at
// once when cleared); an empty query lists the whole library by title, any
// other the library's search results, read on the database worker and put
// into the library cache (an older query's answer is dropped). Rows of
// 60 px: title, artist, and the song's place in the setlist ("no. 3") or
// its key. A song of the setlist jumps to its entry, any other opens as a
// guest. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/providers/timer_source.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/songs/data/score_repository.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class CoverCache;
class ScoreListController;
class VirtualList;

// The library's answers to one query after another; only the newest
// query's answer is passed on. With the library list at hand (`library`),
// the search ranks the rows and takes the records it finds there instead of
// reading every matching song's row again.
class LiveScoreSearch {
public:
    using Answer = std::function<void(Outcome<std::vector<Score>>)>;
    LiveScoreSearch(std::shared_ptr<ScoreRepository> scores, ScoreMemoryCache* cache,
                    ScoreListController* library = nullptr);
    ~LiveScoreSearch();
    // An empty (trimmed) query answers an empty list at once.
    void search(const std::string& query, Answer answer);
    void cancel() { ++_generation; }

private:
    std::shared_ptr<ScoreRepository> _scores;
    ScoreMemoryCache* _cache;
    ScoreListController* _library;
    int _generation = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class LiveSearchCard : public Gtk::Box {
public:
    static constexpr double kRowHeight = 60;
    static constexpr std::chrono::milliseconds kDebounce{250};

    struct Services {
        TimerSource& timers;
        AppMessages& messages;
        ThemeDataHolder& theme;
        ScoreListController* library = nullptr;
        std::shared_ptr<ScoreRepository> scores;
        ScoreMemoryCache* cache = nullptr;
        double screenHeight = 800;
        // The rows' covers; none: the rows show no cover (covers switched off).
        CoverCache* covers = nullptr;
    };
    struct Inputs {
        std::map<std::string, int> indexByScoreUuid;
        std::function<void()> onClose;
        std::function<void(int)> onJumpToItem;
        std::function<void(std::shared_ptr<const Score>)> onOpenGuest;
        std::function<void(bool)> onFocusChanged;
    };

    LiveSearchCard(Services services, Inputs inputs);
    ~LiveSearchCard() override;

    Gtk::Entry& field() { return _field; }
    // "loading", "error", "empty" or "rows".
    std::string state() const;
    const std::string& queryInEffect() const { return _query; }
    // The rows shown: the library by title before a query, else the matches.
    const std::vector<const Score*>& rows() const { return *_rows; }
    std::string message() const { return _message.get_text(); }
    // A row chosen (tap, Enter).
    void activate(std::size_t row);
    // The trailing text of a row: "no. 3" for a song of the setlist, else its key.
    std::string badgeOf(const Score& score) const;
    int searchesStarted() const { return _searches; }

private:
    void onTextChanged();
    void applyQuery(std::string query);
    void showLibrary();
    // `rows` point into records that `rows` keeps alive.
    void showRows(std::shared_ptr<const std::vector<const Score*>> rows);
    void showMessage(const std::string& text, const std::string& state);
    void paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, double width, double height,
                  bool hovered);

    Services _services;
    Inputs _in;
    LiveScoreSearch _search;
    Gtk::Entry _field;
    Gtk::Button* _clear = nullptr;
    Gtk::Stack _results;
    Gtk::Label _message;
    VirtualList* _list = nullptr;
    Gtk::ScrolledWindow* _scroller = nullptr;
    std::string _query;
    std::string _messageKind;
    std::shared_ptr<const std::vector<const Score*>> _rows = std::make_shared<const std::vector<const Score*>>();
    std::unique_ptr<TimerHandle> _debounce;
    int _searches = 0;
    double _maxListHeight = 300;
    Subscriptions _connections;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

#pragma once

// The web import screen on "/web-import": search the chosen song site, or
// paste a song link to fetch it at once; pick a hit and the song goes to the
// editor as a draft (or to the caller of the request). The site button
// changes the site; a site's legal notice is asked once before its first use.
// Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtkmm/box.h>

#include "core/providers/timer_source.hpp"
#include "core/theme/theme_providers.hpp"
#include "core/utils/task.hpp"
#include "features/songs/domain/song_site.hpp"
#include "features/ug_import/presentation/providers/ug_import_state.hpp"

namespace Gtk {
class Button;
class Label;
class Revealer;
class Stack;
class ToggleButton;
}  // namespace Gtk

namespace bramet {

class AppMessages;
class BrametSearchField;
class KeyValueUGDisclaimerService;
class LyricsOnlySongs;
class ProviderScope;
class Router;
class SheetHost;
class SnackBarHost;
class SongSiteController;
class UGImportController;
class UGResultsListView;
class UgPlaylistHintCard;
struct RouteState;

class UGSearchView : public Gtk::Box {
public:
    struct Deps {
        Router& router;
        AppMessages& messages;
        TimerSource& timers;
        UGImportController& controller;
        SongSiteController& sites;
        KeyValueUGDisclaimerService& disclaimers;
        LyricsOnlySongs& lyricsOnly;
        ThemeDataHolder* theme = nullptr;
        SheetHost* sheets = nullptr;
        SnackBarHost* snackBars = nullptr;
        ProviderScope* scope = nullptr;
        std::string pageKey;  // this page's key, to tell whether it is on top
    };

    static constexpr std::chrono::milliseconds kDebounce{500};
    static const std::array<const char*, 4> kTypeFilters;

    UGSearchView(Deps deps, UGImportRequest request);
    ~UGSearchView() override;

    BrametSearchField& field() { return *_field; }
    // The result list on screen asked of the site again, past the cache;
    // nothing while no list is shown.
    void refreshResults();

private:
    void buildTopBar(Gtk::Box& column);
    void buildBodies();
    Task<void> start();
    Task<bool> checkDisclaimer(SongSite site, bool leaveOnDecline);
    Task<void> pickSite(SongSite current);
    void onSearchChanged(const std::string& text);
    void search();
    bool openLink(const std::string& text);
    void clearForLink();
    std::optional<std::string> knownSongQuery() const;
    SongSite currentSite() const;
    void onSiteChanged();
    void onState(const UGImportStateRef& state);
    void showBody(const UGImportState& state);
    void showError(const UGImportError& error);
    void handOver(const UGImportTabPreview& preview);
    bool isTop() const;
    // Whether Classic Country's index has seen its whole site.
    bool classicCountryIndexComplete() const;
    void setFieldText(const std::string& text);
    // The screen's texts again, in the language of the moment.
    void retitle();

    Deps _deps;
    UGImportRequest _request;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    BrametSearchField* _field = nullptr;
    Gtk::Button* _siteButton = nullptr;
    Gtk::Label* _siteLabel = nullptr;
    Gtk::Button* _filterButton = nullptr;
    Gtk::Widget* _refreshIsland = nullptr;
    Gtk::Revealer* _chips = nullptr;
    std::vector<Gtk::ToggleButton*> _chipButtons;
    Gtk::Stack* _stack = nullptr;
    Gtk::Label* _idleTitle = nullptr;
    Gtk::Label* _idleLine = nullptr;
    Gtk::Button* _refreshButton = nullptr;
    UgPlaylistHintCard* _hintCard = nullptr;
    Gtk::Box* _resultsBox = nullptr;
    Gtk::Label* _indexNotice = nullptr;
    UGResultsListView* _results = nullptr;
    std::string _resultsFor;  // site and query the list was built for
    Gtk::Box* _errorBox = nullptr;
    std::set<std::string> _selectedTypes;
    std::unique_ptr<TimerHandle> _debounce;
    std::optional<std::string> _openedLink;
    std::string _lastQuery;
    bool _settingText = false;
    // The field's text at the last change: a link that arrives whole (pasted,
    // dropped) opens at once, one typed key by key only after the pause.
    std::size_t _lastLength = 0;
    UGImportStateRef _previous;
    std::vector<sigc::connection> _connections;
};

Gtk::Widget* buildWebImportRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet

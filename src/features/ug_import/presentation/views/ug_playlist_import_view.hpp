#pragma once

// The playlist import screen on "/web-import/playlist" (the extra is the
// canonical playlist link): asks for the Ultimate Guitar notice once, reads
// the playlist, lets the user choose songs and whether to make a setlist of
// them, and shows each song's progress while the import runs. Leaving during
// a run asks first; the import stops with the screen. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/theme/theme_providers.hpp"
#include "core/utils/task.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_state.hpp"

namespace Gtk {
class Button;
class Image;
class Label;
class ProgressBar;
class Stack;
class Switch;
}  // namespace Gtk

namespace bramet {

class AnalyticsReporter;
class AnalyticsService;
class AppMessages;
class CoverArtImage;
class CoverCache;
class FloatingIsland;
class KeyValueUGDisclaimerService;
class ProviderScope;
class Router;
class SheetHost;
class UgNoticeSlot;
class UgPlaylistEntryTile;
class UgPlaylistImportController;
struct RouteState;

class UGPlaylistImportView : public Gtk::Box {
public:
    struct Deps {
        Router& router;
        AppMessages& messages;
        KeyValueUGDisclaimerService& disclaimers;
        SheetHost* sheets = nullptr;
        ThemeDataHolder* theme = nullptr;
        CoverCache* covers = nullptr;
        AnalyticsReporter* reporter = nullptr;
        std::shared_ptr<AnalyticsService> analytics;
        std::string pageKey;
        // The wide form shows a setlist in its pane, under this full-screen page.
        std::function<bool()> isWide;
    };

    UGPlaylistImportView(Deps deps, std::string link, std::unique_ptr<UgPlaylistImportController> controller);
    ~UGPlaylistImportView() override;

    UgPlaylistImportController& controller() { return *_controller; }

private:
    Task<void> begin();
    Task<bool> checkDisclaimer();
    void startImport();
    void confirmLeave();
    bool isTop() const;
    void onState(const UgPlaylistImportState& state);
    void report(UgPlaylistImportPhase previous, const UgPlaylistImportState& state);
    void showFailure(const UgPlaylistImportState& state);
    void buildPlaylist(const UgPlaylistImportState& state);
    void showPlaylist(const UgPlaylistImportState& state);
    void showPrimaryAction(const UgPlaylistImportState& state);
    void toggleAll(const UgPlaylistImportState& state);
    void openSetlist(const std::string& uuid);
    std::string shownName(const UgPlaylistImportState& state) const;

    Deps _deps;
    std::string _link;
    std::unique_ptr<UgPlaylistImportController> _controller;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    int _reported = 0;
    UgPlaylistImportPhase _phase = UgPlaylistImportPhase::loading;
    int _backGuard = -1;
    bool _updating = false;

    Gtk::Stack* _stack = nullptr;
    Gtk::Box* _failedBox = nullptr;
    Gtk::Box* _playlistBox = nullptr;
    FloatingIsland* _actionIsland = nullptr;
    Gtk::Button* _action = nullptr;
    std::string _actionKind;
    Gtk::Label* _title = nullptr;
    Gtk::Label* _line = nullptr;
    CoverArtImage* _playlistCover = nullptr;
    Gtk::Image* _switchIcon = nullptr;
    Gtk::Label* _switchTitle = nullptr;
    Gtk::Label* _switchSubtitle = nullptr;
    Gtk::Switch* _switch = nullptr;
    Gtk::Label* _listLabel = nullptr;
    Gtk::Stack* _selectAllSlot = nullptr;
    Gtk::Button* _selectAll = nullptr;
    Gtk::ProgressBar* _progress = nullptr;
    UgNoticeSlot* _notice = nullptr;
    std::vector<UgPlaylistEntryTile*> _tiles;
    std::optional<UGPlaylist> _builtFor;
    std::vector<sigc::connection> _connections;
};

Gtk::Widget* buildWebImportPlaylistRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet

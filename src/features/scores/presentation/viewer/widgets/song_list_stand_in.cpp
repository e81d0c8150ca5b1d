/*
 * Lists the stored songs as plain buttons and opens a song's page on a click. The page watches the
 * repository for as long as it lives, and each successful read replaces the whole list, so buttons
 * are not updated in place. The add button and the keyboard shortcut run the same action. Without
 * a song repository in the scope a placeholder page is built instead.
 */
#include "features/scores/presentation/viewer/widgets/song_list_stand_in.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/keys.hpp"
#include "core/router/route_state.hpp"
#include "features/import/presentation/views/add_new_score_bottom_sheet.hpp"
#include "features/scores/data/score_repository.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

class SongListStandIn : public Gtk::Box {
public:
    SongListStandIn(ScoreRepository& scores, Router& router, AppMessages& messages, std::function<void()> addSong)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _router(router), _list(Gtk::ORIENTATION_VERTICAL, 2) {
        set_name("song_list_stand_in");
        // The home screen's add button, until the home screen replaces this page.
        _add.set_name("home_add_song");
        bindText(_add, messages, [](const AppLocalizations& l10n) {
            return pick(l10n, {"Add song", "Añadir canción", "Aggiungi brano"});
        });
        _add.set_halign(Gtk::ALIGN_END);
        _add.set_margin_end(16);
        _add.set_margin_top(12);
        _add.signal_clicked().connect(std::move(addSong));
        pack_start(_add, Gtk::PACK_SHRINK);
        _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _list.set_margin_start(16);
        _list.set_margin_end(16);
        _list.set_margin_top(12);
        _list.set_margin_bottom(100);  // clear of the floating bottom bar
        _scroller.add(_list);
        pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
        // The callback holds its own share of the flag, because a read may still be delivered
        // after the page is gone, and this must not be touched then.
        auto alive = _alive;
        _subscription = scores.watchScores([this, alive](Outcome<std::vector<Score>> songs) {
            if (!*alive) return;
            // A failed read is logged and leaves the last list standing.
            if (!songs.ok()) {
                AppLogger::error("Song list not readable: " + songs.errorMessage(), "Viewer");
                return;
            }
            show(songs.value());
        });
        show_all();
    }
    ~SongListStandIn() override {
        *_alive = false;
        _subscription.cancel();
    }

private:
    void show(const std::vector<Score>& songs) {
        // The buttons are managed, so taking them out of the list also destroys them; get_children
        // returns its own vector, which the removals do not disturb.
        for (auto* child : _list.get_children()) _list.remove(*child);
        for (const auto& song : songs) {
            std::string title = song.title();
            if (song.artist()) title += " — " + *song.artist();
            auto* button = Gtk::manage(new Gtk::Button(title));
            button->set_relief(Gtk::RELIEF_NONE);
            // The button makes this label itself, so it is reached through get_child and a cast; 0
            // puts the text at the start instead of the centre.
            if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) label->set_xalign(0);
            button->set_name("song_" + song.uuid());
            std::string location = "/score/" + song.uuid();
            // location is copied into the handler, as songs is only lent for this call.
            button->signal_clicked().connect([this, location] { _router.push(location); });
            _list.pack_start(*button, Gtk::PACK_SHRINK);
        }
        _list.show_all();
    }

    Router& _router;
    Gtk::Button _add;
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _list;
    StreamSubscription _subscription;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

Gtk::Widget* buildSongListStandInPage(const RouteState& state, ProviderScope& scope) {
    std::shared_ptr<ScoreRepository> scores;
    try {
        scores = scope.share(scoreRepositoryProvider);
    } catch (const ProviderError&) {
        // A scope without a library (the root's own pictures): nothing to list.
        return buildPlaceholderPage("Homepage", state);
    }
    // Used twice, by the button and by Ctrl+N. It keeps the scope by reference, so the scope must
    // still be there when either is used.
    auto addSong = [&scope] { showAddSongSheet(scope); };
    auto* page = Gtk::manage(
        new SongListStandIn(*scores, scope.get(appRouterProvider), scope.get(appMessagesProvider), addSong));
    attachDesktopShortcuts(*page, scope.get(windowKeysProvider), scope.get(appRouterProvider),
                           {{GDK_KEY_n, GDK_CONTROL_MASK, addSong}});
    return page;
}

}  // namespace bramet

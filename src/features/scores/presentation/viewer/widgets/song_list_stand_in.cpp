#include "features/scores/presentation/viewer/widgets/song_list_stand_in.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/route_state.hpp"
#include "features/scores/data/score_repository.hpp"

namespace bramet {

namespace {

class SongListStandIn : public Gtk::ScrolledWindow {
public:
    SongListStandIn(ScoreRepository& scores, Router& router) : _router(router), _list(Gtk::ORIENTATION_VERTICAL, 2) {
        set_name("song_list_stand_in");
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        _list.set_margin_start(16);
        _list.set_margin_end(16);
        _list.set_margin_top(12);
        _list.set_margin_bottom(100);  // clear of the floating bottom bar
        add(_list);
        auto alive = _alive;
        _subscription = scores.watchScores([this, alive](Outcome<std::vector<Score>> songs) {
            if (!*alive) return;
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
        for (auto* child : _list.get_children()) _list.remove(*child);
        for (const auto& song : songs) {
            std::string title = song.title();
            if (song.artist()) title += " — " + *song.artist();
            auto* button = Gtk::manage(new Gtk::Button(title));
            button->set_relief(Gtk::RELIEF_NONE);
            if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) label->set_xalign(0);
            button->set_name("song_" + song.uuid());
            std::string location = "/score/" + song.uuid();
            button->signal_clicked().connect([this, location] { _router.push(location); });
            _list.pack_start(*button, Gtk::PACK_SHRINK);
        }
        _list.show_all();
    }

    Router& _router;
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
    return Gtk::manage(new SongListStandIn(*scores, scope.get(appRouterProvider)));
}

}  // namespace bramet

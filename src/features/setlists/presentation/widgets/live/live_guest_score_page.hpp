#pragma once

// LiveGuestScorePage: a library song shown over the setlist in live mode.
// It loads the version's own settings into the app-wide holder (no setlist
// overrides), and a version from the library list, which carries no
// content, is read in full first: the page is empty until it comes, and
// shows the version it was given if it cannot be read. Main thread only.

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>

#include "features/songs/presentation/providers/score_by_id.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/song/presentation/live_ui_state.hpp"
#include "features/setlists/presentation/widgets/live/live_page_services.hpp"

namespace bramet {

class LiveGuestScorePage : public Gtk::EventBox {
public:
    struct Inputs {
        std::shared_ptr<const Score> score;
        bool controlsVisible = true;
        LiveUiState uiState = LiveUiState::normal;
        bool lyricsOnly = false;
        std::function<void()> onEnterFocus;
        std::function<void()> onSingleTap;
        std::function<void()> onInteraction;
        std::function<void(bool)> onAutoscrollChanged;
    };
    // The version read in full, by uuid (none: the page shows what it got).
    using ScoreById = std::function<std::shared_ptr<ScoreByIdStream>(const std::string&)>;

    LiveGuestScorePage(LivePageServices& services, ScoreById scoreById, Inputs inputs);
    ~LiveGuestScorePage() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return _in; }
    InteractiveScoreViewer* viewer() { return _viewer.get(); }
    // The version shown now (the loaded one once it came).
    std::shared_ptr<const Score> shown() const { return _shown; }

private:
    void watch();
    void render();

    LivePageServices& _services;
    ScoreById _scoreById;
    Inputs _in;
    std::shared_ptr<const Score> _shown;
    std::shared_ptr<ScoreByIdStream> _stream;
    std::unique_ptr<InteractiveScoreViewer> _viewer;
    Subscriptions _streamConnections;
};

}  // namespace bramet

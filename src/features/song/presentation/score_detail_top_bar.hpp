#pragma once

// The song screen's floating top bar: on the left an island with the back
// button and, for a song with more than one version, the version pill; on
// the right the actions island (Listen, Edit, Settings) with the one-time
// listen hint under it; below the row, the audio mini player when one is
// open. Hiding fades it out (250 ms) while it slides up by 1.5 times its
// height (300 ms); while hidden it takes no input: its actions do nothing
// from the moment it starts to hide, and it leaves the screen once faded.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <string>

#include "core/layout/animator.hpp"
#include "core/layout/pane_scope.hpp"
#include "core/presentation/widgets/stage_icon_button.hpp"
#include "core/presentation/widgets/floating_island.hpp"

namespace Gtk {
class Button;
}

namespace bramet {

class ScoreDetailTopBar : public PlainBin {
public:
    struct Actions {
        std::function<void()> listen;
        std::function<void()> manageListening;
        std::function<void()> edit;      // none: no Edit button (the example song)
        std::function<void()> settings;
        std::function<void()> interacted;
    };

    ScoreDetailTopBar(TimerSource& timers, Gtk::Widget& backButton, Actions actions);

    // The pill (or nothing) beside the back button.
    void setVersionMenu(Gtk::Widget* menu);
    // With no score the three actions are disabled.
    void setScoreLoaded(bool loaded);
    void setTooltips(const std::string& listen, const std::string& edit, const std::string& settings);
    // The listen hint laid under the actions island (none: removed).
    void setListenHint(Gtk::Widget* hint);
    // The audio mini player under the row (none: removed).
    void setAudioPlayer(Gtk::Widget* player);

    void setShown(bool shown);
    bool shown() const { return _shown; }
    // How far it is slid up now, in px, and its opacity (tests and screenshots).
    double slide() const { return _slide; }

    StageIconButton& listenButton() { return *_listen; }
    Gtk::Button* editButton() { return _edit; }
    Gtk::Button& settingsButton() { return *_settings; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void applyProgress(double fadeT, double slideT);

    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 8};
    FloatingIsland _backIsland;
    Gtk::Box _versionSlot{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Overlay _actionsArea;
    FloatingIsland _actionsIsland;
    Gtk::Box _audioSlot{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Widget* _hint = nullptr;
    StageIconButton* _listen = nullptr;
    Gtk::Button* _edit = nullptr;
    Gtk::Button* _settings = nullptr;
    Animator _fade;
    Animator _slideAnimation;
    bool _shown = true;
    double _fadeFrom = 1, _slideFrom = 0;
    double _opacity = 1;
    double _slide = 0;
};

}  // namespace bramet

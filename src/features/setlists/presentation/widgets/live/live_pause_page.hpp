#pragma once

// LivePausePage: a break or a stage note of the setlist in live mode, as one
// large card: its icon, its label (or "Break" / "Stage note"), the length of
// a break and the next song's title. The whole page takes taps and double
// taps; while it is the page in view its pedal keys step the song.
// Main thread only.

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/presentation/widgets/live/live_page_services.hpp"

namespace bramet {

class AppIcon;
class PedalListener;
class TapDetector;

class LivePausePage : public Gtk::EventBox {
public:
    struct Inputs {
        SetlistItem item;
        std::optional<std::string> nextSongTitle;
        bool isActive = false;
        std::function<void()> onTap;
        std::function<void()> onDoubleTap;
        std::function<void(int)> onSongStep;
    };

    LivePausePage(LivePageServices& services, Inputs inputs);
    ~LivePausePage() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return _in; }
    TapDetector& taps() { return *_taps; }
    // A pedal or key as the listener passes it on (tests feed actions here).
    void onPedal(PedalAction action);

private:
    void show();

    LivePageServices& _services;
    Inputs _in;
    AppIcon* _icon = nullptr;
    Gtk::Label _label;
    Gtk::Label _length;
    Gtk::Label _next;
    std::unique_ptr<TapDetector> _taps;
    std::unique_ptr<PedalListener> _pedals;
    sigc::connection _messagesConnection;
};

}  // namespace bramet

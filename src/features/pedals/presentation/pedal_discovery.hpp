#pragma once

// Offers pedal set-up when a key or MIDI press arrives that no pedal action
// has, outside text entry and off the pedal page: "You pressed B. Is it a
// pedal?" with "Set up", which opens the pedal page on that key. Only keys
// that nothing in the app took are asked about: Delete on a list, Enter on a
// button or a shortcut never bring the question up. Asks at most
// once per device in a run and gives up on a device for good after one Set up
// or three prompts let go. Never takes a key. Lives at the app's root for the
// whole run, so MIDI listening is on from start-up. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include "core/presentation/root_chain.hpp"
#include "features/pedals/domain/key_device.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"

namespace bramet {

class AnalyticsService;
class AppMessages;
class AppSettingsNotifier;
class PedalPromptStore;
class PhysicalKeyboard;
class Router;
class SnackBarHost;
class TimerSource;
class WindowKeys;

class PedalDiscovery final : public RootRoutine {
public:
    explicit PedalDiscovery(ProviderScope& scope);
    ~PedalDiscovery() override;

    bool busy() const { return _busy; }

private:
    void attach();
    bool onKey(const GdkEventKey& event);
    void onMidi(const MidiPress& press);
    using FindDevice = std::function<void(std::function<void(std::optional<KeyDevice>)>)>;
    void consider(std::int64_t keyId, FindDevice findDevice, bool keyboard);
    void ask(std::int64_t keyId, std::optional<KeyDevice> device);
    void finish();

    // Resolved when used, not when the root is built: the root's routines
    // must not change the order in which the app's holders are made.
    ProviderScope& _scope;
    Gtk::Widget& _root;
    sigc::connection _placed;
    sigc::connection _keyConnection;
    Gtk::Widget* _window = nullptr;
    std::unique_ptr<MidiInput::Subscription> _midi;
    std::set<std::string> _asked;
    bool _busy = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

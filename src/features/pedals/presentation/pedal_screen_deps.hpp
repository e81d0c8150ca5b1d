#pragma once

// What the pedal page and its sheets use. The holders belong to the app's
// scope and outlive every screen that gets them. Main thread only.

#include <memory>

#include "features/settings/domain/pedal_bindings.hpp"

namespace bramet {

class AppMessages;
class AppSettingsNotifier;
class BleMidiPedalsNotifier;
class MidiInput;
class PedalPromptStore;
class PhysicalKeyboard;
class SheetHost;
class SnackBarHost;
class TimerSource;
class WindowKeys;
template <typename T>
class Observable;
struct ThemeData;

struct PedalScreenDeps {
    AppSettingsNotifier& settings;
    AppMessages& messages;
    Observable<std::shared_ptr<const ThemeData>>& theme;
    WindowKeys& keys;
    TimerSource& timers;
    SheetHost& sheets;
    SnackBarHost& snackBars;
    MidiInput& midi;
    PedalPromptStore& prompts;
    PhysicalKeyboard& keyboard;
    BleMidiPedalsNotifier& blePedals;
};

// The bindings of the loaded settings, or the defaults while none are loaded.
PedalBindings bindingsInEffect(AppSettingsNotifier& settings);

}  // namespace bramet

#pragma once

// What live mode's pages share: the timers, texts and theme, the pedal
// keys, the one viewer-settings holder and how a reading surface is made.
// Main thread only.

#include <chrono>
#include <functional>
#include <memory>

#include "core/providers/timer_source.hpp"
#include "core/theme/theme_controller.hpp"
#include "features/settings/domain/pedal_bindings.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class MidiInput;
class Router;
class SheetHost;
class SnackBarHost;
class TapClaims;
class ViewerSettingsNotifier;
class WindowKeys;

struct LivePageServices {
    TimerSource& timers;
    AppMessages& messages;
    ThemeDataHolder& theme;
    // Pedals and keys; none: the pages take none.
    WindowKeys* keys = nullptr;
    MidiInput* midi = nullptr;  // MIDI pedals; none: keys only
    Router* router = nullptr;
    std::function<PedalBindings()> pedalBindings = [] { return PedalBindings::defaults(); };
    std::function<std::chrono::milliseconds()> now;  // monotonic
    TapClaims* claims = nullptr;
    SheetHost* sheets = nullptr;
    SnackBarHost* snackBars = nullptr;
    ViewerSettingsNotifier* settings = nullptr;
    std::function<std::unique_ptr<InteractiveScoreViewer>(InteractiveViewerInputs)> makeViewer;
};

}  // namespace bramet

#pragma once

// The Bluetooth MIDI part of the pedal page: each remembered pedal with its
// connection status (a pedal not connected is tried again on a tap), a
// button to forget it with Undo, and the tile that adds one through the
// platform's chooser. Shows nothing at all where Bluetooth MIDI is not
// supported. Follows the pedals holder on its own, so it is not rebuilt with
// the page. Main thread only.

#include <memory>

#include <gtkmm/box.h>

#include "features/pedals/domain/ble_midi_pedal.hpp"

namespace bramet {

class AppLocalizations;
class AppMessages;
class BleMidiPedalsNotifier;
class SnackBarHost;
class TimerSource;
struct ThemeData;

class BluetoothMidiSection : public Gtk::Box {
public:
    BluetoothMidiSection(BleMidiPedalsNotifier& pedals, AppMessages& messages, const ThemeData* theme,
                         SnackBarHost& snackBars, TimerSource& timers);
    ~BluetoothMidiSection() override;

    bool adding() const { return *_adding; }

private:
    void show(const BleMidiPedals& value);
    void add();
    void forget(const BleMidiPedal& pedal);

    BleMidiPedalsNotifier& _pedals;
    AppMessages& _messages;
    const ThemeData* _theme;
    SnackBarHost& _snackBars;
    TimerSource& _timers;
    std::shared_ptr<bool> _adding = std::make_shared<bool>(false);
};

// The name a pedal is shown by: its own, or "MIDI pedal" when it has none.
std::string bleMidiPedalName(const AppLocalizations& l10n, const BleMidiPedal& pedal);

}  // namespace bramet

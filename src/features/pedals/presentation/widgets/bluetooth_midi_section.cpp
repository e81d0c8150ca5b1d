/*
 * Shows the remembered Bluetooth MIDI pedals with their status and lets the user connect, add and
 * forget them. The tiles are rebuilt from the notifier's state at each change, so the section
 * keeps no list of its own. Taps go to the notifier, and the new status comes back through the
 * same signal. Adding and forgetting finish later, maybe after the section is gone, so their
 * callbacks hold the app-wide objects and copies, not the section.
 */
#include "features/pedals/presentation/widgets/bluetooth_midi_section.hpp"

#include <gtkmm/button.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/theme/app_icon.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr std::chrono::milliseconds kBarFor{4000};
constexpr int kBluetoothPalette = 4;

std::string statusText(const AppLocalizations& l10n, BleMidiStatus status) {
    switch (status) {
        case BleMidiStatus::connecting: return pick(l10n, {"Connecting…", "Conectando…", "Collegamento…"});
        case BleMidiStatus::connected: return pick(l10n, {"Connected", "Conectado", "Collegato"});
        case BleMidiStatus::disconnected: break;
    }
    // Shared by disconnected, which breaks out of the switch, and by a value outside the
    // enumerators.
    return pick(l10n, {"Not connected: switch it on and tap here", "No conectado: enciéndelo y toca aquí",
                       "Non collegato: accendilo e tocca qui"});
}

// The chooser speaks the app's language: "es" and "it", else English.
std::string languageOf(const AppLocalizations& l10n) {
    return pick(l10n, {"en", "es", "it"});
}

}  // namespace

// A pedal may come without a name; the tiles and the snack bars then use the same translated
// fallback.
std::string bleMidiPedalName(const AppLocalizations& l10n, const BleMidiPedal& pedal) {
    return pedal.name.empty() ? pick(l10n, {"MIDI pedal", "Pedal MIDI", "Pedale MIDI"}) : pedal.name;
}

BluetoothMidiSection::BluetoothMidiSection(BleMidiPedalsNotifier& pedals, AppMessages& messages,
                                           const ThemeData* theme, SnackBarHost& snackBars, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      _pedals(pedals),
      _messages(messages),
      _theme(theme),
      _snackBars(snackBars),
      _timers(timers) {
    set_name("pedal_ble_section");
    // A widget is trackable by sigc, so this connection ends with the section and a later change
    // cannot call into a destroyed one.
    _pedals.state().signalChanged().connect(sigc::mem_fun(*this, &BluetoothMidiSection::show));
    // The signal tells only of later changes, so the present value is shown by hand.
    show(_pedals.state().get());
}

BluetoothMidiSection::~BluetoothMidiSection() = default;

// Rebuilds everything from the value: with two pedals it makes three tiles, the last one for
// adding; with none, just that one.
void BluetoothMidiSection::show(const BleMidiPedals& value) {
    for (auto* child : get_children()) remove(*child);  // managed: goes with it
    // While unsupported, the flag keeps a show_all on a parent from bringing the empty section
    // back. It has to be off again before the show_all at the end, which would otherwise do
    // nothing.
    set_no_show_all(!value.supported);
    if (!value.supported) {
        hide();
        return;
    }
    const AppLocalizations& l10n = _messages.current();
    pack_start(*Gtk::make_managed<SettingsSectionLabel>(
                   pick(l10n, {"Bluetooth MIDI pedals", "Pedales Bluetooth MIDI", "Pedali Bluetooth MIDI"})),
               Gtk::PACK_SHRINK);
    std::vector<GroupedTile*> tiles;
    for (const auto& entry : value.pedals) {
        // A copy, because the click handler below runs after this call, when the value may have
        // been replaced.
        const BleMidiPedal pedal = entry.pedal;
        const std::string name = bleMidiPedalName(l10n, pedal);
        auto* forget = Gtk::make_managed<Gtk::Button>();
        forget->set_name("pedal_ble_forget");
        forget->set_relief(Gtk::RELIEF_NONE);
        forget->add(*Gtk::make_managed<AppIcon>("close", 20));
        forget->set_tooltip_text(pick(l10n, {"Forget ", "Olvidar ", "Dimentica "}) + name);
        // The button holds only an icon, so a screen reader needs the text from here.
        forget->get_accessible()->set_name(forget->get_tooltip_text());
        forget->signal_clicked().connect([this, pedal] { this->forget(pedal); });
        std::function<void()> onTap;
        // Only a disconnected pedal gets a tap action; for the others onTap stays empty. The tap
        // starts an attempt for each pedal not connected, not just for this one.
        if (entry.status == BleMidiStatus::disconnected) onTap = [this] { _pedals.reconnect(); };
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = name,
            .subtitle = statusText(l10n, entry.status),
            .leading = makeSettingsBadge(
                entry.status == BleMidiStatus::connected ? "bluetooth_connected" : "bluetooth_disabled",
                kBluetoothPalette, _theme),
            .trailing = forget,
            .onTap = std::move(onTap),
        });
        // The address tells apart two pedals that have the same name.
        tile->set_name("pedal-ble-" + pedal.address);
        tiles.push_back(tile);
    }
    auto* addTile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Connect a Bluetooth MIDI pedal", "Conectar un pedal Bluetooth MIDI",
                             "Collega un pedale Bluetooth MIDI"}),
        .subtitle = pick(l10n, {"For pedals in MIDI mode. Pedals that act as a keyboard pair from the phone's "
                                "Bluetooth settings.",
                                "Para pedales en modo MIDI. Los que funcionan como teclado se emparejan desde los "
                                "ajustes Bluetooth del teléfono.",
                                "Per i pedali in modalità MIDI. Quelli che fanno da tastiera si abbinano dalle "
                                "impostazioni Bluetooth del telefono."}),
        .leading = makeSettingsBadge("add", kBluetoothPalette, _theme),
        .onTap = [this] { add(); },
        .chevron = false,
    });
    addTile->set_name("pedal-ble-add");
    tiles.push_back(addTile);
    pack_start(*Gtk::make_managed<TileGroup>(tiles), Gtk::PACK_SHRINK);
    set_no_show_all(false);
    show_all();
}

void BluetoothMidiSection::add() {
    // The flag is held by a shared pointer: the callback below resets it even if the section has
    // been destroyed meanwhile. It is set before the call, so a second tap during the wait returns
    // here.
    if (*_adding) return;  // the chooser is already up
    *_adding = true;
    // The answer may come after the page was left: it touches only app-wide
    // holders, never this section.
    auto result = _pedals.add(languageOf(_messages.current()));
    result.onDone([result, adding = _adding, &pedals = _pedals, &messages = _messages, &bars = _snackBars,
                   &timers = _timers] {
        *adding = false;
        try {
            // Only a pedal that could not be reached gets a message; the other results end here
            // without one.
            if (result.result() != BleMidiAddResult::unreachable) return;
            const auto& list = pedals.state().get().pedals;
            // The list is read when the answer comes and may have been emptied by then; back() on
            // an empty list is undefined.
            if (list.empty()) return;
            const AppLocalizations& l10n = messages.current();
            showAutoSnackBar(bars, timers,
                             {.text = bleMidiPedalName(l10n, list.back().pedal) +
                                      pick(l10n, {" isn't answering. Is it on and nearby?",
                                                  " no responde. ¿Está encendido y cerca?",
                                                  " non risponde. È acceso e vicino?"}),
                              .duration = kBarFor});
        } catch (const std::exception& e) {
            AppLogger::error("Adding a Bluetooth MIDI pedal failed", e, "Pedals");
        }
    });
}

// The pedal is copied into both callbacks, since the reference need not last until the answer or
// the Undo.
void BluetoothMidiSection::forget(const BleMidiPedal& pedal) {
    auto place = _pedals.forget(pedal);
    place.onDone([place, pedal, &pedals = _pedals, &messages = _messages, &bars = _snackBars, &timers = _timers] {
        try {
            const int index = place.result();
            // A negative place means that the pedal was not in the list, so there is nothing to
            // announce or undo.
            if (index < 0) return;
            const AppLocalizations& l10n = messages.current();
            // Undo passes on the former place: a pedal forgotten from index 1 of three is put back
            // at 1, between the other two if the list has not changed since.
            showAutoSnackBar(bars, timers,
                             {.text = bleMidiPedalName(l10n, pedal) + pick(l10n, {" forgotten", " olvidado", " dimenticato"}),
                              .actionLabel = pick(l10n, {"Undo", "Deshacer", "Annulla"}),
                              .onAction = [&pedals, pedal, index] { pedals.restore(pedal, index); },
                              .duration = kBarFor});
        } catch (const std::exception& e) {
            AppLogger::error("Forgetting a Bluetooth MIDI pedal failed", e, "Pedals");
        }
    });
}

}  // namespace bramet

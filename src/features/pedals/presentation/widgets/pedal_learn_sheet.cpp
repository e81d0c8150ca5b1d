/*
 * Shows a sheet that waits for one press and closes with its id, from the keyboard or from MIDI.
 * While open, the content holds a key handler, a MIDI subscription and a one-shot timer that
 * reveals a hint; its destructor releases all three. Both inputs end in learn(), where the first
 * press wins. Reserved keys are refused with a sentence instead. Escape takes its own way in,
 * through the sheet options and a shared pointer to the content.
 */
#include "features/pedals/presentation/widgets/pedal_learn_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <chrono>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/providers/timer_source.hpp"
#include "core/router/keys.hpp"
#include "core/theme/app_icon.hpp"
#include "features/pedals/presentation/pedal_key_ids.hpp"
#include "features/pedals/presentation/pedal_labels.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"
#include "features/pedals/presentation/widgets/pedal_css.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// How long the sheet waits without a learnt key before it suggests checking the pedal's mode.
constexpr std::chrono::milliseconds kHintAfter{6000};

// The sheet's state; the content widget owns it, so it goes with the sheet.
class LearnContent : public Gtk::Box {
public:
    LearnContent(PedalScreenDeps deps, SheetRef<std::int64_t> sheet, std::shared_ptr<LearnContent*> self)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _deps(deps), _sheet(std::move(sheet)), _self(std::move(self)) {
        *_self = this;
        set_name("pedal_learn_sheet");
        const AppLocalizations& l10n = _deps.messages.current();
        const std::string subtitle = pick(l10n, {"Press it once: Bramet remembers the key it sends.",
                                                 "Púlsalo una vez: Bramet recuerda la tecla que envía.",
                                                 "Premilo una volta: Bramet si ricorda il tasto che manda."});
        auto* icon = Gtk::make_managed<AppIcon>("keyboard", 56);
        icon->get_style_context()->add_class("pedal-learn-icon");
        icon->set_halign(Gtk::ALIGN_CENTER);
        icon->get_accessible()->set_name(subtitle);
        pack_start(*icon, Gtk::PACK_SHRINK);
        _refused = Gtk::make_managed<Gtk::Label>();
        _refused->set_name("pedal_learn_refused");
        _refused->set_line_wrap(true);
        _refused->set_justify(Gtk::JUSTIFY_CENTER);
        _refused->get_style_context()->add_class("pedal-refused");
        // Keeps the label hidden when a parent calls show_all; refuse() shows it once it has a
        // text. The hint below does the same until its timer fires.
        _refused->set_no_show_all(true);
        pack_start(*_refused, Gtk::PACK_SHRINK);
        _hint = Gtk::make_managed<Gtk::Label>(pick(
            l10n, {"Nothing happening? Many pedals have modes (iOS, Android, keyboard) that you choose by holding a "
                   "button while switching them on. Look for the keyboard mode in the manual.",
                   "¿No pasa nada? Muchos pedales tienen varios modos (iOS, Android, teclado), que se eligen "
                   "manteniendo pulsado un botón mientras los enciendes. Busca en el manual el modo teclado.",
                   "Non succede niente? Molti pedali hanno più modalità (iOS, Android, tastiera), che si scelgono "
                   "tenendo premuto un tasto mentre li accendi. Cerca nel manuale la modalità tastiera."}));
        _hint->set_name("pedal_learn_hint");
        _hint->set_line_wrap(true);
        _hint->set_max_width_chars(60);
        _hint->set_justify(Gtk::JUSTIFY_CENTER);
        _hint->get_style_context()->add_class("pedal-muted");
        _hint->set_no_show_all(true);
        pack_start(*_hint, Gtk::PACK_SHRINK);
        auto* cancel = Gtk::make_managed<Gtk::Button>(pick(l10n, {"Cancel", "Cancelar", "Annulla"}));
        cancel->set_name("pedal_learn_cancel");
        cancel->set_relief(Gtk::RELIEF_NONE);
        cancel->set_halign(Gtk::ALIGN_END);
        // Holds the sheet itself and not this widget, so the handler does not depend on the
        // content.
        cancel->signal_clicked().connect([sheet = _sheet] { sheet->dismiss(); });
        pack_start(*cancel, Gtk::PACK_SHRINK);
        set_margin_bottom(8);
        addPedalCss(*this);

        // Ahead of every other key handler: while the sheet is open the keys are its.
        _keyId = _deps.keys.addFirst([this](const GdkEventKey& event) { return onKey(event); });
        // A MIDI press goes straight to learn(): the checks for shortcuts, modifiers and reserved
        // keys concern keyboard keys only.
        _midi = _deps.midi.subscribe([this](const MidiPress& press) { learn(press.trigger.id()); });
        // A refused key does not stop the timer, so the hint can still appear under the refusal.
        _hintTimer = _deps.timers.startOneShot(kHintAfter, [this] {
            if (_learnt) return;
            _hint->show();
        });
    }

    // Clears the shared pointer first, so an Escape that comes later finds no content, then lets
    // go of the handlers that captured this object.
    ~LearnContent() override {
        *_self = nullptr;
        _deps.keys.remove(_keyId);
        _midi.reset();
        if (_hintTimer) _hintTimer->cancel();
    }

    // Escape is refused once with its sentence; pressed again it closes the sheet.
    bool onEscape() {
        // False hands Escape back to the sheet host. Only the last refused key is remembered:
        // Escape, another reserved key and Escape again refuses the second Escape too.
        if (_refusedKey == pedal_keys::escape) return false;
        refuse(pedal_keys::escape);
        return true;
    }

private:
    // True consumes the key, false passes it on. Only a learnt key is consumed: shortcut chords,
    // modifiers, Tab and keys without an id go on to the other handlers.
    bool onKey(const GdkEventKey& event) {
        try {
            if (!_sheet->isOpen() || isShortcutChord(event.state)) return false;
            auto id = pedalKeyIdOf(event.keyval);
            if (!id || isModifierOrTab(*id)) return false;
            // The reserved key gets its sentence but still travels on, so it keeps its usual
            // effect.
            if (isReservedPedalKey(*id)) {
                refuse(*id);
                return false;
            }
            learn(*id);
            return true;
        } catch (const std::exception& e) {
            // A failure is logged and the key passed on, so no standard exception leaves the
            // handler.
            AppLogger::error("Pedal key learning failed", e, "Pedals");
            return false;
        }
    }

    // Replaces the text of an earlier refusal, so the label names the key pressed last. The sheet
    // stays open for another try.
    void refuse(std::int64_t id) {
        _refusedKey = id;
        const AppLocalizations& l10n = _deps.messages.current();
        _refused->set_text(pedalKeyLabel(l10n, id) +
                           pick(l10n, {" closes the screen: pick another key.", " cierra la pantalla: elige otra tecla.",
                                       " chiude la schermata: scegli un altro tasto."}));
        _refused->show();
    }

    // Keyboard and MIDI can both deliver a press, or a pedal can send two in a row. The flag is
    // set before closing, so a second one cannot close the sheet again with another id.
    void learn(std::int64_t id) {
        if (_learnt || !_sheet->isOpen()) return;
        _learnt = true;
        if (_hintTimer) _hintTimer->cancel();
        // Last step, because the content goes away with the sheet.
        _sheet->close(id);
    }

    PedalScreenDeps _deps;
    SheetRef<std::int64_t> _sheet;
    // Shared with the Escape callback, which outlives neither knowledge of a live content nor its
    // loss: it points here from construction and is null after destruction.
    std::shared_ptr<LearnContent*> _self;
    Gtk::Label* _refused = nullptr;
    Gtk::Label* _hint = nullptr;
    int _keyId = 0;
    std::unique_ptr<MidiInput::Subscription> _midi;
    std::unique_ptr<TimerHandle> _hintTimer;
    // Empty until the first refusal, so the first Escape is always refused and explained.
    std::optional<std::int64_t> _refusedKey;
    bool _learnt = false;
};

}  // namespace

// Resolves to the learnt id, or to nothing when the sheet is closed without one. The action only
// names the title; binding the key is left to the caller.
Pending<std::optional<std::int64_t>> showPedalLearnSheet(PedalScreenDeps deps, PedalAction action) {
    // Esc reaches the sheet host before any window key handler: the content
    // answers it through the options, once it exists.
    auto content = std::make_shared<LearnContent*>(nullptr);
    SheetOptions options;
    // Before the content is built and after it is destroyed the pointer is null, and the callback
    // answers false, leaving Escape to the host.
    options.onEscape = [content] { return *content && (*content)->onEscape(); };
    return showBrametBottomSheet<std::int64_t>(
        deps.sheets,
        [deps, action, content](SheetRef<std::int64_t> sheet) -> Gtk::Widget& {
            const AppLocalizations& l10n = deps.messages.current();
            auto* body = Gtk::make_managed<LearnContent>(deps, sheet, content);
            const std::string name = pedalActionLabel(l10n, action);
            return *Gtk::make_managed<BrametBottomSheetFrame>(
                l10n, BrametBottomSheetFrame::Parts{
                          .title = pick(l10n, {"Press the pedal for “", "Pulsa el pedal para «",
                                               "Premi il pedale per «"}) +
                                   name + pick(l10n, {"”", "»", "»"}),
                          .subtitle = pick(l10n, {"Press it once: Bramet remembers the key it sends.",
                                                  "Púlsalo una vez: Bramet recuerda la tecla que envía.",
                                                  "Premilo una volta: Bramet si ricorda il tasto che manda."}),
                          .body = body});
        },
        options);
}

}  // namespace bramet

/*
 * Listens for key presses and MIDI triggers and asks whether an unbound one comes from a pedal.
 * Both inputs meet in consider, which filters the press and finds its device; ask then consults
 * the prompt store and shows the snack bar. _busy lets one question run at a time, from the device
 * lookup until the bar has closed and its outcome is handled, and presses in between are dropped.
 * So each path that ends a question early has to call finish, or no further press would be
 * considered. Asynchronous callbacks test the shared _alive flag before they touch this object.
 */
#include "features/pedals/presentation/pedal_discovery.hpp"

#include <gtkmm/window.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/analytics_providers.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/router/router.hpp"
#include "features/pedals/presentation/pedal_key_ids.hpp"
#include "features/pedals/presentation/pedal_labels.hpp"
#include "features/pedals/presentation/pedal_screen_deps.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"
#include "features/pedals/presentation/providers/pedal_prompt_store.hpp"
#include "features/pedals/presentation/providers/physical_keyboard.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr const char* kDiscoveryPrompt = "pedal_discovery";
constexpr std::chrono::milliseconds kPromptFor{8000};

AppSettingsNotifier* settingsOf(ProviderScope& scope) {
    try {
        return &scope.get(appSettingsProvider);
    } catch (const std::exception&) {
        return nullptr;  // a scope without the library's database
    }
}

// No device stays nullopt for the prompt store, distinct from a device whose id is an empty
// string.
std::optional<std::string> deviceId(const std::optional<KeyDevice>& device) {
    if (!device) return std::nullopt;
    return device->id;
}

}  // namespace

PedalDiscovery::PedalDiscovery(ProviderScope& scope) : _scope(scope), _root(scope.get(rootOverlayProvider)) {
    _placed = _root.signal_hierarchy_changed().connect(sigc::hide([this] { attach(); }));
    // The signal reports later changes only, so a root already in a window is attached here.
    attach();
    _midi = _scope.get(midiInputProvider).subscribe([this](const MidiPress& press) { onMidi(press); });
    // Held for the whole run, so remembered Bluetooth pedals load and
    // reconnect from start-up, not only once the pedal page opens.
    (void)_scope.get(bleMidiPedalsProvider);
}

PedalDiscovery::~PedalDiscovery() {
    *_alive = false;
    _placed.disconnect();
    _keyConnection.disconnect();
}

void PedalDiscovery::attach() {
    Gtk::Widget* top = _root.get_toplevel();
    // get_toplevel returns the topmost widget even when that is no window, hence the
    // get_is_toplevel test. The same window again is skipped, or its keys would be handled twice.
    if (!top || !top->get_is_toplevel() || top == _window) return;
    _keyConnection.disconnect();
    _window = top;
    // After every other handler and the focused control: a key reaches this
    // only when nothing in the app used it. Never taken here.
    _keyConnection = top->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // An exception must not pass through the C code of GTK's signal emission, so it ends
            // here in the log.
            try {
                onKey(*event);
            } catch (const std::exception& e) {
                AppLogger::error("Pedal discovery failed", e, "Pedals");
            }
            return false;
        },
        true);
}

// The result is false on each path and the handler ignores it; the work is done in consider.
bool PedalDiscovery::onKey(const GdkEventKey& event) {
    if (isShortcutChord(event.state)) return false;
    auto id = pedalKeyIdOf(event.keyval);
    // These keys are turned away before the device lookup, so they neither set _busy nor use up a
    // device's one question.
    if (!id || isReservedPedalKey(*id) || isSystemKey(*id) || isModifierOrTab(*id)) return false;
    PhysicalKeyboard& keyboard = _scope.get(physicalKeyboardProvider);
    consider(*id, [&keyboard](auto done) { keyboard.lastKeyDevice(std::move(done)); }, true);
    return false;
}

void PedalDiscovery::onMidi(const MidiPress& press) {
    // Counted before the filters in consider, so a MIDI pedal whose triggers are already bound
    // counts too.
    analyticsOf(&_scope)->trackDaily(AnalyticsEvent::pedalConnected, {{AnalyticsKey::kind, "midi"}});
    const KeyDevice device = press.keyDevice();
    // The device is known from the press, so done runs at once, inside consider; for keyboard keys
    // the platform is asked.
    consider(press.trigger.id(), [device](auto done) { done(device); }, false);
}

void PedalDiscovery::consider(std::int64_t keyId, FindDevice findDevice, bool keyboard) {
    if (_busy) return;
    if (isTypingText(dynamic_cast<Gtk::Window*>(_window))) return;
    // The pedal page handles presses itself.
    if (_scope.get(appRouterProvider).location() == "/settings/pedal") return;
    AppSettingsNotifier* settings = settingsOf(_scope);
    // Without settings the default bindings decide, so Page Down still counts as bound.
    const PedalBindings bindings = settings ? bindingsInEffect(*settings) : PedalBindings::defaults();
    if (bindings.actionForKey(keyId)) return;
    // Set before findDevice: a MIDI device answers inside the call and may reach finish at once,
    // and setting the flag afterwards would leave it true for good.
    _busy = true;
    findDevice([this, alive = _alive, keyId, keyboard](std::optional<KeyDevice> device) {
        if (!*alive) return;
        // The computer's own keyboard is no pedal: nothing to ask.
        if (keyboard && device && device->mainKeyboard) {
            finish();
            return;
        }
        // Keyboard only, as onMidi has counted its own press; a key without a known device is not
        // counted.
        if (keyboard && device) {
            analyticsOf(&_scope)->trackDaily(AnalyticsEvent::pedalConnected, {{AnalyticsKey::kind, "keyboard"}});
        }
        ask(keyId, std::move(device));
    });
}

void PedalDiscovery::ask(std::int64_t keyId, std::optional<KeyDevice> device) {
    const std::string asked = device ? device->id : std::string();
    // insert reports false for an id already there. Presses without a device share the empty id,
    // so together they get one question a run. The id is entered before the store is asked, so a
    // device the store refuses is not looked up there again.
    if (!_asked.insert(asked).second) {
        finish();
        return;
    }
    auto should = _scope.get(pedalPromptStoreProvider).shouldShow(kDiscoveryPrompt, deviceId(device));
    should.onDone([this, alive = _alive, should, keyId, device] {
        if (!*alive) return;
        bool show = false;
        try {
            // A failed read throws; show stays false and the question ends without a bar.
            show = should.result();
        } catch (const std::exception& e) {
            AppLogger::warning(std::string("Pedal prompt counters unreadable: ") + e.what(), "Pedals");
        }
        if (!show) {
            finish();
            return;
        }
        const AppLocalizations& l10n = _scope.get(appMessagesProvider).current();
        const std::string label = pedalKeyLabel(l10n, keyId);
        std::string text = pick(l10n, {"You pressed ", "Has pulsado ", "Hai premuto "}) + label;
        // The name is left out when unknown or empty: "You pressed B. Is it a pedal?" rather than
        // a dangling "on".
        if (device && !device->name.empty()) text += pick(l10n, {" on ", " en ", " su "}) + device->name;
        text += pick(l10n, {". Is it a pedal?", ". ¿Es un pedal?", ". È un pedale?"});
        PedalPromptStore& prompts = _scope.get(pedalPromptStoreProvider);
        Router& router = _scope.get(appRouterProvider);
        auto bar = showAutoSnackBar(
            _scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
            {.text = text,
             .actionLabel = pick(l10n, {"Set up", "Configurar", "Configura"}),
             .onAction =
                 [&prompts, &router, keyId, id = deviceId(device)] {
                     // Captures the store and router, not this, so Set up works without an _alive
                     // test; both have to outlive the bar.
                     prompts.markDone(kDiscoveryPrompt, id);
                     router.push("/settings/pedal", keyId);
                 },
             .duration = kPromptFor});
        bar->signalClosed().connect([this, alive = _alive, id = deviceId(device)](SnackBarClosedReason why) {
            if (!*alive) return;
            // Set up has already marked the device done, so this close only frees _busy and adds
            // no ignored count.
            if (why == SnackBarClosedReason::action) {
                finish();
                return;
            }
            auto ignored = _scope.get(pedalPromptStoreProvider).markIgnored(kDiscoveryPrompt, id);
            ignored.onDone([this, alive, ignored] {
                if (!*alive) return;
                if (ignored.failed()) AppLogger::warning("Pedal prompt counter not written", "Pedals");
                // _busy is freed only after the count is written or has failed, so the next
                // question reads settled counters.
                finish();
            });
        });
    });
}

void PedalDiscovery::finish() { _busy = false; }

}  // namespace bramet

/*
 * Builds the pedal settings page and feeds it the key and MIDI presses that arrive while it is in
 * front. Both inputs pass the listening check and meet in showPress, which stores the pressed key
 * and its action, updates the preview and starts the timer that puts the light out. The pressed
 * key and lit action live in the view, not in the preview, so newly built content can show them
 * again. Callbacks that may come late check a shared flag, which the destructor clears, before
 * they touch the page. Changes to the bindings go through the app-wide settings notifier.
 */
#include "features/pedals/presentation/views/settings_pedal_view.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/faded_scroll_view.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/keys.hpp"
#include "core/router/navigator_view.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/pedals/presentation/pedal_key_ids.hpp"
#include "features/pedals/presentation/pedal_labels.hpp"
#include "features/pedals/presentation/providers/ble_midi_pedals_notifier.hpp"
#include "features/pedals/presentation/providers/pedal_prompt_store.hpp"
#include "features/pedals/presentation/providers/physical_keyboard.hpp"
#include "features/pedals/presentation/widgets/bluetooth_midi_section.hpp"
#include "features/pedals/presentation/widgets/pedal_action_sheet.hpp"
#include "features/pedals/presentation/widgets/pedal_css.hpp"
#include "features/pedals/presentation/widgets/pedal_help_sheet.hpp"
#include "features/pedals/presentation/widgets/pedal_key_cap.hpp"
#include "features/pedals/presentation/widgets/pedal_preview.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr std::chrono::milliseconds kLitFor{700};
constexpr std::chrono::milliseconds kResetBarFor{4000};

const char* actionIcon(PedalAction action) {
    switch (action) {
        case PedalAction::forward: return "arrow_forward";
        case PedalAction::back: return "arrow_back";
        case PedalAction::nextSong: return "skip_next";
        case PedalAction::previousSong: return "skip_previous";
        case PedalAction::toggleAutoscroll: return "arrow_downward";
    }
    // Reached only by a value outside the enumerators above; without it the function would end
    // without a result.
    return "keyboard";
}

}  // namespace

Gtk::Widget* buildSettingsPedalRoutePage(const RouteState& state, ProviderScope& scope) {
    // The route's extra names the key to show at the start. It may be held as a 64-bit number or
    // as a plain int, so both types are tried; with neither, no key is shown.
    std::optional<std::int64_t> keyId = state.extraAs<std::int64_t>();
    if (!keyId) {
        if (auto small = state.extraAs<int>()) keyId = *small;
    }
    return Gtk::make_managed<SettingsPedalView>(
        SettingsPageDeps{scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                         scope.get(appRouterProvider), scope.lifetime()},
        PedalScreenDeps{scope.get(appSettingsProvider), scope.get(appMessagesProvider), scope.get(themeDataProvider),
                        scope.get(windowKeysProvider), scope.get(timerSourceProvider), scope.get(sheetHostProvider),
                        scope.get(snackBarHostProvider), scope.get(midiInputProvider),
                        scope.get(pedalPromptStoreProvider), scope.get(physicalKeyboardProvider),
                        scope.get(bleMidiPedalsProvider)},
        keyId);
}

// The handlers capture this, so the destructor has to take them out again. buildContent reads
// _pedals and _shownKey, which is why the content is built at the end, when those members are set
// and virtual calls reach this class.
SettingsPedalView::SettingsPedalView(SettingsPageDeps page, PedalScreenDeps pedals, std::optional<std::int64_t> keyId)
    : SettingsPage(page, "settings_pedal_view",
                   [](const AppLocalizations& l) {
                       return pick(l, {"Pedals and controllers", "Pedales y controladores", "Pedali e controller"});
                   },
                   true),
      _pedals(pedals),
      _shownKey(keyId) {
    _keyHandler = _pedals.keys.add([this](const GdkEventKey& event) { return handleKey(event); });
    _midi = _pedals.midi.subscribe([this](const MidiPress& press) {
        // The subscription lasts as long as the view, even while another page or a sheet covers
        // it, so each press is checked here before it counts.
        if (!listening()) return;
        // A device pressed here needs no discovery prompt any more.
        _pedals.prompts.markDone("pedal_discovery", press.keyDevice().id);
        showPress(press.trigger.id());
    });
    rebuildNow();
}

SettingsPedalView::~SettingsPedalView() {
    *_alive = false;
    // The key handler holds a bare pointer to this view and checks no flag, so it must be gone
    // before the members are.
    _pedals.keys.remove(_keyHandler);
    _midi.reset();
    if (_clearTimer) _clearTimer->cancel();
}

// True only when the view is mapped, no sheet is open and each page around it is the top of its
// own navigator. With nested navigators one covered outer page is enough to make it false.
bool SettingsPedalView::listening() {
    if (!get_mapped() || _pedals.sheets.hasOpenSheet()) return false;
    // A page pushed over this one silences it.
    for (Page* page : enclosingRoutes(*this)) {
        if (!_deps.router.isTopOfItsNavigator(page->pageKey())) return false;
    }
    return true;
}

bool SettingsPedalView::handleKey(const GdkEventKey& event) {
    try {
        // Returning false passes the key on. Chords, keys without an id and reserved keys leave
        // here before they are shown or recorded.
        if (!listening() || isShortcutChord(event.state)) return false;
        auto id = pedalKeyIdOf(event.keyval);
        if (!id || isReservedPedalKey(*id)) return false;
        PedalPromptStore& prompts = _pedals.prompts;
        // The answer may come at once or after the view is gone, so the callback holds the flag
        // and the store but not this. Without a device nothing is marked.
        _pedals.keyboard.lastKeyDevice([&prompts, alive = _alive](std::optional<KeyDevice> device) {
            if (*alive && device) prompts.markDone("pedal_discovery", device->id);
        });
        // Shown before the decision below, so a key that is then passed on still appears in the
        // preview.
        showPress(*id);
        // Keyboard users still move: Tab and the modifiers pass on, and Enter
        // or Space press the control that has the focus.
        if (isModifierOrTab(*id)) return false;
        const bool bound = bindingsInEffect(_pedals.settings).actionForKey(*id).has_value();
        // Only unbound keys get this exception: an Enter or Space bound to an action is taken even
        // when a control has the focus. Tab and the modifiers were let through above, bound or
        // not.
        if (!bound && (*id == pedal_keys::enter || *id == pedal_keys::space)) {
            // Only a focus moved there by Tab: a pedal sending Space must
            // not press whatever control the pointer clicked last.
            auto* window = _pedals.keys.window();
            auto* focus = window ? window->get_focus() : nullptr;
            // is_ancestor asks whether the focused widget lies inside this page; a focus elsewhere
            // in the window does not count.
            if (focus && window->get_focus_visible() && focus->is_ancestor(*this)) return false;
        }
        // A bound key is taken, even a system key. An unbound system key passes on, and another
        // unbound key is taken, so that trying out a pedal triggers nothing else.
        return bound || !isSystemKey(*id);
    } catch (const std::exception& e) {
        AppLogger::error("Pedal page key handling failed", e, "Pedals");
        // After a failure the key counts as not taken.
        return false;
    }
}

void SettingsPedalView::showPress(std::int64_t keyId) {
    // Each press restarts the full time: with presses at 0 and 500 ms the light goes out at 1200
    // ms, not at 700. Without the cancel, the first timer would darken the second press early.
    if (_clearTimer) _clearTimer->cancel();
    _shownKey = keyId;
    // Empty for a key without an action: the preview then gets the key with nothing lit.
    _lit = bindingsInEffect(_pedals.settings).actionForKey(keyId);
    refreshPreview();
    _clearTimer = _pedals.timers.startOneShot(kLitFor, [this, alive = _alive] {
        if (!*alive) return;
        // Only the light is cleared. _shownKey stays, so the preview still receives the last key.
        _lit.reset();
        refreshPreview();
    });
}

void SettingsPedalView::refreshPreview() {
    // _preview is null until buildContent has run. The bindings are read afresh, since they may
    // have changed since the last press.
    if (_preview) _preview->show(_lit, _shownKey, bindingsInEffect(_pedals.settings));
}

void SettingsPedalView::resetDefaults() {
    // A copy taken before the update, because Undo has to bring back the old bindings after the
    // settings have changed.
    const PedalBindings before = bindingsInEffect(_pedals.settings);
    _pedals.settings.updatePedalBindings(PedalBindings::defaults());
    const AppLocalizations& l10n = _pedals.messages.current();
    AppSettingsNotifier& settings = _pedals.settings;
    // Undo works as long as the bar shows, also after the page was left:
    // the notifier belongs to the app, not to the page.
    showAutoSnackBar(_pedals.snackBars, _pedals.timers,
                     {.text = pick(l10n, {"Default keys restored", "Teclas predeterminadas restauradas",
                                          "Tasti predefiniti ripristinati"}),
                      .actionLabel = pick(l10n, {"Undo", "Deshacer", "Annulla"}),
                      .onAction = [&settings, before] { settings.updatePedalBindings(before); },
                      .duration = kResetBarFor});
}

Gtk::Widget* SettingsPedalView::buildContent(const AppSettings& settings, const AppLocalizations& l10n) {
    const PedalBindings& bindings = settings.pedalBindings;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("pedal_content");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(24);
    column->set_margin_bottom(64);

    _preview = Gtk::make_managed<PedalPreview>(l10n, _pedals.theme);
    // A new preview starts from the stored state, so a rebuild within the 700 ms keeps the action
    // lit. The timer then reaches this preview through _preview.
    _preview->show(_lit, _shownKey, bindings);
    column->pack_start(*_preview, Gtk::PACK_SHRINK);

    // This helper and actionTile capture locals by reference and are used only during this call.
    // The tap handlers run later, so they capture this and the action by value.
    auto keysOf = [&](PedalAction action) -> Gtk::Widget* {
        const auto& keys = bindings.keysFor(action);
        if (keys.empty()) {
            auto* none = Gtk::make_managed<Gtk::Label>(pick(l10n, {"No key", "Ninguna tecla", "Nessun tasto"}));
            none->set_name("pedal_keys_none");
            none->set_xalign(0);
            none->get_style_context()->add_class("pedal-muted");
            return none;
        }
        std::vector<std::string> labels;
        for (auto key : keys) labels.push_back(pedalKeyLabel(l10n, key));
        auto* caps = Gtk::make_managed<PedalKeyCaps>(labels, true, _pedals.theme);
        caps->set_margin_top(4);
        return caps;
    };
    auto actionTile = [&](PedalAction action) {
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = pedalActionLabel(l10n, action),
            .body = keysOf(action),
            .leading = makeSettingsBadge(actionIcon(action), 11, theme()),
            .onTap = [this, action] { showPedalActionSheet(_pedals, action); },
        });
        tile->set_name("pedal-action-" + std::string(pedalActionName(action)));
        return tile;
    };

    column->pack_start(*Gtk::make_managed<SettingsSectionLabel>(pick(l10n, {"Actions", "Acciones", "Azioni"})),
                       Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{actionTile(PedalAction::forward),
                                                                               actionTile(PedalAction::back)}),
                       Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{
                           actionTile(PedalAction::nextSong), actionTile(PedalAction::previousSong),
                           actionTile(PedalAction::toggleAutoscroll)}),
                       Gtk::PACK_SHRINK);

    // Added on every platform: the section hides itself while Bluetooth MIDI is not supported.
    column->pack_start(*Gtk::make_managed<BluetoothMidiSection>(_pedals.blePedals, _pedals.messages, theme(),
                                                                _pedals.snackBars, _pedals.timers),
                       Gtk::PACK_SHRINK);

    column->pack_start(*Gtk::make_managed<SettingsSectionLabel>(pick(l10n, {"Help", "Ayuda", "Aiuto"})),
                       Gtk::PACK_SHRINK);
    std::vector<GroupedTile*> help;
    auto* helpTile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Pedal not responding?", "¿El pedal no responde?", "Il pedale non risponde?"}),
        .leading = makeSettingsBadge("help", 6, theme()),
        .onTap = [this] { showPedalHelpSheet(_pedals.sheets, _pedals.messages.current()); },
    });
    helpTile->set_name("pedal-help");
    help.push_back(helpTile);
    // Offered only when the bindings differ from the defaults, so a reset has something to change
    // and Undo something to bring back.
    if (!bindings.isDefault()) {
        auto* icon = Gtk::make_managed<AppIcon>("restart_alt", 24);
        icon->get_style_context()->add_class("bramet-secondary-text");
        auto* reset = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = pick(l10n, {"Restore default keys", "Restaurar las teclas predeterminadas",
                                 "Ripristina i tasti predefiniti"}),
            .leading = icon,
            .onTap = [this] { resetDefaults(); },
            .chevron = false,
        });
        reset->set_name("pedal-reset");
        help.push_back(reset);
    }
    column->pack_start(*Gtk::make_managed<TileGroup>(help), Gtk::PACK_SHRINK);
    addPedalCss(*column);

    auto* scroll = Gtk::make_managed<FadedScrollView>(*column);
    scroll->set_name("pedal_list");
    return scroll;
}

}  // namespace bramet

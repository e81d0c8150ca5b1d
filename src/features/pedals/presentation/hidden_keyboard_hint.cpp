/*
 * Watches the focus of the window that holds the root overlay and, when it rests in a text field,
 * runs a chain of checks that ends in a snack bar. Control goes from attach to onFocusChanged,
 * through a timer to check, and from there through two asynchronous answers: the keyboard's
 * presence and the prompt store's verdict. The wish to show is tested again after the waits, since
 * focus can move meanwhile. The callbacks that use this object share the _alive flag and read it
 * first.
 */
#include "features/pedals/presentation/hidden_keyboard_hint.hpp"

#include <gtkmm/window.h>
#include <sigc++/adaptors/hide.h>

#include "core/logging/app_logger.hpp"
#include "core/presentation/root_overlay.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/keys.hpp"
#include "features/pedals/presentation/providers/pedal_prompt_store.hpp"
#include "features/pedals/presentation/providers/physical_keyboard.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

constexpr const char* kPrompt = "pedal_hidden_keyboard";
constexpr std::chrono::milliseconds kSettle{700};
constexpr std::chrono::milliseconds kShowFor{8000};

}  // namespace

HiddenKeyboardHint::HiddenKeyboardHint(ProviderScope& scope, std::function<int()> bottomInset)
    : _scope(scope), _root(scope.get(rootOverlayProvider)), _bottomInset(std::move(bottomInset)) {
    if (!_bottomInset) _bottomInset = [] { return 0; };
    // The root can be placed in a window later or moved to another, so attach runs on each
    // hierarchy change, and once now in case it is already in one.
    _placed = _root.signal_hierarchy_changed().connect(sigc::hide([this] { attach(); }));
    attach();
}

HiddenKeyboardHint::~HiddenKeyboardHint() {
    *_alive = false;
    // Connections do not disconnect when destroyed, and these handlers capture this, so they are
    // cut by hand.
    _pending.reset();
    _placed.disconnect();
    _focus.disconnect();
}

void HiddenKeyboardHint::attach() {
    auto* window = dynamic_cast<Gtk::Window*>(_root.get_toplevel());
    // Hierarchy changes that keep the same window must not restart the timer or add a second focus
    // handler.
    if (window == _window) return;
    _focus.disconnect();
    _pending.reset();
    _window = window;
    if (!_window) return;
    // After the window's own handler, which is what moves the focus.
    _focus = _window->signal_set_focus().connect(sigc::hide([this] { onFocusChanged(); }), true);
}

// The null test comes before isTypingText, as the root may have left its window during a wait.
bool HiddenKeyboardHint::stillWanted() const { return !_shown && _window && isTypingText(_window); }

void HiddenKeyboardHint::onFocusChanged() {
    if (_shown) return;
    // Each focus change drops the running wait, so moving between two fields starts the 700 ms
    // again.
    _pending.reset();
    if (!isTypingText(_window)) return;
    // Only a focus that stays put is looked at.
    _pending = _scope.get(timerSourceProvider).startOneShot(kSettle, [this] { check(); });
}

void HiddenKeyboardHint::check() {
    if (!stillWanted()) return;
    // An on-screen keyboard is showing: nothing is hidden.
    if (_bottomInset() > 0) return;
    // The lambda holds its own copy of the _alive pointer, so the flag can still be read after
    // this object is gone.
    _scope.get(physicalKeyboardProvider).isConnected([this, alive = _alive](bool connected) {
        if (!*alive || !connected) return;
        auto should = _scope.get(pedalPromptStoreProvider).shouldShow(kPrompt);
        should.onDone([this, alive, should] {
            if (!*alive) return;
            bool show = false;
            try {
                // A failed read throws here; show stays false, and a later focus change can try
                // again.
                show = should.result();
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("Keyboard hint counters unreadable: ") + e.what(), "Pedals");
            }
            // The focus may have moved while the answers came.
            if (!show || !stillWanted()) return;
            // Set before the bar is built, so a second check still waiting for its answers fails
            // stillWanted and no second bar appears.
            _shown = true;
            const AppLocalizations& l10n = _scope.get(appMessagesProvider).current();
            PedalPromptStore& prompts = _scope.get(pedalPromptStoreProvider);
            PhysicalKeyboard& keyboard = _scope.get(physicalKeyboardProvider);
            auto bar = showAutoSnackBar(
                _scope.get(snackBarHostProvider), _scope.get(timerSourceProvider),
                {.text = pick(l10n, {"With a pedal connected, Android hides the on-screen keyboard.",
                                     "Con un pedal conectado, Android oculta el teclado en pantalla.",
                                     "Con un pedale collegato, Android nasconde la tastiera sullo schermo."}),
                 .actionLabel = pick(l10n, {"Settings", "Ajustes", "Impostazioni"}),
                 .onAction =
                     [&prompts, &keyboard] {
                         // The action captures the store and the keyboard instead of this, so it
                         // needs no _alive test, but both have to outlive the bar.
                         keyboard.openSettings([](bool) {});
                         prompts.markDone(kPrompt);
                     },
                 .duration = kShowFor});
            bar->signalClosed().connect([this, alive](SnackBarClosedReason why) {
                // Choosing the action has already marked the prompt done; counting it as ignored
                // too would be wrong. Other ways of closing count.
                if (!*alive || why == SnackBarClosedReason::action) return;
                auto ignored = _scope.get(pedalPromptStoreProvider).markIgnored(kPrompt);
                ignored.onDone([ignored] {
                    if (ignored.failed()) AppLogger::warning("Keyboard hint counter not written", "Pedals");
                });
            });
        });
    });
}

}  // namespace bramet

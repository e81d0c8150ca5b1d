#include "features/settings/presentation/widgets/settings_page.hpp"

#include <optional>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "core/presentation/storage_error_texts.hpp"
#include "core/presentation/widgets/drop_managed_child.hpp"
#include "core/presentation/widgets/floating_island.hpp"
#include "core/router/router.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings/presentation/widgets/kept_place.hpp"
#include "l10n/pick.hpp"

namespace bramet {

SettingsPage::SettingsPage(SettingsPageDeps deps, std::string name, Title title, bool followTheme)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(deps), _name(std::move(name)), _title(std::move(title)) {
    set_name(_name);
    _subscriptions += _deps.settings.state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SettingsPage::onSettingsChanged)));
    _subscriptions += _deps.messages.signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SettingsPage::scheduleRebuild)));
    if (followTheme) {
        _subscriptions += _deps.theme.signalChanged().connect(
            sigc::hide(sigc::mem_fun(*this, &SettingsPage::scheduleRebuild)));
    }
    // Before the children are mapped, so the page never shows its old body.
    signal_map().connect(
        [this] {
            if (!_rebuildWhenShown) return;
            _rebuildWhenShown = false;
            rebuildNow();
        },
        false);
}

SettingsPage::~SettingsPage() {
    if (!_deps.scopeAlive.expired()) _deps.settings.flushPendingSave();
}

void SettingsPage::onSettingsChanged() {
    const auto& state = _deps.settings.state().get();
    if (_content && !_rebuildQueued && state.hasData() && state.value() && refreshInPlace(*state.value())) return;
    scheduleRebuild();
}

void SettingsPage::scheduleRebuild() {
    // Under another page nobody sees the body: building it now would only slow
    // the page on top (a palette change would rebuild every page of the stack).
    if (_scaffold && !get_mapped()) {
        _rebuildWhenShown = true;
        return;
    }
    if (_rebuildQueued) return;
    _rebuildQueued = true;
    // Not now: the change may come from a press on a row this rebuild replaces.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &SettingsPage::rebuildIfQueued));
}

void SettingsPage::rebuildIfQueued() {
    // A rebuild since (the first one, or one when shown) already holds the change.
    if (_rebuildQueued) rebuildNow();
}

void SettingsPage::rebuildNow() {
    _rebuildQueued = false;
    _rebuildWhenShown = false;
    const AppLocalizations& l10n = _deps.messages.current();
    const auto& state = _deps.settings.state().get();
    Gtk::Widget* body = nullptr;
    _content = nullptr;
    if (state.hasError()) {
        auto* error = Gtk::make_managed<Gtk::Label>(pick(l10n, {"Error: ", "Error: ", "Errore: "}) +
                                                    errorSentence(state.errorCause(), l10n.localeName()));
        error->set_name("settings_error");
        error->set_line_wrap(true);
        error->set_justify(Gtk::JUSTIFY_CENTER);
        error->set_halign(Gtk::ALIGN_CENTER);
        error->set_valign(Gtk::ALIGN_CENTER);
        error->set_margin_start(24);
        error->set_margin_end(24);
        body = error;
    } else if (!state.hasData() || !state.value()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("settings_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->get_accessible()->set_name(pick(l10n, {"Loading...", "Cargando...", "Caricamento..."}));
        spinner->start();
        body = spinner;
    } else {
        body = buildContent(*state.value(), l10n);
        _content = body;
    }
    Router& router = _deps.router;
    auto* bar = Gtk::make_managed<SubPageAppBar>(l10n, _title(l10n), [&router] { router.back(); });
    auto* scaffold = Gtk::make_managed<FloatingScaffold>(*body, bar);
    scaffold->set_name(_name + "_scaffold");
    std::optional<KeptPlace> place;
    if (_scaffold) {
        place = KeptPlace::of(*_scaffold);
        // Removed alone, the old body would live on with every handler it
        // connected (a card following the sync state would rebuild itself
        // after the screen and its scope are gone).
        dropManagedChild(*this, *_scaffold);
    }
    _scaffold = scaffold;
    pack_start(*scaffold, Gtk::PACK_EXPAND_WIDGET);
    scaffold->show_all();
    if (place) place->restore(*scaffold);
}

}  // namespace bramet

/*
 * Switches the home header between two children of a stack: the title bar with its navigation
 * buttons, and a selection bar. The selection bar is built late, by a pending closure in
 * _placeSelection that runs when the first non-empty selection arrives or in a low-priority task
 * after the first frame, whichever comes first. _last keeps the latest inputs, so a bar placed or
 * replaced afterwards can be brought up to date at once.
 */
#include "features/library/presentation/home/home_app_bar.hpp"

#include <utility>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/logging/app_logger.hpp"
#include "core/theme/app_icon.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/selection_bar.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_logo.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/library/presentation/home/home_texts.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"

namespace bramet {
namespace {

constexpr const char* kHomeAppBarCss = R"(
.home-app-bar { background-color: @surface; }
.home-title { font-size: 28px; font-weight: 600; color: @on_surface; }
)";

// A flat button with a Material symbol; its tooltip is its accessible name.
Gtk::Button* appBarSymbolButton(const std::string& name, std::string_view symbol, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<AppIcon>(symbol, 24));
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

}  // namespace

HomeAppBar::HomeAppBar(ProviderScope& scope) {
    installScreenCss(*this, "home_app_bar", kHomeAppBarCss);
    set_name("home_app_bar_stack");
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(150);
    // The stack takes the size of its largest child in both directions, so the header does not
    // jump when the bars are switched.
    set_hhomogeneous(true);
    set_vhomogeneous(true);
    AppMessages& messages = scope.get(appMessagesProvider);
    // The click handlers below capture it by reference, so the router must outlive this bar.
    Router& router = scope.get(appRouterProvider);

    _bar.set_name("home_app_bar");
    _bar.get_style_context()->add_class("home-app-bar");
    _bar.set_size_request(-1, 68);
    auto* logo = Gtk::make_managed<AppLogo>(scope.get(themeDataProvider), scope.get(logoPicturesProvider), 36.0);
    logo->set_name("home_logo");
    logo->set_valign(Gtk::ALIGN_CENTER);
    logo->set_margin_start(16);
    auto* title = Gtk::make_managed<Gtk::Label>("Bramet");
    title->set_name("home_title");
    title->get_style_context()->add_class("home-title");
    title->set_xalign(0);
    auto* stats = appBarSymbolButton("home_stats", "bar_chart", [&router] { router.push("/stats"); });
    auto* settings = appBarSymbolButton("home_settings", "settings", [&router] {
        AppLogger::debug("User requested navigation to Settings view", "Navigation");
        router.push("/settings");
    });
    bindTooltip(*stats, messages, home_texts::statistics);
    bindTooltip(*settings, messages, home_texts::settings);
    settings->set_margin_end(8);
    for (auto* b : {stats, settings}) b->set_valign(Gtk::ALIGN_CENTER);
    _bar.pack_start(*logo, Gtk::PACK_SHRINK);
    _bar.pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    _bar.pack_start(*stats, Gtk::PACK_SHRINK);
    _bar.pack_start(*settings, Gtk::PACK_SHRINK);
    add(_bar, "bar");

    // The shared bar until a fuller one is placed.
    _placeSelection = [this, &messages] {
        // Both handlers read _last when clicked, not when built, so they use the callbacks of the
        // latest inputs. An empty callback makes the click do nothing.
        auto* shared = Gtk::make_managed<SelectionAppBar>(
            messages.current(),
            SelectionAppBar::Parts{.onCancel = [this] { if (_last.clear) _last.clear(); },
                                   .actions = {},
                                   .onToggleAll = [this] { if (_last.selectAll) _last.selectAll(); }});
        setSelectionBar(*shared, [shared](const HomeSelectionBarInputs& in) {
            shared->update(static_cast<int>(in.selection.size()), in.allSelected);
        });
    };
    set_visible_child("bar");
    show_all_children();
    // Builds the selection bar ahead of its first use without holding up the first frame. It finds
    // nothing to do if a selection has already forced the bar into place.
    _selectionLater = std::make_unique<AfterFirstFrame>(
        *this,
        [this] {
            // exchange empties the member before the closure runs, so the closure runs once even
            // if it leads back into this class.
            if (_placeSelection) std::exchange(_placeSelection, nullptr)();
        },
        Glib::PRIORITY_LOW);
}

void HomeAppBar::placeSelectionBarLater(std::function<void()> place) {
    // Replaces the closure still pending, so the shared bar is never built if this comes in time.
    // If a bar is already in place, the new one is placed immediately.
    _placeSelection = std::move(place);
    if (_selection) std::exchange(_placeSelection, nullptr)();
}

void HomeAppBar::setSelectionBar(Gtk::Widget& bar, HomeSelectionBarUpdate update) {
    // Read before the removal below, because a stack that loses its visible child no longer shows
    // it.
    const bool shown = selectionShown();
    // The old bar has to leave first, as both are added under the name "selection".
    if (_selection) remove(*_selection);
    _selection = &bar;
    _selection->set_name(_selection->get_name().empty() ? "home_selection_bar" : _selection->get_name());
    _update = std::move(update);
    add(bar, "selection");
    // GTK switches a stack only to a child that is itself visible, so this must come before
    // set_visible_child.
    bar.show_all();
    // _last may still hold an empty selection here, so an update function has to cope with one.
    if (_update) _update(_last);
    if (shown) set_visible_child("selection");
}

void HomeAppBar::showSelection(const HomeSelectionBarInputs& inputs) {
    // Stored first because placing the bar on the next line ends in _update(_last). With three
    // songs selected and no bar yet, the new bar starts out with those three.
    _last = inputs;
    if (!inputs.selection.empty() && _placeSelection) std::exchange(_placeSelection, nullptr)();
    // Skipped for an empty selection, so the bar keeps its last count while it fades out instead
    // of showing zero.
    if (_update && !inputs.selection.empty()) _update(inputs);
    set_visible_child(inputs.selection.empty() ? "bar" : "selection");
}

}  // namespace bramet

/*
 * Shows a list of gesture steps one at a time over a dim layer and stores a flag once the user
 * finishes or skips. The constructor builds the first step and fades it in; advance and back go
 * through fadeTo, which fades the column out, rebuilds it with showStep and fades it in again.
 * Past the last step, advance calls dismiss, which writes the flag on a worker thread and then
 * calls the owner's on-dismiss action. The running fade and _dismissing together decide which
 * presses count.
 */
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"

#include <exception>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <fmt/format.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/logging/app_logger.hpp"
#include "core/presentation/widgets/component_texts.hpp"
#include "core/presentation/widgets/gesture_coaching_texts.hpp"
#include "core/providers/worker_task.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/theme_css.hpp"

namespace bramet {

namespace {

using namespace std::chrono_literals;
using color::ColorRole;

// Every tutorial and one-time hint: the two tutorials, live mode's scrub
// hint, the live island's autoscroll and metronome hints, the setlist swipe
// hint and the editor's modes introduction.
constexpr const char* kAllHintKeys[] = {
    GestureCoachingOverlay::kScoreKey, GestureCoachingOverlay::kLiveKey, "live_scrub_powerup_v1",
    "live_autoscroll_powerup_v1",      "live_metronome_powerup_v1",      "setlist_swipe_hint_shown",
    "editor_modes_intro_v1",
};

// "Skip tutorial" takes the outline colour, not the outline-variant one:
// over the dim layer the variant is too dark to read.
std::string coachingCss(const ThemeData& dark) {
    auto c = [&](ColorRole role) { return ThemeCss::cssColor(dark[role]); };
    // Doubled braces come out as single CSS braces, while single ones such as {primary} are filled
    // from the named arguments below. A new rule must double its own braces, or fmt takes them for
    // a field.
    return fmt::format(R"css(
.bramet-coaching {{ background-color: rgba(0, 0, 0, 0.72); }}
.bramet-coaching-mark {{ background-color: {outline}; border-radius: 4px; min-width: 8px; min-height: 8px;
  transition: min-width 250ms ease-in-out, background-color 250ms ease-in-out; }}
.bramet-coaching-mark.current {{ background-color: {primary}; min-width: 20px; }}
.bramet-coaching-icon {{ color: {primary}; }}
.bramet-coaching-arrow {{ color: {outline}; }}
.bramet-coaching-text {{ color: #ffffff; font-size: 24px; font-weight: 500; }}
.bramet-coaching-next {{ background-image: none; background-color: {primary}; color: {onPrimary};
  border: none; border-radius: 999px; padding: 8px 24px; box-shadow: none; text-shadow: none; }}
.bramet-coaching-next label {{ color: {onPrimary}; }}
.bramet-coaching-back {{ background-image: none; background-color: transparent; color: {primary};
  border: 1px solid {outline}; border-radius: 999px; padding: 8px 20px; box-shadow: none; text-shadow: none; }}
.bramet-coaching-back label {{ color: {primary}; }}
.bramet-coaching-skip {{ background: none; border: none; box-shadow: none; color: {outline}; }}
.bramet-coaching-skip label {{ color: {outline}; }}
)css",
                       fmt::arg("outline", c(ColorRole::outline)), fmt::arg("primary", c(ColorRole::primary)),
                       fmt::arg("onPrimary", c(ColorRole::onPrimary)));
}

}  // namespace

// GTK calls this with the plain pointer given at connect time. It goes through advance, so a tap
// on the dim layer meets the same guards as the Next button.
void coachingBackgroundReleased(GtkGestureMultiPress*, int, double, double, gpointer self) {
    static_cast<GestureCoachingOverlay*>(self)->advance();
}

// The overlay keeps a reference to l10n, not a copy, and reads it again at each step, so the
// localizations must outlive it. appTheme is read only here, to build the styles.
GestureCoachingOverlay::GestureCoachingOverlay(std::vector<GestureCoachingStep> steps, std::string preferenceKey,
                                               std::shared_ptr<PreferencesStore> preferences,
                                               const AppLocalizations& l10n, const ThemeData& appTheme,
                                               std::function<void()> onDismiss)
    : _steps(std::move(steps)),
      _key(std::move(preferenceKey)),
      _preferences(std::move(preferences)),
      _l10n(l10n),
      _onDismiss(std::move(onDismiss)),
      _css(Gtk::CssProvider::create()),
      _fade(250ms, curves::easeInOutCubic) {
    set_name("gesture_coaching");
    try {
        // Must come before showStep, which hands this provider to each widget it builds. If the
        // styles fail to load, the error is logged and the tutorial still runs.
        _css->load_from_data(coachingCss(*AppTheme::darkFor(appTheme)));
    } catch (const Glib::Error& e) {
        AppLogger::error(std::string("Coaching styles did not load: ") + std::string(e.what()), "UI");
    }
    get_style_context()->add_class("bramet-coaching");
    // A provider added to a style context covers that widget alone, not its children, which is why
    // styleTree repeats this for the steps. The extra 1 puts it above styles added at application
    // priority.
    get_style_context()->add_provider(_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    _column.set_halign(Gtk::ALIGN_CENTER);
    _column.set_valign(Gtk::ALIGN_CENTER);
    _column.set_margin_start(24);
    _column.set_margin_end(24);
    add(_column);

    // Bubble phase: the buttons take their own clicks first.
    _backgroundTap = gtk_gesture_multi_press_new(GTK_WIDGET(gobj()));
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(_backgroundTap), GTK_PHASE_BUBBLE);
    // The handler holds a plain pointer to the overlay. The gesture is created with a reference of
    // our own, which the destructor gives back.
    g_signal_connect(_backgroundTap, "released", G_CALLBACK(coachingBackgroundReleased), this);

    showStep();
    show_all();
    // Only the column fades; the dim colour belongs to the event box itself and stays steady
    // through every step change.
    _column.set_opacity(0);
    _fade.start(*this, [this](double t) { _column.set_opacity(t); });
}

GestureCoachingOverlay::~GestureCoachingOverlay() {
    *_alive = false;
    // The fade's callbacks use this object, so none may run after it is gone.
    _fade.stop();
    g_object_unref(_backgroundTap);
}

// The texts are passed as functions and not as strings; showStep calls them with the localizations
// when the step is built.
std::vector<GestureCoachingStep> GestureCoachingOverlay::scoreSteps() {
    return {{"touch_app", "visibility", coaching_texts::tapControls},
            {"touch_app", "center_focus_strong", coaching_texts::doubleTapFocus}};
}

std::vector<GestureCoachingStep> GestureCoachingOverlay::liveSteps() {
    return {{"swipe", "auto_stories", coaching_texts::swipeSong}};
}

Task<bool> GestureCoachingOverlay::shouldShow(std::shared_ptr<PreferencesStore> preferences, std::string key) {
    // The closure owns copies of the store pointer and the key, so the work does not depend on the
    // caller staying alive. Anything other than a stored true counts as not shown yet.
    return runOnWorkerThread([preferences, key] { return preferences->getBool(key) != true; });
}

Task<void> GestureCoachingOverlay::markShown(std::shared_ptr<PreferencesStore> preferences, std::string key) {
    return runOnWorkerThread([preferences, key] { preferences->setBool(key, true); });
}

// Clears just the keys listed in kAllHintKeys, so a new hint has to be added there or it stays
// marked as shown. If the second and fifth removals throw, all seven are still tried and the
// second's error is the one rethrown.
Task<void> GestureCoachingOverlay::resetAll(std::shared_ptr<PreferencesStore> preferences) {
    return runOnWorkerThread([preferences] {
        // A key the store fails to remove does not keep the others set; the
        // first failure is reported once all were tried.
        std::exception_ptr first;
        for (const char* key : kAllHintKeys) {
            try {
                preferences->remove(key);
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    });
}

// Walks the tree from the top and gives each widget the provider. It reaches only children that
// are already in place, so showStep calls it after the whole step is packed.
void GestureCoachingOverlay::styleTree(Gtk::Widget& widget) {
    widget.get_style_context()->add_provider(_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) styleTree(*child);
    }
}

// The button comes back without a parent, and the caller must pack it. An empty icon name leaves
// just the label.
Gtk::Button& GestureCoachingOverlay::makeButton(const std::string& name, const std::string& label,
                                                const std::string& cssClass, const std::string& icon,
                                                void (GestureCoachingOverlay::*action)()) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->get_style_context()->add_class(cssClass);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (!icon.empty()) line->pack_start(*Gtk::make_managed<AppIcon>(icon, 18), Gtk::PACK_SHRINK);
    line->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*line);
    button->signal_clicked().connect(sigc::mem_fun(*this, action));
    return *button;
}

// Rebuilds the step from nothing instead of updating widgets. With two steps, index 0 shows marks,
// Next and Skip, and index 1 shows marks, Back and Done. A single step has only Done, with no
// marks.
void GestureCoachingOverlay::showStep() {
    // The old step is a managed widget, so taking it out of the column also lets go of its
    // buttons. The pointer is replaced right after.
    if (_stepContent) _column.remove(*_stepContent);
    _stepContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    const int count = static_cast<int>(_steps.size());
    const bool first = _index == 0, last = _index == count - 1;
    // In range because there is at least one step and advance and back keep the index within the
    // list.
    const GestureCoachingStep& step = _steps[static_cast<std::size_t>(_index)];

    if (count >= 2) {
        auto* marks = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        marks->set_name("coaching_marks");
        marks->set_halign(Gtk::ALIGN_CENTER);
        for (int i = 0; i < count; ++i) {
            auto* mark = Gtk::make_managed<Gtk::Box>();
            mark->get_style_context()->add_class("bramet-coaching-mark");
            if (i == _index) mark->get_style_context()->add_class("current");
            mark->set_valign(Gtk::ALIGN_CENTER);
            marks->pack_start(*mark, Gtk::PACK_SHRINK);
        }
        _stepContent->pack_start(*marks, Gtk::PACK_SHRINK);
    }

    auto* gesture = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    gesture->set_halign(Gtk::ALIGN_CENTER);
    auto* from = Gtk::make_managed<AppIcon>(step.fromIcon, 56);
    auto* arrow = Gtk::make_managed<AppIcon>("arrow_forward", 28);
    auto* to = Gtk::make_managed<AppIcon>(step.toIcon, 56);
    from->get_style_context()->add_class("bramet-coaching-icon");
    arrow->get_style_context()->add_class("bramet-coaching-arrow");
    to->get_style_context()->add_class("bramet-coaching-icon");
    for (auto* icon : {from, arrow, to}) gesture->pack_start(*icon, Gtk::PACK_SHRINK);
    _stepContent->pack_start(*gesture, Gtk::PACK_SHRINK);

    // Calling an empty std::function would throw, so a step without a text gets an empty label.
    auto* text = Gtk::make_managed<Gtk::Label>(step.text ? step.text(_l10n) : std::string());
    text->set_name("coaching_text");
    text->get_style_context()->add_class("bramet-coaching-text");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    text->set_max_width_chars(28);
    _stepContent->pack_start(*text, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_halign(Gtk::ALIGN_CENTER);
    if (!first) {
        buttons->pack_start(makeButton("coaching_back", component_texts::back(_l10n), "bramet-coaching-back",
                                       "arrow_back", &GestureCoachingOverlay::back),
                            Gtk::PACK_SHRINK);
    }
    auto& next = makeButton(last ? "coaching_done" : "coaching_next",
                            last ? coaching_texts::done(_l10n) : coaching_texts::next(_l10n),
                            "bramet-coaching-next", "", &GestureCoachingOverlay::advance);
    buttons->pack_start(next, Gtk::PACK_SHRINK);
    _stepContent->pack_start(*buttons, Gtk::PACK_SHRINK);

    if (!last) {
        auto& skip = makeButton("coaching_skip", coaching_texts::skip(_l10n), "bramet-coaching-skip", "",
                                &GestureCoachingOverlay::dismiss);
        skip.set_halign(Gtk::ALIGN_CENTER);
        skip.set_relief(Gtk::RELIEF_NONE);
        _stepContent->pack_start(skip, Gtk::PACK_SHRINK);
    }
    _column.pack_start(*_stepContent, Gtk::PACK_SHRINK);
    styleTree(*_stepContent);
    _stepContent->show_all();
    // On a step change the old buttons are gone along with any focus they held, so the keyboard
    // continues from the main button.
    next.grab_focus();
}

void GestureCoachingOverlay::fadeTo(int index) {
    // A press while a step changes is ignored: the change in flight decides.
    if (_fade.running() || _dismissing) return;
    // The index and the content change only once the column is fully transparent. Until then
    // currentStep still gives the old step. The whole change takes two fades of 250 ms.
    _fade.start(
        *this, [this](double t) { _column.set_opacity(1 - t); },
        [this, index] {
            _index = index;
            showStep();
            _fade.start(*this, [this](double t) { _column.set_opacity(t); });
        });
}

void GestureCoachingOverlay::advance() {
    // fadeTo has this check too, but dismiss does not look at the fade. Without it here, a second
    // quick tap while the last step fades in would end the tutorial unread.
    if (_fade.running() || _dismissing) return;
    if (_index + 1 < static_cast<int>(_steps.size())) {
        fadeTo(_index + 1);
    } else {
        dismiss();
    }
}

void GestureCoachingOverlay::back() {
    // Does nothing on the first step; fadeTo drops the press if a fade or a dismissal is under
    // way.
    if (_index > 0) fadeTo(_index - 1);
}

void GestureCoachingOverlay::dismiss() {
    if (_dismissing) return;
    // Set before the write starts, so a second press cannot store the flag or call the owner
    // twice, and no new step change begins.
    _dismissing = true;
    auto task = markShown(_preferences, _key);
    // The overlay may be destroyed while the write runs. The closure shares the flag behind
    // _alive, which outlives the overlay, and reads it before touching any member.
    task.onDone([this, alive = _alive, task] {
        if (task.failed()) {
            try {
                // Asking a failed task for its result throws the stored error, which is how the
                // message is reached. The overlay still closes; with the flag not stored, the
                // tutorial can appear again.
                task.result();
            } catch (const std::exception& e) {
                AppLogger::warning(std::string("Tutorial flag not stored: ") + e.what(), "UI");
            }
        }
        // The owner removes the overlay here; nothing of it is touched after.
        if (*alive && _onDismiss) _onDismiss();
    });
}

}  // namespace bramet

#pragma once

// A one-time tutorial laid over a screen: a dimmed layer showing, step by
// step, a gesture (an icon, an arrow, the icon of its result) and a
// sentence, with Back, Next/Done and Skip tutorial. A tap on the dim layer
// is Next. Finishing or skipping sets the flag under the preference key; the
// owner then removes the overlay in its on-dismiss action. Drawn in the dark
// variant of the app theme whatever the app's brightness. Main thread only.
//
// An owner asks shouldShow(key) when its screen starts and, on true, lays
// the overlay over its whole content.

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/layout/animator.hpp"
#include "core/utils/task.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class CssProvider;
}  // namespace Gtk

namespace bramet {

class PreferencesStore;
struct ThemeData;

struct GestureCoachingStep {
    std::string fromIcon;  // the gesture
    std::string toIcon;    // what it does
    std::function<std::string(const AppLocalizations&)> text;
};

class GestureCoachingOverlay : public Gtk::EventBox {
public:
    static constexpr const char* kScoreKey = "score_gesture_coaching_v1";
    static constexpr const char* kLiveKey = "live_gesture_coaching_v1";

    // `steps` holds at least one step.
    GestureCoachingOverlay(std::vector<GestureCoachingStep> steps, std::string preferenceKey,
                           std::shared_ptr<PreferencesStore> preferences, const AppLocalizations& l10n,
                           const ThemeData& appTheme, std::function<void()> onDismiss);
    ~GestureCoachingOverlay() override;

    // The song screen's two steps and live mode's one.
    static std::vector<GestureCoachingStep> scoreSteps();
    static std::vector<GestureCoachingStep> liveSteps();

    // True unless the flag under `key` is set. Preference errors pass to the caller.
    static Task<bool> shouldShow(std::shared_ptr<PreferencesStore> preferences, std::string key);
    static Task<void> markShown(std::shared_ptr<PreferencesStore> preferences, std::string key);
    // Every tutorial and one-time hint of the app back to not shown. Every
    // flag is tried; the first store error is passed on afterwards.
    static Task<void> resetAll(std::shared_ptr<PreferencesStore> preferences);

    int currentStep() const { return _index; }
    bool isFading() const { return _fade.running(); }

    // The same as the buttons and the dim layer (keyboard and tests).
    void advance();
    void back();
    void dismiss();

private:
    void showStep();
    void fadeTo(int index);
    Gtk::Button& makeButton(const std::string& name, const std::string& label, const std::string& cssClass,
                            const std::string& icon, void (GestureCoachingOverlay::*action)());
    void styleTree(Gtk::Widget& widget);

    std::vector<GestureCoachingStep> _steps;
    std::string _key;
    std::shared_ptr<PreferencesStore> _preferences;
    const AppLocalizations& _l10n;
    std::function<void()> _onDismiss;
    Glib::RefPtr<Gtk::CssProvider> _css;

    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 24};
    Gtk::Box* _stepContent = nullptr;
    int _index = 0;
    bool _dismissing = false;
    Animator _fade;
    GtkGesture* _backgroundTap = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend void coachingBackgroundReleased(GtkGestureMultiPress*, int, double, double, gpointer);
};

}  // namespace bramet

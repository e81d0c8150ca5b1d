#pragma once

// A pedal that presents itself as a keyboard makes some systems hide their
// on-screen keyboard: a user who taps into a text field then finds nothing
// to type with. When the focus has rested in an editable text for 700 ms, no
// on-screen keyboard takes space at the bottom and the platform reports a
// hardware keyboard, this explains it once in a snack bar with a way to the
// system's keyboard settings. Once a run; across runs until accepted once or
// let go by three times. A desktop reports no hardware keyboard through the
// platform, so there it never shows. Lives at the app's root. Main thread only.

#include <functional>
#include <memory>

#include <gtkmm/widget.h>

#include "core/presentation/root_chain.hpp"
#include "core/providers/timer_source.hpp"

namespace Gtk {
class Window;
}

namespace bramet {

class HiddenKeyboardHint final : public RootRoutine {
public:
    // `bottomInset`: the height an on-screen keyboard takes at the bottom of
    // the window; none: the desktop's, which has none.
    explicit HiddenKeyboardHint(ProviderScope& scope, std::function<int()> bottomInset = {});
    ~HiddenKeyboardHint() override;

    bool shown() const { return _shown; }

private:
    void attach();
    void onFocusChanged();
    void check();
    bool stillWanted() const;

    ProviderScope& _scope;
    Gtk::Widget& _root;
    std::function<int()> _bottomInset;
    sigc::connection _placed;
    sigc::connection _focus;
    Gtk::Window* _window = nullptr;
    std::unique_ptr<TimerHandle> _pending;
    bool _shown = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet

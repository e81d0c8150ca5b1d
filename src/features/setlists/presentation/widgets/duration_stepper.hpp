#pragma once

// DurationStepper: a label, a minus button, the value and a plus button in
// one row. A missing action disables its button. Used by the break sheet
// and the set generator. Main thread only.

#include <functional>
#include <string>

#include <gtkmm/box.h>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace bramet {

class DurationStepper : public Gtk::Box {
public:
    struct Parts {
        std::string label;
        std::string valueText;
        std::function<void()> onMinus;  // none: minus disabled
        std::function<void()> onPlus;   // none: plus disabled
        std::string minusKey;
        std::string plusKey;
    };

    explicit DurationStepper(Parts parts);

    // A new value text and actions (the owner re-evaluates its limits).
    void update(std::string valueText, std::function<void()> onMinus, std::function<void()> onPlus);

    Gtk::Button& minus() { return *_minus; }
    Gtk::Button& plus() { return *_plus; }
    std::string valueText() const;

private:
    std::function<void()> _onMinus;
    std::function<void()> _onPlus;
    Gtk::Button* _minus = nullptr;
    Gtk::Button* _plus = nullptr;
    Gtk::Label* _value = nullptr;
};

}  // namespace bramet

#pragma once

// LabeledTextField: a text field with its label above it, an optional error
// and help text under it. One line (an entry) or several (a text view of
// minLines..maxLines). A maximum length is enforced without a counter.
// The hint shows inside the empty field. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/textbuffer.h>

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace bramet {

class LabeledTextField : public Gtk::Box {
public:
    struct Parts {
        std::string label;
        std::string hint;
        std::optional<std::string> errorText;
        std::optional<std::string> helpText;
        int minLines = 1;
        int maxLines = 1;
        std::optional<int> maxLength;  // in characters
        bool autofocus = false;
        std::function<void(const std::string&)> onChanged;
        std::function<void(const std::string&)> onSubmit;  // one-line fields: Enter
    };

    explicit LabeledTextField(Parts parts);

    std::string text() const;
    void setText(const std::string& text);
    void setErrorText(const std::optional<std::string>& error);
    // A new label and hint (a form whose question changes with a choice).
    void setLabel(const std::string& label, const std::string& hint);
    Gtk::Widget& field();

private:
    Parts _parts;
    Gtk::Entry* _entry = nullptr;
    Gtk::TextView* _view = nullptr;
    Gtk::Label* _error = nullptr;
    Gtk::Label* _label = nullptr;
    // The hint of a several-line field, shown over it while it is empty.
    Gtk::Label* _viewHint = nullptr;
};

}  // namespace bramet

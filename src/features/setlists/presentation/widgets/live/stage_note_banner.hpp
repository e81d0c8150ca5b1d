#pragma once

// StageNoteBanner: a setlist entry's stage note over the top of its song in
// live mode, in the colours of palette entry 10. A tap on the bar edits the
// note, the close button hides it on this page. Its presses are its own
// (ClaimsTap): they neither toggle the controls nor turn the page.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "core/theme/theme_controller.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class TapClaims;

class StageNoteBanner : public Gtk::Box {
public:
    struct Inputs {
        std::string note;
        std::function<void()> onHide;
        std::function<void()> onEdit;
    };

    // `claims`: none outside the app's scope (the bar still takes its presses).
    StageNoteBanner(ThemeDataHolder& theme, AppMessages& messages, TapClaims* claims, Inputs inputs);
    ~StageNoteBanner() override;

    void setNote(const std::string& note);
    const std::string& note() const { return _in.note; }

private:
    void restyle();
    void relabel();

    ThemeDataHolder& _theme;
    AppMessages& _messages;
    Inputs _in;
    Gtk::Button _body;
    Gtk::Label _text;
    Gtk::Button* _close = nullptr;
    Glib::RefPtr<Gtk::CssProvider> _css;
    sigc::connection _themeConnection;
    sigc::connection _messagesConnection;
};

}  // namespace bramet

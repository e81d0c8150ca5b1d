#pragma once

// The question above a passage that seems to be in another key: the degree
// badge of the proposed key, "Mark the key change?" (its tooltip says where
// the key seems to go) and the No and Yes buttons, beside the question from
// 380 pixels up and on a row of their own below it when narrower. Main
// thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>

#include "core/theme/app_theme.hpp"
#include "features/viewer/presentation/layout/sheet_composition.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class KeyChangeBanner : public Gtk::Box {
public:
    KeyChangeBanner(const ProposalBannerText& text, const AppLocalizations& l10n, const ThemeData& theme);

    // Arranges the buttons for a width (the room the sheet gives).
    void arrangeFor(double width);
    bool wide() const { return _wide; }
    // The height at a width, arranged for it.
    double heightFor(double width);

    Gtk::Button& noButton() { return _no; }
    Gtk::Button& yesButton() { return _yes; }
    Gtk::Label& question() { return _question; }
    Gtk::Label& badge() { return _badge; }

    static constexpr double kWideFrom = 380;

private:
    Gtk::Box _content{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Box _buttons{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box _top{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label _badge;
    Gtk::Label _question;
    Gtk::Button _no;
    Gtk::Button _yes;
    bool _wide = true;
};

}  // namespace bramet

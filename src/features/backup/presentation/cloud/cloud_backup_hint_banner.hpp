#pragma once

// The home screen's card about a newer backup of another device: who made
// it and when, "Not now" (that archive is not offered again) and "Sync"
// (the hint goes, then the screen's action runs). Nothing, and no size,
// while the hint is empty. The card takes the pointer only on itself; the
// screen lays it over its list with pass-through. Main thread only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/providers/subscriptions.hpp"
#include "features/backup/domain/cloud/cloud_backup_hint.hpp"

namespace bramet {

class AppLocalizations;
class AppMessages;
class CloudBackupHintController;

// The title: the archive's device name, trimmed, on one line and cut with
// an ellipsis (another device's text, shown as plain text), or the missing
// origin; then " has a newer backup".
std::string cloudBackupHintTitle(const AppLocalizations& l, const CloudBackupEntry& entry);
// "From " + the archive's local date (abbreviated month, day, year in the
// app's language) + the closing sentence.
std::string cloudBackupHintBody(const AppLocalizations& l, const CloudBackupEntry& entry);

class CloudBackupHintBanner : public Gtk::Box {
public:
    CloudBackupHintBanner(CloudBackupHintController& controller, AppMessages& messages, std::function<void()> onSync);

    // The card's own box, for the screen's focus chain.
    Gtk::Widget& card() { return _card; }

private:
    void update();

    CloudBackupHintController& _controller;
    AppMessages& _messages;
    std::function<void()> _onSync;
    Gtk::EventBox _card;
    Gtk::Box _content{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box _top{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Image _icon;
    Gtk::Box _texts{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label _title;
    Gtk::Label _body;
    Gtk::Box _actions{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button _dismiss;
    Gtk::Button _sync;
    Subscriptions _subscriptions;
};

}  // namespace bramet

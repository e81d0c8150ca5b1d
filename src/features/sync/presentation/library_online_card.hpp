#pragma once

// The card at the top of the "Backup and devices" page that tells whether
// the library is online (in step with the user's other devices) and offers
// the one main action of the moment: turn sync on, update now, try again,
// grant the Drive permission again or update the app. Off, online and
// problem come from libraryCardStatusOf over the controller's state and the
// sync clock; on a change of the state, the language or the theme the card
// builds again only the rows whose content changed, and its colours come
// from one style sheet shared by every card. Online and in a problem it also
// shows the account row and one chip per device (rename this one, forget
// another). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include "core/theme/theme_controller.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/sync/presentation/library_card_status.hpp"
#include "features/sync/presentation/sync_account_row.hpp"
#include "features/sync/presentation/sync_controller.hpp"

namespace bramet {

class AppMessages;
class SheetHost;
class SnackBarHost;
class TimerSource;

// The off body's note that another device disconnected this one.
std::string libraryDisconnectedText(const AppLocalizations& l10n, const SyncDisconnectedNote& note,
                                    const DateTime& now);
// "The last saved version is from today / yesterday / March 8".
std::string libraryLastVersionText(const AppLocalizations& l10n, const SyncVersion& version, const DateTime& now);

class LibraryOnlineCard : public Gtk::Box {
public:
    struct Services {
        SyncController& controller;
        std::shared_ptr<SyncClock> clock;
        AppMessages& messages;
        ThemeDataHolder* theme = nullptr;
        SnackBarHost* snackBars = nullptr;
        TimerSource* timers = nullptr;
        // The turn-on flow of the off state.
        std::function<void()> turnOn;
        // Opens the app's update; a failure is the caller's to show.
        std::function<void()> openUpdate;
        // The device chips' and the account row's sheets (none: neither is shown),
        // the account they read, and whether the page holding the card is still shown.
        SheetHost* sheets = nullptr;
        std::shared_ptr<SyncAccountSource> account;
        std::shared_ptr<bool> mounted;
    };

    explicit LibraryOnlineCard(Services services);

    LibraryCardStatus status() const { return _status; }

    // How many times a row was built (tests: a change builds only its rows).
    int rowBuilds() const { return _rowBuilds; }

private:
    // One row of the body, in its place among the others: built again only
    // when the key of what it shows changes; an empty key leaves it out.
    struct Row {
        Gtk::Widget* widget = nullptr;
        std::string key;
    };
    void update();
    void setRow(Row& row, const std::string& key, const std::function<Gtk::Widget*()>& build);
    void updateOff(const SyncUiState& state, const AppLocalizations& l10n, const DateTime& now);
    void updateOn(const SyncUiState& state, const AppLocalizations& l10n, const DateTime& now);
    Gtk::Widget* mainButton(const std::string& icon, const std::string& label, bool busy, bool enabled,
                            std::function<void()> onPress);
    void press();
    void updateAccountAndDevices(const SyncUiState& state, const AppLocalizations& l10n, const DateTime& now);
    std::optional<SyncCardFlowServices> flows();
    void loadAccount();

    Services _services;
    LibraryCardStatus _status;
    Gtk::Box _body;
    Row _headerRow, _noteRow, _linesRow, _lastVersionRow, _accountRow, _devicesRow, _hintRow, _buttonRow, _captionRow;
    std::string _palette;
    int _rowBuilds = 0;
    color::Argb _background = 0;
    color::Argb _foreground = 0;
    // Read once per card; the photo once per account.
    std::optional<SyncAccount> _account;
    Glib::RefPtr<Gdk::Pixbuf> _photo;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Subscriptions _subscriptions;

public:
    ~LibraryOnlineCard() override { *_alive = false; }
};

}  // namespace bramet

#pragma once

// The account row of the library-online card ("library-card-account"): a
// pill with a round avatar (the initials, or the photo once it has loaded;
// a cloud without an account), the e-mail address over "Google Drive" (or
// "Google Drive" alone) and a chevron. A press runs the disconnect flow.
// The address comes from Drive: plain text, never markup. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <pangomm/layout.h>

#include "core/providers/provider_scope.hpp"
#include "core/theme/color/color_utils.hpp"
#include "core/utils/task.hpp"
#include "features/sync/presentation/sync_card_flows.hpp"

namespace bramet {

class AppLocalizations;

// What the card reads the account and its photo through: app/ binds them
// to the sync grant's account and the HTTP client. Either may be empty.
struct SyncAccountSource {
    // None while there is no account or reading it failed; never throws.
    std::function<Task<std::optional<SyncAccount>>()> load;
    // The bytes at an address.
    std::function<Task<std::string>(std::string url)> fetch;
};

// Empty until app/ binds the sync grant's account.
inline const Provider<SyncAccountSource> syncAccountSourceProvider{
    "syncAccountSource", [](ProviderScope&) { return std::make_shared<SyncAccountSource>(); }};

// Only an https address is fetched, or a plain http one on the loopback
// address (the test servers).
bool syncAccountPhotoAllowed(std::string_view url);

// Fetches the photo and decodes it off the main thread, scaled for the
// avatar; null when it is not allowed, not fetched or not an image.
Task<Glib::RefPtr<Gdk::Pixbuf>> loadSyncAccountPhoto(SyncAccountSource source, std::string url);

// The account row's style rules for the card colour `foreground`, each rule
// under `scope` (the selector of the card that holds it).
std::string syncAccountRowCss(const std::string& scope, color::Argb foreground);

class SyncAccountRow : public Gtk::Box {
public:
    static constexpr int kAvatarRadius = 14;

    SyncAccountRow(const AppLocalizations& l10n, std::optional<SyncAccount> account, Glib::RefPtr<Gdk::Pixbuf> photo,
                   color::Argb background, color::Argb foreground, std::function<void()> onTap);

    Gtk::Button& tapArea() { return _button; }
    const std::string& initials() const { return _initials; }
    bool showsPhoto() const { return static_cast<bool>(_photo); }

private:
    bool drawAvatar(const Cairo::RefPtr<Cairo::Context>& cr);

    std::optional<SyncAccount> _account;
    Glib::RefPtr<Gdk::Pixbuf> _photo;
    color::Argb _foreground;
    std::string _initials;
    Gtk::Button _button;
    // Drawn on the button's own window: no window of its own to make and map.
    Gtk::Widget* _avatar = nullptr;
    Glib::RefPtr<Pango::Layout> _initialsLayout;
};

}  // namespace bramet

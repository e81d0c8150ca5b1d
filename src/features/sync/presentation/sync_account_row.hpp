#pragma once

// The account row of the library-online card ("library-card-account"): a
// pill with a round avatar (the initials, or the photo once it has loaded;
// a cloud without an account), the e-mail address over "Google Drive" (or
// "Google Drive" alone) and a chevron. A press runs the disconnect flow.
// The address comes from Drive: plain text, never markup. Main thread only.
//
// The row is one button that paints its parts itself, with its texts laid
// out once and kept: a tree of boxes, an image and labels cost the page's
// first frame several times what the painted parts do.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gdkmm/rectangle.h>
#include <gtkmm/button.h>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include "core/presentation/widgets/style_frame.hpp"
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

class SyncAccountRow : public Gtk::Button {
public:
    static constexpr int kAvatarRadius = 14;
    // The chevron's side, and the gap between the avatar, the texts and it.
    static constexpr int kChevron = 16;
    static constexpr int kGap = 10;

    SyncAccountRow(const AppLocalizations& l10n, std::optional<SyncAccount> account, Glib::RefPtr<Gdk::Pixbuf> photo,
                   color::Argb background, color::Argb foreground, std::function<void()> onTap);

    const std::string& initials() const { return _initials; }
    bool showsPhoto() const { return static_cast<bool>(_photo); }
    // The address (cut) or "Google Drive", whole, before any "…".
    const std::string& titleText() const { return _title; }
    // "Google Drive" under the address; empty without an account.
    const std::string& captionText() const { return _caption; }

    // Where each part is painted, in the row's own coordinates, at its
    // present allocation: the avatar's square, the title's and the
    // caption's lines (the caption's empty without one), the chevron.
    Gdk::Rectangle avatarArea() const;
    Gdk::Rectangle titleArea() const;
    Gdk::Rectangle captionArea() const;
    Gdk::Rectangle chevronArea() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;

private:
    // The texts measured once, kept until the style changes; the title's
    // width is set again only when the row's width changes.
    struct Measure {
        int titleNatural = 0;
        int titleHeight = 0;
        int captionWidth = 0;
        int captionHeight = 0;
        int ellipsisWidth = 0;
        int titleWidth = -1;
    };
    // What the texts were measured for: the font, the resolution, the padding.
    struct StyleKey {
        Pango::FontDescription font;
        double resolution = 0;
        StyleFrame frame;
        bool operator==(const StyleKey& other) const;
    };
    // The button's padding and border around the painted parts.
    StyleFrame frame() const { return styleFrameOf(*this); }
    StyleKey styleKey() const;
    const Measure& measure() const;
    int contentHeight() const;
    // The title's room at the present allocation, its layout set to it.
    int titleRoom() const;
    void paintAvatar(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& area);

    std::optional<SyncAccount> _account;
    Glib::RefPtr<Gdk::Pixbuf> _photo;
    color::Argb _foreground;
    std::string _initials;
    std::string _title;
    std::string _caption;
    mutable Glib::RefPtr<Pango::Layout> _titleLayout;
    mutable Glib::RefPtr<Pango::Layout> _captionLayout;
    mutable Glib::RefPtr<Pango::Layout> _initialsLayout;
    mutable std::optional<Measure> _measure;
    mutable StyleKey _styleKey;
};

}  // namespace bramet

#include "features/sync/presentation/sync_account_row.hpp"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "core/theme/cairo_color.hpp"
#include "core/theme/theme_css.hpp"
#include "core/theme/tinted_icon.hpp"
#include "features/sync/domain/sync_account_initials.hpp"
#include "features/sync/domain/sync_display_name.hpp"
#include "features/sync/presentation/library_card_label.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Addresses are long; the row ellipsizes what passes this.
constexpr std::size_t kSyncAccountUnits = 80;

// The cloud of a row without an account, 16 px in `ink`, made a surface
// once per colour and scale, not at every draw. Null without an icon theme
// that has it.
Cairo::RefPtr<Cairo::Surface> syncAccountCloud(color::Argb ink, int scale) {
    static std::map<std::tuple<color::Argb, int>, Cairo::RefPtr<Cairo::Surface>> clouds;
    const auto key = std::make_tuple(ink, scale);
    if (auto it = clouds.find(key); it != clouds.end()) return it->second;
    Cairo::RefPtr<Cairo::Surface> icon;
    if (auto pixbuf = tintedSymbolicIcon("weather-overcast-symbolic", 16, ink, scale)) {
        icon = Cairo::RefPtr<Cairo::Surface>(
            new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), scale, nullptr), true));
    }
    clouds.emplace(key, icon);
    return icon;
}

// The round avatar, drawn by its row: a widget without a window.
class SyncAccountAvatar : public Gtk::Widget {
public:
    SyncAccountAvatar() { set_has_window(false); }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 2 * SyncAccountRow::kAvatarRadius;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 2 * SyncAccountRow::kAvatarRadius;
    }
};

}  // namespace

bool syncAccountPhotoAllowed(std::string_view url) {
    if (url.starts_with("https://")) return url.size() > 8;
    for (std::string_view loopback : {"http://127.0.0.1:", "http://127.0.0.1/"}) {
        if (url.starts_with(loopback)) return true;
    }
    return false;
}

Task<Glib::RefPtr<Gdk::Pixbuf>> loadSyncAccountPhoto(SyncAccountSource source, std::string url) {
    if (!source.fetch || !syncAccountPhotoAllowed(url)) co_return Glib::RefPtr<Gdk::Pixbuf>();
    std::optional<std::string> failure;
    Glib::RefPtr<Gdk::Pixbuf> photo;
    try {
        auto fetching = source.fetch(url);
        std::string bytes = co_await fetching;
        if (bytes.empty()) co_return photo;
        const int side = 4 * SyncAccountRow::kAvatarRadius;
        auto decoding = runOnWorkerThread([bytes = std::move(bytes), side]() -> Glib::RefPtr<Gdk::Pixbuf> {
            auto loader = Gdk::PixbufLoader::create();
            loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
            loader->close();
            auto pixbuf = loader->get_pixbuf();
            return pixbuf ? pixbuf->scale_simple(side, side, Gdk::INTERP_BILINEAR) : pixbuf;
        });
        photo = co_await decoding;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "errore sconosciuto";
    }
    // The initials stay.
    if (failure) AppLogger::debug("Sync: foto dell'account non caricata: " + *failure, "Sync");
    co_return photo;
}

std::string syncAccountRowCss(const std::string& scope, color::Argb foreground) {
    const std::string fg = ThemeCss::cssColor(foreground);
    return scope + " button.sync-account-button { border-radius: 999px; padding: 6px 12px 6px 6px; background: " +
           ThemeCss::cssColor((foreground & 0x00FFFFFFu) | 0x14000000u) +
           "; background-image: none; border: none; box-shadow: none; }\n" + scope +
           " button.sync-account-button label, " + scope + " button.sync-account-button image { color: " + fg +
           "; }\n" + scope + " .sync-account-title { font-weight: 600; }\n" + scope +
           " .sync-account-caption { opacity: 0.75; font-size: smaller; }\n";
}

SyncAccountRow::SyncAccountRow(const AppLocalizations& l10n, std::optional<SyncAccount> account,
                               Glib::RefPtr<Gdk::Pixbuf> photo, color::Argb background, color::Argb foreground,
                               std::function<void()> onTap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      _account(std::move(account)),
      _photo(std::move(photo)),
      _foreground(foreground) {
    set_name("library_account_row");
    if (_account) _initials = syncAccountInitials(_account->displayName, _account->emailAddress);
    (void)background;
    _button.set_name("library-card-account");
    _button.get_style_context()->add_class("sync-account-button");
    _button.set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    _avatar = Gtk::make_managed<SyncAccountAvatar>();
    _avatar->set_name("library-card-account-avatar");
    _avatar->set_valign(Gtk::ALIGN_CENTER);
    _avatar->signal_draw().connect(sigc::mem_fun(*this, &SyncAccountRow::drawAvatar), false);
    _avatar->signal_style_updated().connect([this] { _initialsLayout.reset(); });
    row->pack_start(*_avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<LibraryCardLabel>(
        _account ? syncDisplayName(_account->emailAddress, kSyncAccountUnits) : std::string("Google Drive"), 0);
    title->set_name("library-card-account-title");
    title->set_use_markup(false);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("sync-account-title");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    if (_account) {
        auto* caption = Gtk::make_managed<Gtk::Label>("Google Drive");
        caption->set_name("library-card-account-caption");
        caption->set_xalign(0);
        caption->get_style_context()->add_class("sync-account-caption");
        texts->pack_start(*caption, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    _button.add(*row);
    const std::string spoken = _account ? _account->emailAddress : std::string("Google Drive");
    if (auto accessible = _button.get_accessible()) accessible->set_name(spoken);
    _button.signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    pack_start(_button, Gtk::PACK_EXPAND_WIDGET);
    (void)l10n;
    show_all();
}

bool SyncAccountRow::drawAvatar(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double r = kAvatarRadius;
    cr->arc(r, r, r, 0, 2 * M_PI);
    cr->clip();
    setSourceArgb(cr->cobj(), _foreground, 0.18);
    cr->paint();
    if (!_account) {
        // A cloud of 16 px in the middle, in the card's foreground colour.
        const int scale = std::max(1, _avatar->get_scale_factor());
        if (auto icon = syncAccountCloud(_foreground, scale)) {
            cr->set_source(icon, r - 8, r - 8);
            cr->paint();
        }
        return true;
    }
    // Laid out once, not at every frame; again when the style changes.
    if (!_initialsLayout) {
        _initialsLayout = _avatar->create_pango_layout(_initials);
        Pango::FontDescription font = _avatar->get_style_context()->get_font();
        font.set_weight(Pango::WEIGHT_BOLD);
        font.set_size(10 * PANGO_SCALE);
        _initialsLayout->set_font_description(font);
    }
    const auto& layout = _initialsLayout;
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    setSourceArgb(cr->cobj(), _foreground, 1.0);
    cr->move_to(r - w / 2.0, r - h / 2.0);
    layout->show_in_cairo_context(cr);
    // The photo, once loaded, covers the initials.
    if (_photo) {
        cr->save();
        cr->scale(0.5, 0.5);
        Gdk::Cairo::set_source_pixbuf(cr, _photo, 0, 0);
        cr->paint();
        cr->restore();
    }
    return true;
}

}  // namespace bramet

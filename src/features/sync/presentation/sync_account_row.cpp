/*
 * Paints an account row as a button that draws its own content: a disc with initials or a photo, a
 * title, an optional caption and a chevron. Size requests and drawing start from one cached
 * measurement, made when first needed and dropped when the font, resolution or frame changes. The
 * area methods derive their rectangles from it and from the allocated width. Asking for the
 * title's area also sets the width at which the title is cut, so drawing does that first. Icons
 * and discs are shared by all rows, while a separate coroutine loads the photo.
 */
#include "features/sync/presentation/sync_account_row.hpp"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <pango/pangocairo.h>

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
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Addresses are long; the row ellipsizes what passes this.
constexpr std::size_t kSyncAccountUnits = 80;

// A 16 px symbolic icon in `ink` (the cloud of a row without an account,
// the chevron), made a surface once per name, colour and scale, not at
// every draw. Null without an icon theme that has it.
Cairo::RefPtr<Cairo::Surface> syncAccountIcon(const char* name, color::Argb ink, int scale) {
    static std::map<std::tuple<std::string, color::Argb, int>, Cairo::RefPtr<Cairo::Surface>> icons;
    auto key = std::make_tuple(std::string(name), ink, scale);
    if (auto it = icons.find(key); it != icons.end()) return it->second;
    Cairo::RefPtr<Cairo::Surface> icon;
    if (auto pixbuf = tintedSymbolicIcon(name, 16, ink, scale)) {
        // The `true` hands over the reference that the GDK call returns, so the surface is
        // released with its last holder.
        icon = Cairo::RefPtr<Cairo::Surface>(
            new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), scale, nullptr), true));
    }
    // A null icon is stored as well, so a name the theme lacks is looked up once and not at every
    // draw.
    icons.emplace(std::move(key), icon);
    return icon;
}

// The avatar's tinted disc, with the cloud of a row without an account in
// its middle, made once per colour and scale: every row and every frame
// paints the same pixels.
Cairo::RefPtr<Cairo::Surface> syncAccountDisc(color::Argb ink, bool cloud, int scale) {
    static std::map<std::tuple<color::Argb, bool, int>, Cairo::RefPtr<Cairo::Surface>> discs;
    const auto key = std::make_tuple(ink, cloud, scale);
    if (auto it = discs.find(key); it != discs.end()) return it->second;
    const double r = SyncAccountRow::kAvatarRadius;
    const int side = 2 * SyncAccountRow::kAvatarRadius;
    // The surface has side * scale real pixels, and the device scale lets the drawing below go on
    // in logical units: at scale 2, a radius of r covers 2r pixels and the edge stays sharp.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side * scale, side * scale);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    cr->arc(r, r, r, 0, 2 * M_PI);
    setSourceArgb(cr->cobj(), ink, 0.18);
    cr->fill();
    if (cloud) {
        if (auto icon = syncAccountIcon("weather-overcast-symbolic", ink, scale)) {
            // Half of the icon's 16 px is taken off the centre on both axes, which puts it in the
            // middle.
            cr->set_source(icon, r - 8, r - 8);
            cr->paint();
        }
    }
    surface->flush();
    discs.emplace(key, surface);
    return surface;
}

// Shows `layout` with its logical box's left edge at `x` and top at `y`,
// where a label with its text at the start would.
void syncAccountShowText(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Pango::Layout>& layout, int x,
                         int y) {
    // The logical box need not start at 0,0. Taking its origin off the target puts the box's
    // corner, not the layout's origin, at x and y: with a box starting at 3, the layout moves to x
    // - 3.
    PangoRectangle pixels = *layout->get_logical_extents().gobj();
    pango_extents_to_pixels(&pixels, nullptr);
    cr->move_to(x - pixels.x, y - pixels.y);
    layout->show_in_cairo_context(cr);
}

}  // namespace

bool syncAccountPhotoAllowed(std::string_view url) {
    // The scheme alone is 8 characters long, so a url needs at least one more to pass.
    if (url.starts_with("https://")) return url.size() > 8;
    for (std::string_view loopback : {"http://127.0.0.1:", "http://127.0.0.1/"}) {
        if (url.starts_with(loopback)) return true;
    }
    return false;
}

// Fetches the bytes, then decodes them on a worker thread. It ends with a null photo on a missing
// fetcher, a refused url, an empty answer or an error, so the caller has one case to handle. The
// parameters are taken by value because they must last across the suspensions.
Task<Glib::RefPtr<Gdk::Pixbuf>> loadSyncAccountPhoto(SyncAccountSource source, std::string url) {
    if (!source.fetch || !syncAccountPhotoAllowed(url)) co_return Glib::RefPtr<Gdk::Pixbuf>();
    std::optional<std::string> failure;
    Glib::RefPtr<Gdk::Pixbuf> photo;
    try {
        auto fetching = source.fetch(url);
        std::string bytes = co_await fetching;
        if (bytes.empty()) co_return photo;
        // Twice the disc's diameter: paintAvatar() draws the photo at half size, so at a display
        // scale of 2 one photo pixel meets one screen pixel.
        const int side = 4 * SyncAccountRow::kAvatarRadius;
        auto decoding = runOnWorkerThread([bytes = std::move(bytes), side]() -> Glib::RefPtr<Gdk::Pixbuf> {
            auto loader = Gdk::PixbufLoader::create();
            loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
            // Ends the data before the pixbuf is asked for; truncated or unreadable bytes raise an
            // error here or in write(), which the catch blocks below turn into a null photo.
            loader->close();
            auto pixbuf = loader->get_pixbuf();
            return pixbuf ? pixbuf->scale_simple(side, side, Gdk::INTERP_BILINEAR) : pixbuf;
        });
        photo = co_await decoding;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        // Reached by whatever does not derive from std::exception, so no error leaves the task.
        failure = "errore sconosciuto";
    }
    // The initials stay.
    if (failure) AppLogger::debug("Sync: foto dell'account non caricata: " + *failure, "Sync");
    co_return photo;
}

std::string syncAccountRowCss(const std::string& scope, color::Argb foreground) {
    // The foreground's own alpha is replaced by 0x14, 20 of 255 or about 8 percent: 0xFF102030
    // becomes 0x14102030. The large radius rounds the ends fully at any height, and `scope` limits
    // the rule to the caller's part of the window.
    return scope + " button.sync-account-button { border-radius: 999px; padding: 6px 12px 6px 6px; background: " +
           ThemeCss::cssColor((foreground & 0x00FFFFFFu) | 0x14000000u) +
           "; background-image: none; border: none; box-shadow: none; }\n";
}

// Prepares the texts only; layouts are made later by measure() and paintAvatar(). Without an
// account the title is the service's name, and both the caption and the initials stay empty.
SyncAccountRow::SyncAccountRow(const AppLocalizations& l10n, std::optional<SyncAccount> account,
                               Glib::RefPtr<Gdk::Pixbuf> photo, color::Argb background, color::Argb foreground,
                               std::function<void()> onTap)
    : Glib::ObjectBase("BrametSyncAccountRow"),
      _account(std::move(account)),
      _photo(std::move(photo)),
      _foreground(foreground) {
    (void)l10n;
    (void)background;
    set_name("library-card-account");
    get_style_context()->add_class("sync-account-button");
    set_relief(Gtk::RELIEF_NONE);
    if (_account) {
        _initials = syncAccountInitials(_account->displayName, _account->emailAddress);
        _title = syncDisplayName(_account->emailAddress, kSyncAccountUnits);
        _caption = "Google Drive";
    } else {
        _title = "Google Drive";
    }
    // The texts are painted and not held in labels, so assistive tools need the name set here. It
    // is the address as given, not the shortened title.
    const std::string spoken = _account ? _account->emailAddress : std::string("Google Drive");
    if (auto accessible = get_accessible()) accessible->set_name(spoken);
    signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

// Gathers what the text sizes and positions depend on. Colours are left out, as they change no
// size.
SyncAccountRow::StyleKey SyncAccountRow::styleKey() const {
    auto style = get_style_context();
    auto context = const_cast<SyncAccountRow*>(this)->get_pango_context();
    return StyleKey{.font = style->get_font(style->get_state()),
                    .resolution = pango_cairo_context_get_resolution(context->gobj()),
                    .frame = frame()};
}

bool SyncAccountRow::StyleKey::operator==(const StyleKey& other) const {
    return font == other.font && resolution == other.resolution && frame == other.frame;
}

// Makes the layouts and their sizes on the first call and returns the cached result afterwards.
// The style key is stored along with them, so on_style_updated() can tell whether they still fit.
const SyncAccountRow::Measure& SyncAccountRow::measure() const {
    if (_measure) return *_measure;
    auto* self = const_cast<SyncAccountRow*>(this);
    _styleKey = styleKey();
    // As the labels did: the title in weight 600 on one line, ending in "…"
    // when it does not fit; the caption in CSS's "smaller".
    const Pango::FontDescription& font = _styleKey.font;
    Pango::FontDescription titleFont = font;
    titleFont.set_weight(Pango::WEIGHT_SEMIBOLD);
    _titleLayout = self->create_pango_layout(_title);
    _titleLayout->set_font_description(titleFont);
    _titleLayout->set_ellipsize(Pango::ELLIPSIZE_END);
    Measure m;
    // Taken while the layout has no width yet, so this is the full width of the title; titleRoom()
    // limits the layout later, and the natural width must not shrink with it.
    _titleLayout->get_pixel_size(m.titleNatural, m.titleHeight);
    // The narrowest a title can be: "…" alone.
    auto ellipsis = self->create_pango_layout("…");
    ellipsis->set_font_description(titleFont);
    int ellipsisHeight = 0;
    ellipsis->get_pixel_size(m.ellipsisWidth, ellipsisHeight);
    if (!_caption.empty()) {
        _captionLayout = self->create_pango_layout(_caption);
        _captionLayout->set_font_description(cssSmallerFont(font));
        _captionLayout->get_pixel_size(m.captionWidth, m.captionHeight);
    }
    _measure = m;
    return *_measure;
}

// The tallest of the disc, the two text lines together and the chevron. Without a caption its
// height counts as 0.
int SyncAccountRow::contentHeight() const {
    const Measure& m = measure();
    return std::max({2 * kAvatarRadius, m.titleHeight + m.captionHeight, kChevron});
}

int SyncAccountRow::titleRoom() const {
    const Measure& m = measure();
    const StyleFrame f = frame();
    // What the frame, the disc, two gaps and the chevron leave of the allocated width. It is held
    // at 1 or more, since Pango reads a negative width as no limit and would stop cutting the
    // title.
    const int room = std::max(get_allocated_width() - f.horizontal() - 2 * kAvatarRadius - 2 * kGap - kChevron, 1);
    // The width is set again only when it changed, which spares Pango a new layout at each draw.
    if (m.titleWidth != room) {
        _titleLayout->set_width(room * PANGO_SCALE);
        _measure->titleWidth = room;
    }
    return room;
}

// The title is cut and never wrapped, so the height does not depend on the width, and the two
// requests that take the other dimension ignore it.
Gtk::SizeRequestMode SyncAccountRow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void SyncAccountRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    const Measure& m = measure();
    const StyleFrame f = frame();
    const int around = f.horizontal() + 2 * kAvatarRadius + 2 * kGap + kChevron;
    // The title may shrink to "…", but the caption is never cut and so sets a floor for the
    // minimum.
    minimum = around + std::max(m.ellipsisWidth, m.captionWidth);
    natural = around + std::max(m.titleNatural, m.captionWidth);
}

void SyncAccountRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void SyncAccountRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    const StyleFrame f = frame();
    minimum = natural = f.vertical() + contentHeight();
}

void SyncAccountRow::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

Gdk::Rectangle SyncAccountRow::avatarArea() const {
    const StyleFrame f = frame();
    const int side = 2 * kAvatarRadius;
    return Gdk::Rectangle(f.left, f.top + (contentHeight() - side) / 2, side, side);
}

Gdk::Rectangle SyncAccountRow::titleArea() const {
    const Measure& m = measure();
    const StyleFrame f = frame();
    const int room = titleRoom();
    const int y = f.top + (contentHeight() - m.titleHeight - m.captionHeight) / 2;
    return Gdk::Rectangle(f.left + 2 * kAvatarRadius + kGap, y, room, m.titleHeight);
}

// Sits right under the title. titleArea() comes first because it makes sure _measure is filled
// before it is read here; without a caption the area is empty.
Gdk::Rectangle SyncAccountRow::captionArea() const {
    const Gdk::Rectangle title = titleArea();
    const int height = _measure->captionHeight;
    return Gdk::Rectangle(title.get_x(), title.get_y() + title.get_height(), height > 0 ? title.get_width() : 0,
                          height);
}

Gdk::Rectangle SyncAccountRow::chevronArea() const {
    const StyleFrame f = frame();
    return Gdk::Rectangle(get_allocated_width() - f.right - kChevron, f.top + (contentHeight() - kChevron) / 2,
                          kChevron, kChevron);
}

bool SyncAccountRow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The button's own look first: its background, hover and pressed looks
    // and the keyboard focus ring, as the theme and the card's rules draw them.
    Gtk::Button::on_draw(cr);
    // avatarArea() measures the texts if that has not happened yet, so _titleLayout exists from
    // here on.
    paintAvatar(cr, avatarArea());
    // Also gives the title layout its width, so it has to come before the text is shown.
    const Gdk::Rectangle title = titleArea();
    setSourceArgb(cr->cobj(), _foreground, 1.0);
    syncAccountShowText(cr, _titleLayout, title.get_x(), title.get_y());
    if (_captionLayout) {
        const Gdk::Rectangle caption = captionArea();
        setSourceArgb(cr->cobj(), _foreground, 0.75);
        syncAccountShowText(cr, _captionLayout, caption.get_x(), caption.get_y());
    }
    const Gdk::Rectangle chevron = chevronArea();
    if (auto icon = syncAccountIcon("go-next-symbolic", _foreground, std::max(1, get_scale_factor()))) {
        cr->set_source(icon, chevron.get_x(), chevron.get_y());
        cr->paint();
    }
    return false;
}

// Paints in layers: disc, initials, then photo. The translation, clip and scale are undone by
// restore(), which the early return must call too, or the title and chevron would be drawn
// shifted.
void SyncAccountRow::paintAvatar(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& area) {
    const double r = kAvatarRadius;
    const int scale = std::max(1, get_scale_factor());
    cr->save();
    cr->translate(area.get_x(), area.get_y());
    // Without an account, a cloud of 16 px in the middle of the disc.
    cr->set_source(syncAccountDisc(_foreground, !_account, scale), 0, 0);
    cr->paint();
    if (!_account) {
        cr->restore();
        return;
    }
    // Laid out once, not at every frame; again when the style changes.
    if (!_initialsLayout) {
        _initialsLayout = create_pango_layout(_initials);
        Pango::FontDescription font = get_style_context()->get_font(get_style_context()->get_state());
        font.set_weight(Pango::WEIGHT_BOLD);
        font.set_size(10 * PANGO_SCALE);
        _initialsLayout->set_font_description(font);
    }
    int w = 0;
    int h = 0;
    _initialsLayout->get_pixel_size(w, h);
    setSourceArgb(cr->cobj(), _foreground, 1.0);
    cr->move_to(r - w / 2.0, r - h / 2.0);
    _initialsLayout->show_in_cairo_context(cr);
    // The photo, once loaded, covers the initials inside the disc.
    if (_photo) {
        cr->arc(r, r, r, 0, 2 * M_PI);
        cr->clip();
        // Set after the clip, whose radius is in unscaled units. The photo's side of 4 radii then
        // covers 2 radii, the disc's diameter.
        cr->scale(0.5, 0.5);
        Gdk::Cairo::set_source_pixbuf(cr, _photo, 0, 0);
        cr->paint();
    }
    cr->restore();
}

// Before the first measurement there is nothing to drop. Otherwise the measurement and all three
// layouts go together, since they share the font, and the resize request makes GTK ask for the
// sizes again.
void SyncAccountRow::on_style_updated() {
    Gtk::Button::on_style_updated();
    // A hover or a press changes the background only: the texts are laid
    // out again when the font, the resolution or the padding changed.
    if (!_measure || styleKey() == _styleKey) return;
    _measure.reset();
    _titleLayout.reset();
    _captionLayout.reset();
    _initialsLayout.reset();
    queue_resize();
}

}  // namespace bramet

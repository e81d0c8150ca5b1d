#include "features/sync/presentation/sync_device_chip.hpp"


#include <cmath>
#include <map>
#include <tuple>

#include "core/theme/cairo_color.hpp"
#include "core/theme/theme_css.hpp"
#include "core/theme/tinted_icon.hpp"
#include "features/sync/domain/sync_display_name.hpp"
#include "features/sync/presentation/library_card_status.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

std::string syncChipTint(color::Argb colour, std::uint32_t alpha) {
    return ThemeCss::cssColor((colour & 0x00FFFFFFu) | (alpha << 24));
}

// A centred text on whole pixels in `area`, where a label would put it.
void syncChipShowText(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Pango::Layout>& layout,
                      const Gdk::Rectangle& area) {
    Pango::Rectangle ink, logical;
    layout->get_extents(ink, logical);
    PangoRectangle pixels = *logical.gobj();
    pango_extents_to_pixels(&pixels, nullptr);
    const double x = std::floor(area.get_x() + 0.5 * (area.get_width() - pixels.width) - pixels.x);
    cr->move_to(x, area.get_y());
    layout->show_in_cairo_context(cr);
}

// The square's icon, the badge's pencil, and the gaps between the parts.
constexpr int kSyncChipIcon = 26;
constexpr int kSyncChipPencil = 12;
constexpr int kSyncChipGap = 4;
constexpr int kSyncChipRadius = 16;


// The square with its icon, and this device's pencil badge in its lower
// right corner, with the square's top left corner at the origin.
void paintSyncChipSquare(const Cairo::RefPtr<Cairo::Context>& cr, const char* icon, bool self, color::Argb background,
                         color::Argb foreground, int scale) {
    roundedRectPath(cr->cobj(), 0, 0, SyncDeviceChip::kSquare, SyncDeviceChip::kSquare, kSyncChipRadius);
    setSourceArgb(cr->cobj(), foreground, self ? 1.0 : 0x1F / 255.0);
    cr->fill();
    const int iconAt = (SyncDeviceChip::kSquare - kSyncChipIcon) / 2;
    paintTintedIcon(cr, tintedSymbolicIcon(icon, kSyncChipIcon, self ? background : foreground, scale), iconAt, iconAt,
                      scale);
    if (!self) return;
    // A disc of the card's colour ringed in its ink, with the pencil.
    const double centre = SyncDeviceChip::kSquare - SyncDeviceChip::kBadge / 2.0;
    cr->arc(centre, centre, SyncDeviceChip::kBadge / 2.0, 0, 2 * M_PI);
    setSourceArgb(cr->cobj(), background, 1.0);
    cr->fill();
    cr->arc(centre, centre, SyncDeviceChip::kBadge / 2.0 - 1, 0, 2 * M_PI);
    cr->set_line_width(2);
    setSourceArgb(cr->cobj(), foreground, 1.0);
    cr->stroke();
    paintTintedIcon(cr, tintedSymbolicIcon("document-edit-symbolic", kSyncChipPencil, foreground, scale),
                      centre - kSyncChipPencil / 2.0, centre - kSyncChipPencil / 2.0, scale);
}

// The painted square of a kind of chip in a pair of colours, kept: every
// chip of that kind and every frame paints the same pixels once made.
Cairo::RefPtr<Cairo::Surface> syncChipSquare(const char* icon, bool self, color::Argb background,
                                             color::Argb foreground, int scale) {
    static std::map<std::tuple<std::string, bool, color::Argb, color::Argb, int>, Cairo::RefPtr<Cairo::Surface>> squares;
    const auto key = std::make_tuple(std::string(icon), self, background, foreground, scale);
    if (auto it = squares.find(key); it != squares.end()) return it->second;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, SyncDeviceChip::kSquare * scale,
                                               SyncDeviceChip::kSquare * scale);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    paintSyncChipSquare(Cairo::Context::create(surface), icon, self, background, foreground, scale);
    surface->flush();
    squares.emplace(key, surface);
    return surface;
}

}  // namespace

std::string syncDeviceDisplayName(const AppLocalizations& l10n, const std::optional<std::string>& name) {
    const std::string shown = name ? syncDisplayName(*name) : std::string();
    if (!shown.empty()) return shown;
    return pick(l10n, {"Another device", "Otro dispositivo", "Un altro dispositivo"});
}

const char* syncDeviceIcon(SyncDeviceKind kind) {
    switch (kind) {
        case SyncDeviceKind::phone: return "phone-symbolic";
        case SyncDeviceKind::tablet: return "input-tablet-symbolic";
        case SyncDeviceKind::computer: return "computer-symbolic";
    }
    return "phone-symbolic";
}

std::string syncDeviceChipCss(const std::string& scope, color::Argb, color::Argb foreground) {
    const std::string& s = scope;
    return s + " button.sync-device-button { background: none; background-image: none; border: none;"
               " box-shadow: none; padding: 4px 2px; border-radius: 16px; }\n" +
           s + " button.sync-device-button:hover { background-color: " + syncChipTint(foreground, 0x14) + "; }\n";
}

SyncDeviceChip::SyncDeviceChip(const AppLocalizations& l10n, const SyncDeviceEntry& entry, const DateTime& now,
                               color::Argb background, color::Argb foreground, std::function<void()> onTap)
    : Glib::ObjectBase("BrametSyncDeviceChip"),
      _name(syncDeviceDisplayName(l10n, entry.name)),
      _icon(syncDeviceIcon(entry.kind)),
      _self(entry.isSelf),
      _background(background),
      _foreground(foreground) {
    set_name("library-device-" + entry.id);
    get_style_context()->add_class("sync-device-button");
    set_relief(Gtk::RELIEF_NONE);
    // As tall as its own parts, at the top of a line of taller chips.
    set_valign(Gtk::ALIGN_START);
    if (entry.isSelf) {
        _contact = pick(l10n, {"this one", "este", "questo"});
    } else if (entry.lastSeen) {
        _contact = formatDeviceContact(l10n, *entry.lastSeen, now);
    }

    // One button for assistive technology; its name says what it does.
    const std::string spoken =
        entry.isSelf ? pick(l10n, {"Rename ", "Cambiar el nombre de ", "Cambia il nome di "}) + _name : _name;
    set_tooltip_text(spoken);
    if (auto accessible = get_accessible()) accessible->set_name(spoken);
    signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void SyncDeviceChip::makeLayouts() const {
    if (_nameLayout) return;
    auto* self = const_cast<SyncDeviceChip*>(this);
    // As two centred labels would: the name wraps (inside a long word too)
    // onto two lines at most, the contact keeps to one; both end in "…".
    _nameLayout = self->create_pango_layout(_name);
    _contactLayout = self->create_pango_layout(_contact);
    for (const auto& layout : {_nameLayout, _contactLayout}) {
        layout->set_alignment(Pango::ALIGN_CENTER);
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    _nameLayout->set_height(-2);
    _contactLayout->set_height(-1);
    // The contact in a smaller size, as CSS's "smaller" makes it.
    _contactLayout->set_font_description(cssSmallerFont(get_style_context()->get_font(get_style_context()->get_state())));
    _parts.width = -1;
}

const SyncDeviceChip::Parts& SyncDeviceChip::partsAt(int contentWidth) const {
    makeLayouts();
    contentWidth = std::max(contentWidth, 1);
    if (_parts.width == contentWidth) return _parts;
    int width = 0;
    _nameLayout->set_width(contentWidth * PANGO_SCALE);
    _contactLayout->set_width(contentWidth * PANGO_SCALE);
    _nameLayout->get_pixel_size(width, _parts.nameHeight);
    _contactLayout->get_pixel_size(width, _parts.contactHeight);
    _parts.width = contentWidth;
    return _parts;
}

int SyncDeviceChip::contentWidth() const {
    const StyleFrame f = frame();
    return get_allocated_width() - f.horizontal();
}

Gtk::SizeRequestMode SyncDeviceChip::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void SyncDeviceChip::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = kWidth; }

void SyncDeviceChip::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = kWidth;
}

void SyncDeviceChip::get_preferred_height_vfunc(int& minimum, int& natural) const {
    get_preferred_height_for_width_vfunc(kWidth, minimum, natural);
}

void SyncDeviceChip::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    const StyleFrame f = frame();
    const Parts& parts = partsAt(width - f.horizontal());
    minimum = natural = f.vertical() + kSquare + kSyncChipGap + parts.nameHeight + kSyncChipGap + parts.contactHeight;
}

Gdk::Rectangle SyncDeviceChip::squareArea() const {
    const StyleFrame f = frame();
    return Gdk::Rectangle(f.left + (contentWidth() - kSquare) / 2, f.top, kSquare, kSquare);
}

Gdk::Rectangle SyncDeviceChip::pencilArea() const {
    if (!_self) return Gdk::Rectangle(0, 0, 0, 0);
    const Gdk::Rectangle square = squareArea();
    return Gdk::Rectangle(square.get_x() + kSquare - kBadge, square.get_y() + kSquare - kBadge, kBadge, kBadge);
}

Gdk::Rectangle SyncDeviceChip::nameArea() const {
    const StyleFrame f = frame();
    const int width = contentWidth();
    const Parts& parts = partsAt(width);
    return Gdk::Rectangle(f.left, f.top + kSquare + kSyncChipGap, width, parts.nameHeight);
}

Gdk::Rectangle SyncDeviceChip::contactArea() const {
    const Gdk::Rectangle name = nameArea();
    return Gdk::Rectangle(name.get_x(), name.get_y() + name.get_height() + kSyncChipGap, name.get_width(),
                          _parts.contactHeight);
}

bool SyncDeviceChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The button's own look first: its hover and pressed background and
    // the keyboard focus ring, as the theme and the card's rules draw them.
    Gtk::Button::on_draw(cr);
    const int scale = get_scale_factor();
    const Gdk::Rectangle square = squareArea();
    cr->set_source(syncChipSquare(_icon, _self, _background, _foreground, scale), square.get_x(), square.get_y());
    cr->paint();
    setSourceArgb(cr->cobj(), _foreground, 1.0);
    syncChipShowText(cr, _nameLayout, nameArea());
    setSourceArgb(cr->cobj(), _foreground, 0.75);
    syncChipShowText(cr, _contactLayout, contactArea());
    return false;
}

void SyncDeviceChip::on_style_updated() {
    Gtk::Button::on_style_updated();
    // The font may have changed: the texts are laid out again when next asked.
    _nameLayout.reset();
    _contactLayout.reset();
    _parts = Parts{};
    queue_resize();
}

}  // namespace bramet

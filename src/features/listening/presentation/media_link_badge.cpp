/*
 * Builds the small coloured widgets that mark what kind of link a media link is. The kind gives a
 * palette index and an icon name, and the index with brightness and ink gives a background and a
 * foreground colour. These are written into CSS that is attached to the one widget built. The
 * widgets are managed, so the container they are added to owns them.
 */
#include "features/listening/presentation/media_link_badge.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <cstdio>

#include "core/theme/app_icon.hpp"

namespace bramet {
namespace {

// Both YouTube kinds share one colour and differ by icon. The value after the switch serves the
// kind other and any value without a case.
int paletteIndexOf(ScoreMediaKind kind) {
    switch (kind) {
        case ScoreMediaKind::youtube:
        case ScoreMediaKind::youtubeMusic:
            return 0;
        case ScoreMediaKind::spotify:
            return 8;
        case ScoreMediaKind::appleMusic:
            return 1;
        case ScoreMediaKind::localAudio:
            return 5;
        case ScoreMediaKind::other:
            break;
    }
    return 7;
}

std::string badgeCssColor(color::Argb argb) {
    char text[32];
    // The mask drops the alpha byte and the padding keeps leading zeros: 0xFF0A1B2C gives #0a1b2c.
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(argb & 0xFFFFFFu));
    return text;
}

// The colours belong to this one widget and its children, so they go in a
// provider of their own rather than in a shared class.
void colour(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A provider added to one style context does not reach the children's contexts, so each direct
    // child gets it too. Children must therefore be packed before this is called; one added later
    // stays uncoloured.
    if (auto* box = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : box->get_children()) {
            child->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
    }
}

Gtk::Widget* circle(const std::string& icon, const std::string& background, const std::string& foreground) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_name("media_link_badge");
    box->set_size_request(40, 40);
    box->set_hexpand(false);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<AppIcon>(icon, 24);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*glyph, true, true);
    // The radius is half of the 40 pixel size, which makes the box a circle.
    colour(*box, "box { background-color: " + background + "; border-radius: 20px; }\nlabel { color: " + foreground +
                     "; }");
    return box;
}

}  // namespace

PaletteColors mediaLinkColors(ScoreMediaKind kind, Brightness brightness, bool ink) {
    return AppColors::getPaletteColors(paletteIndexOf(kind), brightness, ink, TagColorStyle::pastel);
}

std::string mediaLinkIconName(ScoreMediaKind kind) {
    switch (kind) {
        case ScoreMediaKind::youtube:
            return "smart_display";
        case ScoreMediaKind::youtubeMusic:
            return "music_video";
        case ScoreMediaKind::spotify:
            return "album";
        case ScoreMediaKind::appleMusic:
            return "library_music";
        case ScoreMediaKind::localAudio:
            return "audio_file";
        case ScoreMediaKind::other:
            break;
    }
    return "link";
}

Gtk::Widget* makeMediaLinkBadge(ScoreMediaKind kind, MediaBadgeStyle style) {
    const auto [background, foreground] = mediaLinkColors(kind, style.brightness, style.ink);
    return circle(mediaLinkIconName(kind), badgeCssColor(background), badgeCssColor(foreground));
}

Gtk::Widget* makeRemovedLinkBadge() {
    // These are named theme colours instead of hex values, so this badge needs no style passed in.
    return circle("remove_circle", "@surface_container_highest", "@on_surface_variant");
}

Gtk::Widget* makeMediaKindChip(ScoreMediaKind kind, const std::string& name, MediaBadgeStyle style) {
    const auto [background, foreground] = mediaLinkColors(kind, style.brightness, style.ink);
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    chip->set_name("media_kind_chip");
    chip->set_halign(Gtk::ALIGN_START);
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->pack_start(*Gtk::make_managed<AppIcon>(mediaLinkIconName(kind), 18), false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(name);
    label->set_name("media_kind_chip_label");
    chip->pack_start(*label, false, false);
    // The radius is far above half the chip's height, so the ends stay round whatever the font
    // size.
    colour(*chip, "box { background-color: " + badgeCssColor(background) +
                      "; border-radius: 999px; padding: 4px 12px 4px 10px; }\nlabel { color: " + badgeCssColor(foreground) +
                      "; font-weight: 600; }");
    return chip;
}

}  // namespace bramet

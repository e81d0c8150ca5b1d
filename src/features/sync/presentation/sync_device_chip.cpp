#include "features/sync/presentation/sync_device_chip.hpp"

#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "core/theme/theme_css.hpp"
#include "features/sync/domain/sync_display_name.hpp"
#include "features/sync/presentation/library_card_status.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

std::string syncChipTint(color::Argb colour, std::uint32_t alpha) {
    return ThemeCss::cssColor((colour & 0x00FFFFFFu) | (alpha << 24));
}

Gtk::Label* syncChipLabel(const std::string& text, const char* name, const char* cssClass, int lines) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_use_markup(false);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_xalign(0.5);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_lines(lines);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(1);
    label->get_style_context()->add_class(cssClass);
    return label;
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

std::string syncDeviceChipCss(const std::string& scope, color::Argb background, color::Argb foreground) {
    const std::string bg = ThemeCss::cssColor(background);
    const std::string fg = ThemeCss::cssColor(foreground);
    const std::string& s = scope;
    return s + " button.sync-device-button { background: none; background-image: none; border: none;"
               " box-shadow: none; padding: 4px 2px; border-radius: 16px; }\n" +
           s + " button.sync-device-button:hover { background-color: " + syncChipTint(foreground, 0x14) + "; }\n" +
           s + " .sync-device-square { border-radius: 16px; min-width: 52px; min-height: 52px; background-color: " +
           syncChipTint(foreground, 0x1F) + "; }\n" +
           s + " .sync-device-square image { color: " + fg + "; }\n" +
           s + " .sync-device-square.self { background-color: " + fg + "; }\n" +
           s + " .sync-device-square.self image { color: " + bg + "; }\n" +
           s + " .sync-device-badge { background-color: " + bg + "; border: 2px solid " + fg +
           "; border-radius: 12px; min-width: 20px; min-height: 20px; }\n" +
           s + " .sync-device-badge image { color: " + fg + "; }\n" +
           s + " .sync-device-name, " + s + " .sync-device-caption { color: " + fg + "; }\n" +
           s + " .sync-device-caption { opacity: 0.75; font-size: smaller; }\n";
}

SyncDeviceChip::SyncDeviceChip(const AppLocalizations& l10n, const SyncDeviceEntry& entry, const DateTime& now,
                               std::function<void()> onTap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("library-device-" + entry.id);
    set_size_request(kWidth, -1);

    _button.set_name(entry.isSelf ? "library-device-rename" : "library-device-forget");
    _button.get_style_context()->add_class("sync-device-button");
    _button.set_relief(Gtk::RELIEF_NONE);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->set_halign(Gtk::ALIGN_CENTER);
    auto* square = Gtk::make_managed<Gtk::EventBox>();
    square->set_visible_window(true);
    square->set_size_request(kSquare, kSquare);
    square->get_style_context()->add_class("sync-device-square");
    if (entry.isSelf) square->get_style_context()->add_class("self");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(syncDeviceIcon(entry.kind), Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->set_pixel_size(26);
    square->add(*icon);
    overlay->add(*square);
    if (entry.isSelf) {
        // The pencil sits in the square's lower right corner (GTK 3 takes no
        // negative margin, so it cannot stand out past the square).
        auto* badge = Gtk::make_managed<Gtk::EventBox>();
        badge->set_visible_window(true);
        badge->get_style_context()->add_class("sync-device-badge");
        badge->set_halign(Gtk::ALIGN_END);
        badge->set_valign(Gtk::ALIGN_END);
        auto* pencil = Gtk::make_managed<Gtk::Image>();
        pencil->set_from_icon_name("document-edit-symbolic", Gtk::ICON_SIZE_MENU);
        pencil->set_pixel_size(12);
        badge->add(*pencil);
        overlay->add_overlay(*badge);
    }
    column->pack_start(*overlay, Gtk::PACK_SHRINK);

    const std::string name = syncDeviceDisplayName(l10n, entry.name);
    column->pack_start(*syncChipLabel(name, "library-device-name", "sync-device-name", 2), Gtk::PACK_SHRINK);
    std::string caption;
    if (entry.isSelf) {
        caption = pick(l10n, {"this one", "este", "questo"});
    } else if (entry.lastSeen) {
        caption = formatDeviceContact(l10n, *entry.lastSeen, now);
    }
    column->pack_start(*syncChipLabel(caption, "library-device-contact", "sync-device-caption", 1), Gtk::PACK_SHRINK);
    _button.add(*column);

    // One button for assistive technology; its name says what it does.
    const std::string spoken =
        entry.isSelf ? pick(l10n, {"Rename ", "Cambiar el nombre de ", "Cambia il nome di "}) + name : name;
    _button.set_tooltip_text(spoken);
    if (auto accessible = _button.get_accessible()) accessible->set_name(spoken);
    _button.signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    pack_start(_button, Gtk::PACK_SHRINK);

    show_all();
}

}  // namespace bramet

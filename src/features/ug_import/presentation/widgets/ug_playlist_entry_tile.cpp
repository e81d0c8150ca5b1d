#include "features/ug_import/presentation/widgets/ug_playlist_entry_tile.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/cover_art_image.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_texts.hpp"
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

UgPlaylistEntryTile::UgPlaylistEntryTile(const AppMessages& messages, CoverCache* covers, ThemeDataHolder* theme,
                                         const UGPlaylistEntry& entry, std::function<void()> onToggle)
    : _messages(messages), _entry(entry), _onToggle(std::move(onToggle)) {
    set_name("ug_playlist_entry");
    set_can_focus(true);
    set_visible_window(true);
    get_style_context()->add_class("bramet-playlist-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("bramet-web-row");

    auto* leading = Gtk::make_managed<Gtk::Overlay>();
    leading->set_size_request(56, 56);
    leading->set_valign(Gtk::ALIGN_CENTER);
    if (covers && theme) {
        leading->add(*Gtk::make_managed<CoverArtImage>(*covers, *theme,
                                                       CoverArtInputs{.size = 56, .seed = _entry.songName}));
    } else {
        leading->add(*Gtk::make_managed<Gtk::Box>());
    }
    _mark = Gtk::make_managed<Gtk::Box>();
    _mark->set_name("ug_playlist_entry_mark");
    _mark->get_style_context()->add_class("bramet-playlist-mark");
    _markIcon = Gtk::make_managed<Gtk::Image>();
    _markIcon->set_pixel_size(28);
    _mark->set_center_widget(*_markIcon);
    leading->add_overlay(*_mark);
    row->pack_start(*leading, Gtk::PACK_SHRINK);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(_entry.songName);
    title->set_name("ug_playlist_entry_title");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("bramet-web-title");
    _subtitle = Gtk::make_managed<Gtk::Label>();
    _subtitle->set_name("ug_playlist_entry_subtitle");
    _subtitle->set_xalign(0);
    _subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    _subtitle->get_style_context()->add_class("bramet-web-dim");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*_subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    _trailing = Gtk::make_managed<Gtk::Stack>();
    _trailing->set_name("ug_playlist_entry_status");
    _trailing->set_valign(Gtk::ALIGN_CENTER);
    _trailing->add(*Gtk::make_managed<Gtk::Box>(), "none");
    auto* ring = Gtk::make_managed<ProgressRing>();
    ring->set_size_request(20, 20);
    ring->start();
    _trailing->add(*ring, "importing");
    const auto icon = [this](const char* name, const char* iconName, const char* cssClass, const std::string& spoken) {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
        image->get_style_context()->add_class(cssClass);
        if (auto accessible = image->get_accessible()) accessible->set_name(spoken);
        _trailing->add(*image, name);
    };
    const AppLocalizations& l = _messages.current();
    icon("imported", "emblem-ok-symbolic", "bramet-playlist-done", playlist_texts::markImported(l));
    icon("inLibrary", "user-bookmarks-symbolic", "bramet-web-dim", playlist_texts::noteInLibrary(l));
    icon("failed", "dialog-error-symbolic", "bramet-playlist-failed", playlist_texts::noteFailed(l));
    row->pack_end(*_trailing, Gtk::PACK_SHRINK);
    add(*row);

    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
    signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1) return false;
        grab_focus();
        if (tappable() && _onToggle) _onToggle();
        return true;
    });
    signal_key_press_event().connect([this](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_KP_Space) return false;
        if (tappable() && _onToggle) _onToggle();
        return true;
    });
    show_all();
}

bool UgPlaylistEntryTile::tappable() const {
    return _look && _look->editable && _look->status != UgPlaylistItemStatus::unsupported;
}

void UgPlaylistEntryTile::show(Look look) {
    if (_look == look) return;
    const bool statusChanged = !_look || _look->status != look.status;
    _look = look;
    const AppLocalizations& l = _messages.current();
    using S = UgPlaylistItemStatus;
    if (statusChanged) {
        std::string line = _entry.artistName;
        const std::string type = ugTypeLabel(_entry.type, l);
        if (!type.empty()) line += (line.empty() ? "" : " · ") + type;
        if (look.status == S::inLibrary) line += " · " + playlist_texts::noteInLibrary(l);
        if (look.status == S::unsupported) line += " · " + playlist_texts::noteUnsupported(l);
        if (look.status == S::failed) line += " · " + playlist_texts::noteFailed(l);
        _subtitle->set_text(line);
        const char* child = "none";
        if (look.status == S::importing) child = "importing";
        if (look.status == S::imported) child = "imported";
        if (look.status == S::inLibrary) child = "inLibrary";
        if (look.status == S::failed) child = "failed";
        _trailing->set_visible_child(child);
    }
    auto style = _mark->get_style_context();
    style->remove_class("checked");
    style->remove_class("blocked");
    if (look.status == S::unsupported) {
        _markIcon->set_from_icon_name("action-unavailable-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        style->add_class("blocked");
        _mark->show();
    } else if (look.selected && look.status == S::waiting) {
        _markIcon->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
        style->add_class("checked");
        _mark->show();
    } else {
        _mark->hide();
    }
    const bool dim = look.status == S::unsupported || (!look.selected && !look.editable);
    set_opacity(dim ? 0.55 : 1.0);
    if (auto accessible = get_accessible()) {
        std::string spoken = _entry.songName + ", " + _subtitle->get_text();
        // Only entries that can be chosen are heard as checked or not.
        if (look.status == S::waiting && look.editable) spoken += look.selected ? " (✓)" : " (☐)";
        accessible->set_name(spoken);
    }
}

}  // namespace bramet

#include "features/import/presentation/views/folder_import_tile.hpp"

#include <cmath>

#include <atkmm/object.h>
#include <glibmm/markup.h>
#include <gdkmm/general.h>
#include <gtkmm/button.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "core/theme/app_colors.hpp"
#include "features/setlists/domain/setlist_colors.hpp"

namespace bramet {

namespace {

using Kind = FolderImportRow::Kind;
using Status = FolderImportItemStatus;

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double size, double radius) {
    cr->begin_new_sub_path();
    cr->arc(size - radius, radius, radius, -M_PI / 2, 0);
    cr->arc(size - radius, size - radius, radius, 0, M_PI / 2);
    cr->arc(radius, size - radius, radius, M_PI / 2, M_PI);
    cr->arc(radius, radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

Gtk::Widget* statusIndicator(Status status, const ImportTexts& texts) {
    if (status == Status::importing) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(24, 24);
        spinner->start();
        return spinner;
    }
    std::string icon;
    std::string label;
    if (status == Status::imported) {
        icon = "emblem-ok-symbolic";
        label = texts.statusImported();
    } else if (status == Status::inLibrary) {
        icon = "folder-music-symbolic";
        label = texts.statusInLibrary();
    } else if (status == Status::unreadable) {
        icon = "action-unavailable-symbolic";
        label = texts.statusUnreadable();
    } else {
        return nullptr;
    }
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    image->get_style_context()->add_class(status == Status::imported ? "import-section" : "import-secondary");
    image->get_accessible()->set_name(label);
    image->set_tooltip_text(label);
    return image;
}

}  // namespace

FolderImportCover::FolderImportCover(int size, std::string title, std::string iconName, int paletteIndex, bool dark,
                                     bool checked)
    : _size(size), _iconName(std::move(iconName)), _checked(checked) {
    set_size_request(size, size);
    set_valign(Gtk::ALIGN_CENTER);
    if (paletteIndex < 0) {
        const auto colors = setlistColors(title, dark);
        _background = colors.background;
        _frame = colors.frame;
    } else {
        const auto colors = AppColors::getPaletteColors(paletteIndex, dark ? Brightness::dark : Brightness::light, false);
        _background = colors.first;
        _frame = colors.second;
    }
}

bool FolderImportCover::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    roundedRect(cr, _size, _size / 4.0);
    setSource(cr, _background);
    cr->fill();
    auto theme = Gtk::IconTheme::get_default();
    const int iconSize = _size / 2;
    try {
        auto info = theme->lookup_icon(_checked ? "object-select-symbolic" : _iconName, iconSize,
                                       Gtk::ICON_LOOKUP_FORCE_SIZE);
        if (info) {
            Gdk::RGBA fg;
            fg.set_rgba(((_frame >> 16) & 0xFF) / 255.0, ((_frame >> 8) & 0xFF) / 255.0, (_frame & 0xFF) / 255.0, 1.0);
            bool symbolic = false;
            auto pixbuf = info.load_symbolic(fg, fg, fg, fg, symbolic);
            if (_checked) {
                roundedRect(cr, _size, _size / 4.0);
                cr->set_source_rgba(((_frame >> 16) & 0xFF) / 255.0, ((_frame >> 8) & 0xFF) / 255.0,
                                    (_frame & 0xFF) / 255.0, 0.5);
                cr->fill();
            }
            Gdk::Cairo::set_source_pixbuf(cr, pixbuf, (_size - pixbuf->get_width()) / 2.0,
                                          (_size - pixbuf->get_height()) / 2.0);
            cr->paint();
        }
    } catch (const Glib::Error&) {
        // A missing icon leaves the tinted square.
    }
    return true;
}

FolderImportTile::FolderImportTile(const FolderImportRow& row, const ImportTexts& texts, bool dark, bool ink,
                                   std::function<void()> onExpand)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    if (row.kind == Kind::section) {
        auto* title = Gtk::manage(new Gtk::Label());
        title->set_markup("<b>" + Glib::Markup::escape_text(row.title) + "</b>");
        title->get_style_context()->add_class("import-section");
        title->set_xalign(0);
        pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        auto* count = Gtk::manage(new Gtk::Label(row.subtitle));
        count->get_style_context()->add_class("import-secondary");
        count->set_margin_end(16);
        pack_end(*count, Gtk::PACK_SHRINK);
        return;
    }
    get_style_context()->add_class("import-row");
    if (row.nested) set_margin_start(24);
    const bool dim = row.kind == Kind::skipped || !row.selected;
    if (dim) get_style_context()->add_class("import-row-dim");
    std::string icon = "audio-x-generic-symbolic";
    int palette = 7;
    if (row.kind == Kind::setlist) {
        icon = "view-list-symbolic";
        palette = -1;
    } else if (row.kind == Kind::folder) {
        icon = "folder-symbolic";
        palette = row.index % 12;
    }
    (void)ink;
    pack_start(*Gtk::manage(new FolderImportCover(56, row.title, icon, palette, dark, row.checked)), Gtk::PACK_SHRINK);
    auto* texts_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts_->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_markup("<b>" + Glib::Markup::escape_text(row.title) + "</b>");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    texts_->pack_start(*title, Gtk::PACK_SHRINK);
    if (!row.subtitle.empty()) {
        auto* subtitle = Gtk::manage(new Gtk::Label(row.subtitle));
        subtitle->set_xalign(0);
        subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle->get_style_context()->add_class("import-secondary");
        texts_->pack_start(*subtitle, Gtk::PACK_SHRINK);
    }
    pack_start(*texts_, Gtk::PACK_EXPAND_WIDGET);
    if (row.status) {
        if (auto* indicator = statusIndicator(*row.status, texts)) pack_start(*indicator, Gtk::PACK_SHRINK);
    }
    if (row.kind == Kind::folder) {
        auto* expand = Gtk::manage(new Gtk::Button());
        expand->set_relief(Gtk::RELIEF_NONE);
        expand->set_image_from_icon_name(row.expanded ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
        expand->set_tooltip_text(row.expanded ? texts.hideSongs() : texts.showSongs());
        expand->set_can_focus(false);
        expand->signal_clicked().connect(onExpand);
        pack_start(*expand, Gtk::PACK_SHRINK);
    }
    std::string accessible = row.title + (row.subtitle.empty() ? "" : ", " + row.subtitle);
    get_accessible()->set_name(accessible);
}

}  // namespace bramet

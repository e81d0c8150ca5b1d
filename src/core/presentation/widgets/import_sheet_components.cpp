/*
 * Gives the import screens a shared stylesheet and two containers that use its classes. The sheet
 * frame installs the stylesheet, then stacks an optional header row and subtitle over a body box
 * that callers fill through body(). The notice card sets an icon beside a column of wrapped lines;
 * it only names the classes, so its look depends on the stylesheet having been installed through
 * another widget.
 */
#include "core/presentation/widgets/import_sheet_components.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/screen_css.hpp"

namespace bramet {

void addImportStyles(Gtk::Widget& widget) {
    // The priority sits one above the application level, so these rules win over rules installed
    // at that level. Order inside the sheet matters too: .import-filled.destructive-action and
    // .import-filled:disabled are equally specific, so the later one decides, and a disabled
    // destructive button takes the dimmed look instead of the error colour.
    installScreenCss(widget, "bramet-import-css",
                     ".import-sheet { background-color: @surface_container_low; border-radius: 28px 28px 0 0; padding: 12px 20px 20px 20px; }\n"
                     ".import-handle { background-color: @outline_variant; border-radius: 2px; min-height: 4px; min-width: 32px; }\n"
                     ".import-secondary { color: @on_surface_variant; }\n"
                     ".import-card { background-color: @surface_container_high; border-radius: 16px; padding: 12px; }\n"
                     ".import-card:disabled { opacity: 0.55; }\n"
                     ".import-notice { border: 1px solid @outline_variant; border-radius: 16px; padding: 12px; }\n"
                     ".import-barrier { background-color: rgba(0,0,0,0.32); }\n"
                     ".import-dialog { background-color: @surface_container_high; color: @on_surface; border-radius: 28px; padding: 24px; }\n"
                     ".import-list-card { background-color: @surface_container_low; border-radius: 24px 24px 0 0; }\n"
                     ".import-row { padding: 6px 16px; }\n"
                     ".import-row-dim { opacity: 0.55; }\n"
                     ".import-section { color: @primary; padding: 16px 16px 4px 16px; }\n"
                     ".import-island { background-color: @surface_container_high; border-radius: 24px; padding: 4px; }\n"
                     ".import-filled { background-image: none; background-color: @primary; color: @on_primary; border-radius: 12px; min-height: 40px; padding: 0 16px; }\n"
                     ".import-filled.destructive-action { background-color: @error; color: @on_error; }\n"
                     ".import-filled:disabled { background-color: alpha(@on_surface, 0.12); color: alpha(@on_surface, 0.38); }\n"
                     ".import-outlined { background-image: none; background-color: transparent; border: 1px solid @outline; color: @primary; border-radius: 12px; min-height: 40px; padding: 0 16px; }\n",
                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

ImportSheetFrame::ImportSheetFrame(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    set_name("import_sheet_frame");
    addImportStyles(*this);
    // The sheet host gives the surface; the frame keeps its content off the edges.
    set_margin_start(20);
    set_margin_end(20);
    set_margin_bottom(20);
    _body.set_spacing(8);
    // The back arrow, trailing widget and subtitle are used only inside this branch: without a
    // title the frame is just the body, and backButton() returns null.
    if (options.title) {
        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        if (options.onBack) {
            _back = Gtk::manage(new Gtk::Button());
            _back->set_name("sheet_back");
            _back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
            _back->set_relief(Gtk::RELIEF_NONE);
            _back->set_tooltip_text(options.backTooltip);
            // The handler is copied into the signal, so it outlives the options, which end with
            // the constructor.
            _back->signal_clicked().connect(options.onBack);
            header->pack_start(*_back, Gtk::PACK_SHRINK);
        }
        auto* title = Gtk::manage(new Gtk::Label(*options.title));
        title->set_name("sheet_title");
        title->get_style_context()->add_class("title-large");
        title->set_xalign(0);
        // The title takes the spare width and is cut when it runs out of room, so a long one gives
        // way to the trailing widget instead of pushing it off the row.
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        if (options.trailing) header->pack_end(*options.trailing, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
        if (options.subtitle) {
            auto* subtitle = Gtk::manage(new Gtk::Label(*options.subtitle));
            subtitle->set_name("sheet_subtitle");
            subtitle->set_xalign(0);
            subtitle->set_line_wrap(true);
            subtitle->get_style_context()->add_class("import-secondary");
            subtitle->get_style_context()->add_class("body-medium");
            subtitle->set_margin_bottom(8);
            pack_start(*subtitle, Gtk::PACK_SHRINK);
        }
    }
    // Packed after the header so that it lies below it; it takes the height that is left.
    pack_start(_body, Gtk::PACK_EXPAND_WIDGET);
    // Reaches only the widgets that exist by now. Content put into the body later has to be shown
    // by whoever adds it.
    show_all();
}

ImportNoticeCard::ImportNoticeCard(const std::vector<std::string>& lines, const std::string& iconName)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    get_style_context()->add_class("import-notice");
    get_style_context()->add_class("ink-outline");
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    // Held at the top so that the icon stays beside the first line when the texts grow taller than
    // it.
    icon->set_valign(Gtk::ALIGN_START);
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    // Each entry gets a label of its own, so the 4 px spacing separates entries but not the
    // wrapped lines within one. With no entries only the icon is left.
    for (const auto& line : lines) {
        auto* label = Gtk::manage(new Gtk::Label(line));
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->get_style_context()->add_class("import-secondary");
        column->pack_start(*label, Gtk::PACK_SHRINK);
    }
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

}  // namespace bramet

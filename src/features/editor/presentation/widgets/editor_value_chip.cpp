/*
 * Builds a chip from one or two flat buttons inside an outlined box: the first shows the value and
 * runs open, the second, present only when clear holds a function, runs clear. The box draws the
 * outline and the CSS rounds each button's outer corners to fit it, choosing the shape by whether
 * the first button is also the last child.
 */
#include "features/editor/presentation/widgets/editor_value_chip.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/screen_css.hpp"

namespace bramet {

namespace {

// One outlined chip: the value and its clearing mark share the outline, the
// mark is a flat end of the chip rather than a box of its own.
constexpr const char* kEditorValueChipCss = R"css(
.bramet-value-chip { border: 1px solid @outline_variant; border-radius: 8px; }
.bramet-value-chip > button {
  background-image: none; background-color: transparent; color: @on_surface;
  border: none; border-radius: 7px; box-shadow: none; padding: 4px 12px; min-height: 24px;
}
.bramet-value-chip > button:hover { background-color: alpha(@on_surface, 0.06); }
.bramet-value-chip > button image { color: inherit; }
.bramet-value-chip > button.bramet-value-chip-open:not(:last-child) { border-radius: 7px 0 0 7px; padding-right: 4px; }
.bramet-value-chip > button.bramet-value-chip-clear { border-radius: 0 7px 7px 0; padding: 4px 8px 4px 4px; color: @on_surface_variant; }
)css";

}  // namespace

// A chip showing a field's value, with a mark that clears it.
Gtk::Widget* valueChip(const std::string& name, const std::string& markup, const std::string& icon,
                       const std::string& clearTooltip, std::function<void()> open, std::function<void()> clear) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    installScreenCss(*box, "bramet-value-chip-css", kEditorValueChipCss);
    box->get_style_context()->add_class("bramet-value-chip");
    // Keeps the chip at its natural width instead of stretching across the form.
    box->set_halign(Gtk::ALIGN_START);
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->set_name(name);
    chip->get_style_context()->add_class("bramet-value-chip-open");
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    auto* label = Gtk::make_managed<Gtk::Label>();
    // Parsed as Pango markup, so the caller has to escape any user text in it.
    label->set_markup(markup);
    if (!icon.empty()) content->pack_start(*image, Gtk::PACK_SHRINK);
    content->pack_start(*label, Gtk::PACK_SHRINK);
    chip->add(*content);
    // Called without a check on each click, so open must hold a function.
    chip->signal_clicked().connect(std::move(open));
    box->pack_start(*chip, Gtk::PACK_SHRINK);
    // Without the mark, the first button stays the last child and keeps all four corners rounded.
    if (clear) {
        auto* mark = Gtk::make_managed<Gtk::Button>();
        // A chip named "key" gets a mark named "key_clear".
        mark->set_name(name + "_clear");
        mark->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        mark->get_style_context()->add_class("bramet-value-chip-clear");
        mark->set_tooltip_text(clearTooltip);
        mark->signal_clicked().connect(std::move(clear));
        box->pack_start(*mark, Gtk::PACK_SHRINK);
    }
    // The widget is managed but has no parent yet: the caller must add it to a container, which
    // then owns it, and show it with its children.
    return box;
}

}  // namespace bramet

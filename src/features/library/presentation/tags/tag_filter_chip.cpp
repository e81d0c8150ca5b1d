/*
 * Styles chips with CSS added to each widget, and provides a tag toggle whose state belongs to its
 * owner. A tap reaches on_clicked, which reports the wanted state and skips the base handler, so
 * nothing toggles yet. When the owner calls setSelected, GTK comes back through on_clicked with
 * _syncing set, and the base class then does the toggling.
 */
#include "features/library/presentation/tags/tag_filter_chip.hpp"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/theme/app_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_css.hpp"

namespace bramet {

void styleFilterChip(Gtk::Widget& chip, const std::string& css) {
    // Parsed once, on the first call, then shared by all chips.
    static Glib::RefPtr<Gtk::CssProvider> base = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "@define-color outline_variant @borders;\n"
            "@define-color primary @theme_selected_bg_color;\n"
            ".bramet-filter-chip { border-radius: 10px; border: 1px solid alpha(@outline_variant, 0.5);"
            " background: none; box-shadow: none; padding: 6px 10px; min-height: 24px;"
            " transition: background-color 200ms ease-in-out; }\n"
            ".bramet-filter-chip:checked { background-color: alpha(@primary, 0.18); border: 2px solid @primary; }\n"
            ".bramet-filter-chip:checked label { font-weight: bold; }\n");
        return provider;
    }();
    auto context = chip.get_style_context();
    // The base ranks below the chip's own rules, which are added at a higher priority and win
    // wherever both set a property.
    context->add_provider(base, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 10);
    context->add_class("bramet-filter-chip");
    if (css.empty()) return;
    auto own = Gtk::CssProvider::create();
    own->load_from_data(css);
    context->add_provider(own, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

std::string filterChipPaletteCss(const ThemeData* theme, int index, bool tag) {
    // Without a theme the result is empty, and styleFilterChip then leaves the chip with the base
    // look.
    if (!theme) return {};
    bool ink = theme->ink.enabled;
    auto [bg, fg] = AppColors::pitchClassColors(index, theme->inputs.brightness, ink,
                                                tag ? TagColorStyle::pastel : TagColorStyle::highContrast);
    std::string b = ThemeCss::cssColor(bg), f = ThemeCss::cssColor(fg);
    if (ink) {
        std::string side = ThemeCss::cssColor(theme->ink.side);
        // The plain border rule also replaces the base's border for checked chips, as provider
        // priority counts before selector specificity.
        return ".bramet-filter-chip { border: 2px solid " + side + "; }\n.bramet-filter-chip:checked { background-color: " +
               ThemeCss::cssColor((*theme)[color::ColorRole::primary]) +
               "; color: " + ThemeCss::cssColor((*theme)[color::ColorRole::onPrimary]) + "; }\n";
    }
    std::string css = ".bramet-filter-chip:checked { background-color: " + b + "; color: " + f +
                      "; border: 2px solid alpha(" + f + ", 0.8); }\n";
    if (tag) {
        // Within one provider specificity decides, so the :checked colours above still win on a
        // selected chip although this rule comes later.
        css += ".bramet-filter-chip { background-color: alpha(" + b + ", 0.8); color: " + f +
               "; border: 1px solid alpha(" + f + ", 0.8); }\n.bramet-filter-chip label { font-weight: bold; }\n";
    }
    return css;
}

TagFilterChip::TagFilterChip(const ThemeData* theme, Tag tag, bool selected, std::function<void(bool)> onSelected,
                             std::function<void()> onLongPress)
    : _tag(std::move(tag)), _onSelected(std::move(onSelected)) {
    set_name("tag_chip_" + _tag.uuid);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    _check = Gtk::make_managed<AppIcon>("check", 18);
    // Otherwise show_all() below would reveal the check on an unselected chip.
    _check->set_no_show_all(true);
    auto* label = Gtk::make_managed<Gtk::Label>(_tag.name);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*_check, Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    add(*row);
    get_accessible()->set_name(_tag.name);
    styleFilterChip(*this, filterChipPaletteCss(theme, _tag.colorIndex, true));
    if (onLongPress) _gestures = std::make_unique<LongPressGestures>(*this, std::move(onLongPress));
    setSelected(selected);
    show_all();
}

void TagFilterChip::setSelected(bool selected) {
    // Setting the state clicks the button in GTK: that is not a user's tap.
    _syncing = true;
    // GTK emits no click if the state already matches, so the flag is reset here and not in
    // on_clicked.
    set_active(selected);
    _syncing = false;
    _check->set_visible(selected);
}

void TagFilterChip::on_clicked() {
    if (_syncing) {
        Gtk::ToggleButton::on_clicked();
        return;
    }
    // A click claimed by the long press ends here, so the owner is not also asked to toggle.
    if (_gestures && _gestures->takeHeld()) return;
    // The owner decides: the chip changes only through setSelected.
    if (_onSelected) _onSelected(!get_active());
}

bool TagFilterChip::on_key_press_event(GdkEventKey* event) {
    // The long press sees keys first; one it handles never reaches the button's own key handling.
    if (_gestures && _gestures->handleKey(event)) return true;
    return Gtk::ToggleButton::on_key_press_event(event);
}

}  // namespace bramet

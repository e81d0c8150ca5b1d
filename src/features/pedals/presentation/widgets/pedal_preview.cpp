/*
 * Draws the two pedal switches with Cairo and rebuilds the caption under them whenever a press is
 * shown. PedalPreview::show takes in each press: it passes a pressed flag to both switches,
 * replaces the caption line and keeps the spoken text that matches it. Which switch lights and
 * what the caption says come from separate arguments, so a key can be named while both switches
 * stay dark. Switch colours are read from the shared theme holder at draw time, so a theme change
 * needs only a redraw.
 */
#include "features/pedals/presentation/widgets/pedal_preview.hpp"

#include <pango/pangocairo.h>

#include "core/theme/app_icon.hpp"
#include "core/theme/cairo_color.hpp"
#include "features/pedals/presentation/pedal_labels.hpp"
#include "features/pedals/presentation/widgets/pedal_css.hpp"
#include "features/pedals/presentation/widgets/pedal_key_cap.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

Gtk::Widget* listeningBadge(const std::string& label) {
    auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    pill->set_name("pedal_listening_badge");
    pill->get_style_context()->add_class("pedal-badge");
    pill->get_style_context()->add_class("ink-outline");
    pill->set_halign(Gtk::ALIGN_CENTER);
    auto* dot = Gtk::make_managed<Gtk::Box>();
    dot->get_style_context()->add_class("pedal-badge-dot");
    dot->set_valign(Gtk::ALIGN_CENTER);
    dot->set_size_request(8, 8);
    pill->pack_start(*dot, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->get_style_context()->add_class("pedal-badge-label");
    pill->pack_start(*text, Gtk::PACK_SHRINK);
    return pill;
}

}  // namespace

PedalSwitch::PedalSwitch(PedalAction action, std::string label, ThemeDataHolder& theme)
    : _action(action), _label(std::move(label)), _theme(theme) {
    set_name(action == PedalAction::forward ? "pedal_switch_forward" : "pedal_switch_back");
    set_size_request(-1, 112);
    set_hexpand(true);
    // hide drops the signal's argument, which queue_draw does not take; a widget is
    // sigc::trackable, so the connection ends with the switch.
    _theme.signalChanged().connect(sigc::hide(sigc::mem_fun(*this, &PedalSwitch::queue_draw)));
}

void PedalSwitch::setPressed(bool pressed) {
    if (pressed == _pressed) return;
    _pressed = pressed;
    queue_draw();
}

bool PedalSwitch::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    using color::ColorRole;
    cairo_t* cr = context->cobj();
    const ThemeData* theme = _theme.get().get();
    // With no theme set the fixed colour stands in, so the switch can be drawn either way.
    auto role = [theme](ColorRole r, color::Argb fallback) { return theme ? (*theme)[r] : fallback; };
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double scale = _pressed ? 0.95 : 1.0;
    const double border = _pressed ? 3 : 1.5;
    cairo_save(cr);
    // Scales about the centre, not the top left corner: at a width of 200 and a scale of 0.95, x =
    // 0 lands on 100 - 95 = 5 and x = 200 on 195.
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -w / 2, -h / 2);
    // A stroke is centred on its path, so the inset of half the border keeps the outer edge inside
    // the area: a border of 3 starts at 1.5 and spans w - 3.
    roundedRectPath(cr, border / 2, border / 2, w - border, h - border, 16);
    setSourceArgb(cr, _pressed ? role(ColorRole::primaryContainer, 0xFFEADDFF) : role(ColorRole::surface, 0xFFFFFFFF));
    cairo_fill_preserve(cr);
    setSourceArgb(cr, _pressed ? role(ColorRole::primary, 0xFF6750A4) : role(ColorRole::outlineVariant, 0xFFCAC4D0));
    cairo_set_line_width(cr, border);
    cairo_stroke(cr);

    const color::Argb ink =
        _pressed ? role(ColorRole::onPrimaryContainer, 0xFF21005D) : role(ColorRole::onSurface, 0xFF1C1B1F);
    auto arrow = create_pango_layout(_action == PedalAction::forward ? "arrow_forward" : "arrow_back");
    Pango::FontDescription iconFont(kMaterialSymbolsFamily);
    // Absolute sizes are in device units, so the icon and the name do not grow with the font
    // resolution as point sizes would.
    iconFont.set_absolute_size(32 * PANGO_SCALE);
    arrow->set_font_description(iconFont);
    auto name = create_pango_layout(_label);
    Pango::FontDescription font = get_style_context()->get_font();
    font.set_weight(Pango::WEIGHT_BOLD);
    font.set_absolute_size(16 * PANGO_SCALE);
    name->set_font_description(font);
    // Centring and the ellipsis both work against this width, which leaves 8 free on each side;
    // the arrow has no width set and is centred by hand below.
    name->set_width(static_cast<int>((w - 16) * PANGO_SCALE));
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_alignment(Pango::ALIGN_CENTER);
    int aw = 0, ah = 0, nw = 0, nh = 0;
    arrow->get_pixel_size(aw, ah);
    name->get_pixel_size(nw, nh);
    // Centres the arrow, a gap of 4 and the name as one block: with h = 112, ah = 32 and nh = 20,
    // top is 28, the name starts at 64 and ends at 84, 28 above the bottom.
    const double top = (h - ah - 4 - nh) / 2;
    setSourceArgb(cr, ink);
    cairo_move_to(cr, (w - aw) / 2, top);
    pango_cairo_show_layout(cr, arrow->gobj());
    cairo_move_to(cr, 8, top + ah + 4);
    pango_cairo_show_layout(cr, name->gobj());
    cairo_restore(cr);
    return true;
}

std::string pedalPreviewAnnouncement(const AppLocalizations& l10n, std::optional<std::int64_t> keyId,
                                     const PedalBindings& bindings) {
    if (!keyId) return pick(l10n, {"Press the pedal to try it", "Pulsa el pedal para probarlo", "Premi il pedale per provarlo"});
    const std::string key = pedalKeyLabel(l10n, *keyId);
    auto action = bindings.actionForKey(*keyId);
    if (!action) {
        // The key label opens the sentence, so each translation starts with a space.
        return key + pick(l10n, {" does nothing. Add it to an action.", " no hace nada. Añádela a una acción.",
                                 " non fa niente. Aggiungilo a un'azione."});
    }
    const std::string name = pedalActionLabel(l10n, *action);
    return pick(l10n, {"You pressed ", "Has pulsado ", "Hai premuto "}) + key +
           pick(l10n, {": “", ": «", ": «"}) + name + pick(l10n, {"”", "»", "»"});
}

PedalPreview::PedalPreview(const AppLocalizations& l10n, ThemeDataHolder& theme)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _l10n(l10n), _theme(theme) {
    set_name("pedal_preview");
    get_style_context()->add_class("pedal-preview");
    get_style_context()->add_class("ink-outline");
    pack_start(*listeningBadge(pick(l10n, {"Listening", "Escuchando", "In ascolto"})), Gtk::PACK_SHRINK);
    auto* switches = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    switches->set_homogeneous(true);
    _back = Gtk::make_managed<PedalSwitch>(PedalAction::back, pedalActionLabel(l10n, PedalAction::back), theme);
    _forward =
        Gtk::make_managed<PedalSwitch>(PedalAction::forward, pedalActionLabel(l10n, PedalAction::forward), theme);
    switches->pack_start(*_back, Gtk::PACK_EXPAND_WIDGET);
    switches->pack_start(*_forward, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*switches, Gtk::PACK_SHRINK);
    _caption = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    _caption->set_name("pedal_caption");
    _caption->set_size_request(-1, 32);
    pack_start(*_caption, Gtk::PACK_SHRINK);
    addPedalCss(*this);
    // Fills the caption for the idle state; it comes last because show uses both switches and the
    // caption box.
    show(std::nullopt, std::nullopt, PedalBindings::defaults());
}

// Hides the plain Gtk::Widget::show() for calls made through this type, since a name declared in a
// derived class hides the base's overloads.
void PedalPreview::show(std::optional<PedalAction> lit, std::optional<std::int64_t> keyId,
                        const PedalBindings& bindings) {
    // An empty `lit` equals neither action, so both switches are released.
    _back->setPressed(lit == PedalAction::back);
    _forward->setPressed(lit == PedalAction::forward);
    // get_children returns a copy of the list, so the loop may delete as it goes; deleting a gtkmm
    // child also takes it out of the box.
    for (auto* child : _caption->get_children()) delete child;
    // One line; a long text wraps inside its own label when narrow.
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->set_halign(Gtk::ALIGN_CENTER);
    line->set_valign(Gtk::ALIGN_CENTER);
    auto text = [&](const std::string& value, const char* cssClass, const char* name) {
        auto* label = Gtk::make_managed<Gtk::Label>(value);
        label->set_name(name);
        label->set_line_wrap(true);
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->get_style_context()->add_class(cssClass);
        return label;
    };
    if (!keyId) {
        line->pack_start(*text(pick(_l10n, {"Press the pedal to try it", "Pulsa el pedal para probarlo",
                                     "Premi il pedale per provarlo"}),
                        "pedal-muted", "pedal_caption_text"), Gtk::PACK_SHRINK);
    } else {
        line->pack_start(*Gtk::make_managed<PedalKeyCap>(pedalKeyLabel(_l10n, *keyId), false, _theme), Gtk::PACK_SHRINK);
        if (auto action = bindings.actionForKey(*keyId)) {
            auto* arrow = Gtk::make_managed<AppIcon>("arrow_forward", 18);
            arrow->get_style_context()->add_class("pedal-muted");
            line->pack_start(*arrow, Gtk::PACK_SHRINK);
            line->pack_start(*text(pedalActionLabel(_l10n, *action), "pedal-caption-action", "pedal_caption_action"), Gtk::PACK_SHRINK);
        } else {
            line->pack_start(*text(pick(_l10n, {"Does nothing: add it to an action", "No hace nada: añádela a una acción",
                                         "Non fa niente: aggiungilo a un'azione"}),
                            "pedal-muted", "pedal_caption_text"), Gtk::PACK_SHRINK);
        }
    }
    _caption->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    addPedalCss(*_caption);
    _announcement = pedalPreviewAnnouncement(_l10n, keyId, bindings);
    _caption->get_accessible()->set_name(_announcement);
    // New GTK 3 widgets start hidden, so a line built after the page is on screen needs this to
    // appear.
    _caption->show_all();
}

}  // namespace bramet

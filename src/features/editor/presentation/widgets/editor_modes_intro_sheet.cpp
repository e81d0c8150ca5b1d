/*
 * Builds a bottom sheet with two clickable cards, one per edit mode, each with a small lyric
 * example in that mode's layout. Clicking a card closes the sheet with its mode, which completes
 * the pending result that show returns. The examples are Pango markup drawn by a custom widget
 * that shrinks them to fit rather than wrapping them. Whether the sheet has been seen lives in the
 * preferences, and show neither reads nor sets it, so callers pair it with shouldShow and
 * markShown themselves.
 */
#include "features/editor/presentation/widgets/editor_modes_intro_sheet.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/data/preferences/preferences_store.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The selected card differs only by its thicker border in the primary colour. The @ names are
// theme colours that must be defined elsewhere on the screen.
constexpr const char* kEditorModesIntroSheetCss = R"css(
.bramet-mode-card { background-image: none; background-color: @surface_container_high; color: @on_surface;
  border: 1px solid alpha(@outline_variant, 0.6); border-radius: 16px; padding: 12px; box-shadow: none; }
.bramet-mode-card.selected { border: 2px solid @primary; }
.bramet-mode-card label { color: inherit; }
)css";

// Adds the card styles once per screen. A marker stored on the GdkScreen object makes later calls
// return early, however many sheets are opened.
void installCss(Gtk::Widget& widget) {
    auto screen = widget.get_screen();
    if (!screen || g_object_get_data(G_OBJECT(screen->gobj()), "bramet-mode-card-css")) return;
    g_object_set_data(G_OBJECT(screen->gobj()), "bramet-mode-card-css", GINT_TO_POINTER(1));
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kEditorModesIntroSheetCss);
    // One step below application priority, so the app's own rules at that priority win over these.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

// The example in its card: drawn at its own size where the card has room,
// scaled down as a whole where it has not (two cards side by side on a
// narrow window), so its columns stay lined up and nothing runs out of the
// card. It asks for half its width at least.
class ScaledExample : public Gtk::DrawingArea {
public:
    explicit ScaledExample(std::string markup) : _markup(std::move(markup)) {}

protected:
    // Makes GTK ask for the height that belongs to the width it is about to give, which the
    // scaling depends on.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        natural = size().first;
        // Rounded up, so an example 101 px wide asks for at least 51.
        minimum = (natural + 1) / 2;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = size().second;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        const auto [w, h] = size();
        // The height shrinks by the same factor as the width: a 200 x 40 example given 150 px
        // scales by 0.75 and needs 30. Rounding up keeps the last pixel row from being cut off.
        minimum = natural = static_cast<int>(std::ceil(h * scaleFor(width, w)));
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        auto layout = makeLayout();
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        // Must use the same scaleFor as the height request, or the drawing would not match the
        // space reserved for it.
        const double scale = scaleFor(get_allocated_width(), w);
        const Gdk::RGBA colour = get_style_context()->get_color(get_state_flags());
        cr->scale(scale, scale);
        cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
        layout->show_in_cairo_context(cr);
        return true;
    }

private:
    static double scaleFor(int width, int natural) {
        // Never enlarges: a 200 px example in 300 px stays at 1.0. The test on natural also avoids
        // dividing by zero for an empty layout.
        return natural > 0 && width < natural ? static_cast<double>(width) / natural : 1.0;
    }
    Glib::RefPtr<Pango::Layout> makeLayout() const {
        // The size vfuncs are const but create_pango_layout is not, hence the cast. A fresh layout
        // per call picks up the widget's current font.
        auto layout = const_cast<ScaledExample*>(this)->create_pango_layout("");
        layout->set_markup(_markup);
        return layout;
    }
    std::pair<int, int> size() const {
        int w = 0, h = 0;
        makeLayout()->get_pixel_size(w, h);
        return {w, h};
    }

    std::string _markup;
};

// Wraps a bracketed chord name in bold, coloured markup. Neither argument is escaped, so both must
// be free of markup characters.
std::string chord(const std::string& name, const std::string& colour) {
    return "<span weight=\"bold\" foreground=\"" + colour + "\">[" + name + "]</span>";
}

}  // namespace

bool EditorModesIntroSheet::shouldShow(PreferencesStore& preferences) {
    // Only a stored true suppresses the sheet; a missing value and a stored false both let it
    // show.
    return preferences.getBool(kShownKey) != std::optional<bool>(true);
}

void EditorModesIntroSheet::markShown(PreferencesStore& preferences) { preferences.setBool(kShownKey, true); }

Pending<std::optional<EditMode>> EditorModesIntroSheet::show(SheetHost& sheets, AppMessages& messages,
                                                             EditMode mode) {
    const AppLocalizations& l = messages.current();
    const Gdk::RGBA rgba = styleColor(sheets, "primary");
    // Room for "#", six hex digits and the terminating null. Adding 0.5 rounds to the nearest
    // step: a red of 0.5 gives 127.5 + 0.5 = 128, written as 80. This relies on components between
    // 0 and 1, since a larger one would need a third digit.
    char primary[8];
    std::snprintf(primary, sizeof primary, "#%02x%02x%02x", static_cast<int>(rgba.get_red() * 255 + 0.5),
                  static_cast<int>(rgba.get_green() * 255 + 0.5), static_cast<int>(rgba.get_blue() * 255 + 0.5));
    // The builder captures this function's locals by reference, so it has to run before show
    // returns. The click handlers run later and therefore copy the sheet reference and the mode.
    return showBrametBottomSheet<EditMode>(sheets, [&](SheetRef<EditMode> sheet) -> Gtk::Widget& {
        auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        // Gives both cards the same width, whatever the length of their translated texts.
        cards->set_homogeneous(true);
        // Builds one card and packs it into the row. The title is escaped here, while example goes
        // in as ready-made markup, so the two must not be swapped.
        const auto card = [&](EditMode cardMode, const std::string& name, const std::string& icon,
                              const std::string& title, const std::string& description, const std::string& example) {
            const bool selected = cardMode == mode;
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_name(name);
            button->get_style_context()->add_class("bramet-mode-card");
            if (selected) button->get_style_context()->add_class("selected");
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* image = Gtk::make_managed<Gtk::Image>();
            image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
            auto* heading = Gtk::make_managed<Gtk::Label>();
            heading->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
            heading->set_xalign(0);
            auto* mark = Gtk::make_managed<Gtk::Image>();
            mark->set_from_icon_name(selected ? "object-select-symbolic" : "go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
            head->pack_start(*image, Gtk::PACK_SHRINK);
            head->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
            head->pack_start(*mark, Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>(description);
            text->set_line_wrap(true);
            text->set_xalign(0);
            text->get_style_context()->add_class("bramet-secondary-text");
            // Monospace is what makes the spaces in the visual example line up with the lyrics
            // below them.
            auto* sample = Gtk::make_managed<ScaledExample>("<span font_family=\"monospace\" size=\"x-large\">" +
                                                            example + "</span>");
            sample->set_name(name + "_example");
            column->pack_start(*head, Gtk::PACK_SHRINK);
            column->pack_start(*text, Gtk::PACK_SHRINK);
            column->pack_start(*sample, Gtk::PACK_SHRINK);
            button->add(*column);
            button->signal_clicked().connect([sheet, cardMode] { sheet->close(cardMode); });
            cards->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        };
        card(EditMode::chordPro, "editor_modes_intro_chordpro", "text-x-generic-symbolic", "ChordPro",
             pick(l, {"The standard format. Chords in brackets, inline with the lyrics.",
                      "El formato estándar. Acordes entre corchetes, dentro de la letra.",
                      "Il formato standard. Accordi tra parentesi quadre, dentro il testo."}),
             chord("C", primary) + "Sweet " + chord("G", primary) + "home");
        // "[C]" and three spaces fill six columns, as "Sweet " does below, so "[G]" starts right
        // above the "h" of "home". Changing the sample words means recounting the spaces.
        card(EditMode::visual, "editor_modes_intro_visual", "view-reveal-symbolic",
             pick(l, {"Visual", "Visual", "Visuale"}),
             pick(l, {"More intuitive to read. Chords on their own line, above the lyrics.",
                      "Más intuitivo de leer. Acordes en su propia línea, sobre la letra.",
                      "Più intuitivo da leggere. Accordi su una riga propria, sopra il testo."}),
             chord("C", primary) + "   " + chord("G", primary) + "\nSweet home");
        auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* touch = Gtk::make_managed<Gtk::Image>();
        touch->set_from_icon_name("input-touchpad-symbolic", Gtk::ICON_SIZE_BUTTON);
        auto* hint = Gtk::make_managed<Gtk::Label>(pick(l, {"Hold the mode button to see this again",
                                                            "Mantén pulsado el botón de modo para volver a verlo",
                                                            "Tieni premuto il pulsante della modalità per rivederlo"}));
        hint->set_line_wrap(true);
        hint->get_style_context()->add_class("bramet-secondary-text");
        footer->pack_start(*touch, Gtk::PACK_SHRINK);
        footer->pack_start(*hint, Gtk::PACK_SHRINK);
        footer->set_halign(Gtk::ALIGN_CENTER);
        footer->set_name("editor_modes_intro_footer");
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        body->pack_start(*cards, Gtk::PACK_SHRINK);
        body->pack_start(*footer, Gtk::PACK_SHRINK);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{
                   .title = pick(l, {"Two ways to edit", "Dos formas de editar", "Due modi di modificare"}),
                   .body = body});
        // Waits for realize because the frame only has a reliable screen once it sits inside a
        // window.
        frame->signal_realize().connect([frame] { installCss(*frame); });
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet

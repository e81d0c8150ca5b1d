/*
 * Shows a bottom sheet with a viewer preview, a grid of palette dots and a contrast selector, and
 * writes the choices straight to the settings. Data runs in a circle: a tap updates the settings,
 * their change signal queues a rebuild, and the rebuild redraws the selection from the stored
 * values, so the sheet never marks a choice by itself. A change of the system accent takes the
 * same path and can add or remove a dot. The constructor builds the fixed parts once; the grid and
 * the contrast slot are emptied and refilled on each rebuild.
 */
#include "features/settings_screens/presentation/widgets/color_palette_sheet.hpp"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/segmented_choice.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/reading_style.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings_screens/presentation/views/settings_appearance_view.hpp"
#include "features/settings_screens/presentation/widgets/viewer_preview.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Dot diameter, then the gap and the thickness of the selection ring, in pixels.
constexpr int kDot = 44;
constexpr int kRingGap = 3;
constexpr int kRing = 3;

// Ignores the colour's own top byte and takes opacity from the parameter. For 0xFFFF8A65 the
// channels are 255, 138 and 101, so cairo gets about 1.0, 0.54 and 0.40.
void setPaletteSource(const Cairo::RefPtr<Cairo::Context>& cr, color::Argb argb, double alpha = 1.0) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0, alpha);
}

}  // namespace

// Gives eight choices, or nine with a system accent, which then takes second place. The mono entry
// repeats the first seed, but its dot is drawn in black and white without using that colour, so
// the two stay distinct on screen.
std::vector<std::pair<AppColorPalette, color::Argb>> paletteChoices(std::optional<color::Argb> accent) {
    std::vector<std::pair<AppColorPalette, color::Argb>> out = {{AppColorPalette::bramet, 0xFFAACBFF}};
    if (accent) out.emplace_back(AppColorPalette::system, *accent);
    out.insert(out.end(), {{AppColorPalette::lavender, 0xFFB39DDB},
                           {AppColorPalette::rose, 0xFFF48FB1},
                           {AppColorPalette::coral, 0xFFFF8A65},
                           {AppColorPalette::amber, 0xFFFFCA28},
                           {AppColorPalette::sage, 0xFF81C784},
                           {AppColorPalette::lagoon, 0xFF4DB6AC},
                           {AppColorPalette::mono, 0xFFAACBFF}});
    return out;
}

// Half the count rounded up, held between 4 and 5, so the dots fill two rows: 8 gives 4 columns
// and rows of 4 and 4, while 9 gives 5 columns and rows of 5 and 4.
int paletteColumns(std::size_t count) {
    return std::clamp(static_cast<int>((count + 1) / 2), 4, 5);
}

PaletteDot::PaletteDot(color::Argb colour, bool mono, bool selected)
    : _colour(colour), _mono(mono), _selected(selected) {
    // Room for the ring is reserved whether or not the dot is selected, so the layout does not
    // shift when the selection moves: 44 + 2 * (3 + 3) = 56.
    const int side = kDot + 2 * (kRingGap + kRing);
    set_size_request(side, side);
    set_halign(Gtk::ALIGN_CENTER);
}

// Paints in layers: the disc inside a circular clip, a thin outline for mono, then the ring and
// the check mark if selected.
bool PaletteDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0, r = kDot / 2.0;
    // These values remain in use when the theme does not define the two colour names, since a
    // failed lookup leaves them untouched.
    Gdk::RGBA primary("#3366cc"), outline("#808080");
    auto style = get_style_context();
    style->lookup_color("primary", primary);
    style->lookup_color("outline", outline);
    // The save and restore pair confines the clip to the disc. Without the restore, the ring,
    // which lies outside radius 22, would be cut away.
    cr->save();
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cr->clip();
    if (_mono) {
        // A hard diagonal from the top-left corner: black above, white below.
        cr->set_source_rgb(1, 1, 1);
        cr->paint();
        cr->move_to(cx - r, cy - r);
        cr->line_to(cx + r, cy - r);
        cr->line_to(cx + r, cy + r);
        cr->close_path();
        cr->set_source_rgb(0, 0, 0);
        cr->fill();
    } else {
        setPaletteSource(cr, _colour);
        cr->paint();
    }
    cr->restore();
    if (_mono) {
        // Drawn half a pixel inside the edge, so the 1 px line covers radius 21 to 22 and stays
        // within the disc. It gives the white half an edge on a pale background.
        cr->arc(cx, cy, r - 0.5, 0, 2 * M_PI);
        cr->set_source_rgba(outline.get_red(), outline.get_green(), outline.get_blue(), 1);
        cr->set_line_width(1);
        cr->stroke();
    }
    if (_selected) {
        // The stroke is centred on radius 22 + 3 + 1.5 = 26.5 and covers 25 to 28, which ends
        // exactly at half of the 56 px side.
        cr->arc(cx, cy, r + kRingGap + kRing / 2.0, 0, 2 * M_PI);
        cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 1);
        cr->set_line_width(kRing);
        cr->stroke();
        // Lightness above 60 calls for a dark check mark, anything else for a white one. Mono is
        // left out because its disc is half black and half white, and no single colour reads on
        // both.
        const bool light = !_mono && color::lstarFromArgb(_colour) > 60;
        // A lambda because stroking consumes the path: mono strokes the same shape twice and has
        // to trace it again.
        auto check = [&] {
            cr->move_to(cx - 9, cy);
            cr->line_to(cx - 3, cy + 6);
            cr->line_to(cx + 9, cy - 7);
        };
        cr->set_line_width(3);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->set_line_join(Cairo::LINE_JOIN_ROUND);
        // A wider translucent black stroke goes underneath, so the white check mark drawn next
        // also shows on the white half.
        if (_mono) {
            check();
            cr->set_source_rgba(0, 0, 0, 0.6);
            cr->set_line_width(6);
            cr->stroke();
            cr->set_line_width(3);
        }
        check();
        if (light) cr->set_source_rgba(0, 0, 0, 0.87);
        else cr->set_source_rgb(1, 1, 1);
        cr->stroke();
    }
    return true;
}

Pending<std::optional<bool>> ColorPaletteSheet::show(ProviderScope& scope) {
    Deps deps{scope.get(appSettingsProvider), scope.get(appMessagesProvider),
              scope.get(systemAccentColorProvider).color(), [&scope] { return buildViewerPreview(scope); }};
    // An accent that changes while the sheet is open still reaches it through the accent signal,
    // which queues a rebuild.
    scope.get(systemAccentColorProvider).ensureRead();
    return showBrametBottomSheet<bool>(scope.get(sheetHostProvider), [deps](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* content = Gtk::make_managed<ColorPaletteSheet>(deps);
        // The host keeps only a weak handle: the content holds its sheet.
        content->keep(sheet);
        return *content;
    });
}

// The title, the contrast label and the preview are made once, here. The preview is optional twice
// over: the builder may be empty, or it may return null.
ColorPaletteSheet::ColorPaletteSheet(Deps deps) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _deps(std::move(deps)) {
    set_name("color_palette_sheet");
    const AppLocalizations& l10n = _deps.messages.current();
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    if (_deps.preview) {
        if (auto* preview = _deps.preview()) {
            preview->set_margin_bottom(24);
            body->pack_start(*preview, Gtk::PACK_SHRINK);
        }
    }
    _grid.set_name("palette_grid");
    body->pack_start(_grid, Gtk::PACK_SHRINK);
    auto* contrastLabel = Gtk::make_managed<Gtk::Label>(pick(l10n, {"Contrast", "Contraste", "Contrasto"}));
    contrastLabel->set_xalign(0);
    contrastLabel->set_margin_top(24);
    contrastLabel->set_margin_bottom(8);
    contrastLabel->get_style_context()->add_class("bramet-tile-title");
    body->pack_start(*contrastLabel, Gtk::PACK_SHRINK);
    body->pack_start(_contrastSlot, Gtk::PACK_SHRINK);
    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
        l10n, BrametBottomSheetFrame::Parts{
                  .title = pick(l10n, {"Colors and contrast", "Colores y contraste", "Colori e contrasto"}), .body = body});
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    // Both signals carry a value that is dropped, because the rebuild reads the settings and the
    // accent afresh.
    _subscriptions += _deps.settings.state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &ColorPaletteSheet::scheduleRebuild)));
    _subscriptions += _deps.accent.signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &ColorPaletteSheet::scheduleRebuild)));
    // Called directly and not queued, so the sheet already has its dots and segments when it first
    // shows.
    rebuild();
    show_all();
}

// Only writes the setting. The ring moves later, when the settings signal comes back and the grid
// is rebuilt.
void ColorPaletteSheet::choosePalette(AppColorPalette palette) { _deps.settings.updateColorPalette(palette); }

void ColorPaletteSheet::chooseContrast(AppContrastMode mode) { _deps.settings.updateContrastMode(mode); }

// Several changes before the main loop is idle, such as palette and contrast together, end in a
// single rebuild.
void ColorPaletteSheet::scheduleRebuild() {
    if (_rebuildQueued) return;
    _rebuildQueued = true;
    // Not inside the press that changed the value: the pressed dot is replaced.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ColorPaletteSheet::rebuild));
}

void ColorPaletteSheet::rebuild() {
    // Cleared before any work, so a change signalled from here on queues another rebuild instead
    // of being lost.
    _rebuildQueued = false;
    const AppLocalizations& l10n = _deps.messages.current();
    // Before the settings ever loaded: no palette selected, System contrast.
    const auto& loaded = _deps.settings.state().get().value();
    const std::optional<AppColorPalette> current =
        loaded ? std::optional<AppColorPalette>(loaded->colorPalette) : std::nullopt;
    const AppContrastMode contrast = loaded ? loaded->contrastMode : AppContrastMode::system;

    // The children come as a separate vector, so removing them does not disturb the loop. The old
    // inner grid is a managed widget and goes away with its removal.
    for (auto* child : _grid.get_children()) _grid.remove(*child);
    const auto choices = paletteChoices(_deps.accent.get());
    const int columns = paletteColumns(choices.size());
    _shown.clear();
    // Half-columns let a shorter last row sit centred under a full one.
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    // Equal widths are what make two grid columns stand for one dot and a single one for exactly
    // half.
    grid->set_column_homogeneous(true);
    grid->set_row_spacing(16);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto [palette, seed] = choices[i];
        _shown.push_back(palette);
        const int row = static_cast<int>(i) / columns;
        const int inRow = static_cast<int>(i) % columns;
        const int rowCount = std::min<int>(columns, static_cast<int>(choices.size()) - row * columns);
        // Each missing dot shifts the row by one half-column. With 9 choices in 5 columns, the
        // first row starts its cells at 0, 2, 4, 6 and 8; the second holds 4, so its cells start
        // at 1, 3, 5 and 7.
        const int start = (columns - rowCount) + 2 * inRow;
        const bool mono = palette == AppColorPalette::mono;
        // An empty optional equals no palette, so nothing is marked before the settings have
        // loaded.
        const bool selected = current == palette;
        auto* cell = Gtk::make_managed<Gtk::Button>();
        // The name is looked up by the enum's numeric value, so the name table has to keep the
        // enum's order.
        cell->set_name(std::string("palette_") + std::string(EnumNames<AppColorPalette>::names[static_cast<int>(palette)]));
        cell->set_relief(Gtk::RELIEF_NONE);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        column->set_margin_top(4);
        column->set_margin_bottom(4);
        // The dot shows the accent derived from the seed, not the seed itself.
        column->pack_start(*Gtk::make_managed<PaletteDot>(LogoColors::fromSeed(seed).accent, mono, selected),
                           Gtk::PACK_SHRINK);
        const std::string label = colorPaletteLabel(l10n, palette);
        auto* text = Gtk::make_managed<Gtk::Label>();
        // The label is escaped because it goes into markup, where a stray "&" or "<" in a
        // translation would break the parsing.
        text->set_markup("<span size='small' weight='" + std::string(selected ? "bold" : "500") + "'>" +
                         Glib::Markup::escape_text(label).raw() + "</span>");
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_line_wrap(true);
        // The two-line limit takes effect only with wrapping and ellipsizing both on.
        text->set_lines(2);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_max_width_chars(10);
        if (selected) text->get_style_context()->add_class("bramet-primary-text");
        column->pack_start(*text, Gtk::PACK_SHRINK);
        cell->add(*column);
        // The dot is only drawn and the ring is purely visual, so the name and the selected state
        // are given to assistive technology explicitly.
        cell->get_accessible()->set_name(label);
        if (selected) cell->get_accessible()->set_description("selected");
        // The selected palette too: a tap writes it again, and the sheet stays.
        cell->signal_clicked().connect([this, palette = palette] { choosePalette(palette); });
        grid->attach(*cell, start, row, 2, 1);
    }
    _grid.pack_start(*grid, Gtk::PACK_SHRINK);

    for (auto* child : _contrastSlot.get_children()) _contrastSlot.remove(*child);
    // The order matters in both directions: the stored mode's numeric value selects the segment,
    // and a tapped index picks the mode from this array. Index 2 is medium both ways. The enum,
    // this array and the segment list have to change together.
    static constexpr AppContrastMode kModes[] = {AppContrastMode::system, AppContrastMode::standard,
                                                 AppContrastMode::medium, AppContrastMode::highContrast};
    auto* segments = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{
            {"system", pick(l10n, {"System", "Sistema", "Sistema"})},
            {"standard", pick(l10n, {"Standard", "Estándar", "Standard"})},
            {"medium", pick(l10n, {"Medium", "Medio", "Medio"})},
            {"high", pick(l10n, {"High", "Alto", "Alto"})},
        },
        static_cast<std::size_t>(contrast), [this](std::size_t i) { chooseContrast(kModes[i]); }, "contrast_");
    _contrastSlot.pack_start(*segments, Gtk::PACK_SHRINK);
    // New GTK 3 widgets start hidden, and the constructor's show_all covers only the first build.
    _grid.show_all();
    _contrastSlot.show_all();
}

}  // namespace bramet

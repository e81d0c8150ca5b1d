/*
 * Shows a sample song with a draggable sheet of display settings over it. A control writes to the
 * settings holder; the holder's signal comes back to refreshInPlace(), which updates the font row
 * at once and replaces the rows below it on a later idle, so neither the slider nor the preview
 * has to be rebuilt. A full build, as after a language change, goes through buildContent(), which
 * creates preview, sheet and layout anew but keeps the preview's settings holder and the sheet's
 * height. Widget members are set during a build and used by later refreshes.
 */
#include "features/settings_screens/presentation/views/settings_customization_view.hpp"

#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/cover_cache.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/option_picker_sheet.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/segmented_choice.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/theme/app_icon.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/parsers/chordpro_parser.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/widgets/chordpro_viewer.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/settings/presentation/widgets/kept_place.hpp"
#include "features/settings/presentation/widgets/settings_tiles.hpp"
#include "features/settings_screens/presentation/widgets/viewer_preview.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Limits in stored, unscaled units: the system's text scale enters only through shownFontSize().
// They are whole numbers, so clamping a rounded size in setSize() still gives a whole number.
constexpr double kMinSize = 10, kDefaultSize = 16, kMaxSize = 48;
constexpr const char* kMockId = "mock-preview-score-id";

// The names after @ are colours the app's theme has to define; this CSS defines none itself. Its
// classes are set in sectionHeader(), fontSizeTile() and buildContent().
constexpr const char* kSettingsCustomizationViewCss = R"css(
.customization-sheet { background-color: @surface_container; border-radius: 28px 28px 0 0;
  box-shadow: 0 -1px 6px alpha(@shadow, 0.2); }
.customization-handle { background-color: alpha(@on_surface_variant, 0.4); border-radius: 2.5px; min-width: 32px; min-height: 4px; }
.customization-section { font-weight: 700; font-size: 1.15em; }
.customization-size { font-weight: 700; }
)css";

// GTK applies a provider added to a style context to that widget alone, not to its children, so
// this walks the tree below `widget`. Widgets added later are missed and need their own call, as
// refreshInPlace() makes for its new rows. The CSS is parsed once and shared; one step above the
// application priority, it wins over providers added at that priority.
void addCustomizationCss(Gtk::Widget& widget) {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto p = Gtk::CssProvider::create();
        p->load_from_data(kSettingsCustomizationViewCss);
        return p;
    }();
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) addCustomizationCss(*child);
    }
}

Gtk::Widget* sectionHeader(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_margin_start(24);
    label->set_margin_end(24);
    label->set_margin_top(16);
    label->set_margin_bottom(8);
    label->get_style_context()->add_class("customization-section");
    return label;
}

// The button shows just an icon, so the tooltip text doubles as its accessible name for screen
// readers.
Gtk::Button* customizationIconButton(const std::string& name, const std::string& icon, const std::string& tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<AppIcon>(icon, 22));
    button->set_tooltip_text(tooltip);
    button->get_accessible()->set_name(tooltip);
    return button;
}

// ChordPro text with sections, inline chords and a tab block, so the display switches have
// something to act on. Title, artist and key are given again as fields in
// customizationMockScore(), so change both together. The capo stands only here; the preview's
// holder reads it from this text.
std::string mockChordPro() {
    return "{title: Harbour Lights}\n"
           "{artist: The Quiet Tide}\n"
           "{key: A}\n"
           "{capo: 2}\n"
           "\n"
           "{c: Verse}\n"
           "[A]Lanterns swing a[D]long the pier\n"
           "The [A]tide comes in, the [E]boats are near\n"
           "[A]Every window [D]glows for you\n"
           "The [F#m]night is long, the [E]sky is blue\n"
           "\n"
           "{c: Chorus}\n"
           "[D]Harbour lights, [A]bring me home\n"
           "[E]Over water, [F#m]I have roamed\n"
           "[D]Harbour lights, [A]shine a[E]gain\n"
           "[A]Call me back to [E]you a[A]gain\n"
           "\n"
           "{c: Verse}\n"
           "[A]Ropes are tied and [D]sails are furled\n"
           "The [A]lighthouse turns a[E]round the world\n"
           "[A]Hold the lamp up [D]to the glass\n"
           "The [F#m]storm will come, the [E]storm will pass\n"
           "\n"
           "{c: Guitar solo}\n"
           "A    D    E    A\n"
           "{start_of_tab}\n"
           "e|-----0-----2-----0-----|\n"
           "B|---2-----3-----0-------|\n"
           "G|-2-----2-----1---------|\n"
           "D|-----------------------|\n"
           "A|-0---------------------|\n"
           "E|-----------0-----------|\n"
           "{end_of_tab}\n"
           "\n"
           "{c: Chorus}\n"
           "[D]Harbour lights, [A]bring me home\n"
           "[E]Over water, [F#m]I have roamed\n"
           "[D]Harbour lights, [A]shine a[E]gain\n"
           "[A]Call me back to [E]you a[A]gain\n";
}

}  // namespace

// Built on the first call and then shared: a function-local static is initialised once, so later
// calls return the same object, with the time of that first call as both timestamps. The preview
// and makeViewerSettings both use it, so the capo that is read belongs to the text on show.
std::shared_ptr<const Score> customizationMockScore() {
    static const std::shared_ptr<const Score> score = [] {
        const auto now = std::chrono::system_clock::now();
        return std::make_shared<const Score>(Score::Fields{
            .uuid = kMockId,
            .songUuid = std::string(kMockId),
            .title = "Harbour Lights",
            .artist = std::string("The Quiet Tide"),
            .musicalKey = std::string("A"),
            .bpm = 60,
            .content = TextContent{mockChordPro()},
            .createdAt = now,
            .updatedAt = now,
        });
    }();
    return score;
}

// English leaves the switch for the final return, which also answers for values outside the enum.
// The row's subtitle and the picker both use this label, so they read alike.
std::string notationLabel(const AppLocalizations& l10n, ChordNotation notation) {
    switch (notation) {
        case ChordNotation::latin: return pick(l10n, {"Latin", "Latina", "Italiana"});
        case ChordNotation::german: return pick(l10n, {"German", "Alemana", "Tedesca"});
        case ChordNotation::nashville: return pick(l10n, {"Nashville numbers", "Números Nashville", "Numeri Nashville"});
        case ChordNotation::roman: return pick(l10n, {"Roman numerals", "Números romanos", "Numeri romani"});
        case ChordNotation::angloSaxon: break;
    }
    return pick(l10n, {"English", "Anglosajona", "Anglosassone"});
}

std::string instrumentLabel(const AppLocalizations& l10n, InstrumentMode mode) {
    switch (mode) {
        case InstrumentMode::guitar: return pick(l10n, {"Guitar", "Guitarra", "Chitarra"});
        case InstrumentMode::ukulele: return pick(l10n, {"Ukulele", "Ukelele", "Ukulele"});
        case InstrumentMode::bass: return pick(l10n, {"Bass", "Bajo", "Basso"});
        case InstrumentMode::keyboard: break;
    }
    return pick(l10n, {"Keyboard", "Teclado", "Tastiera"});
}

// Rounds to the nearest whole number, halves away from zero: 16 at a scale of 1.25 gives 20, and
// 10 gives 12.5, shown as 13.
int shownFontSize(double size, double textScale) { return static_cast<int>(std::lround(size * textScale)); }

// Lays the sheet over `under` and keeps its height as a fraction of the layout's. Only `handle`
// starts a drag, so the rest of the sheet keeps its own scrolling and clicks. Dragging and Alt
// with the arrow keys both end in setFraction().
DraggableSheetLayout::DraggableSheetLayout(Gtk::Widget& under, Gtk::Widget& sheet, Gtk::Widget& handle)
    : _sheet(sheet) {
    set_name("customization_layout");
    add(under);
    add_overlay(sheet);
    // The handle's strip resizes the sheet, by mouse and by touch; no snapping.
    _drag = Gtk::GestureDrag::create(handle);
    _drag->set_button(0);
    _drag->set_touch_only(false);
    // The handle moves with the sheet, so the gesture's own offsets (in the
    // handle's coordinates) would shrink as the sheet follows the pointer:
    // the drag is measured on the screen instead.
    _drag->signal_drag_begin().connect([this](double, double) {
        // Both starting values stay fixed for the whole drag, and every update is worked out from
        // them. Dragged past a limit and back, the sheet therefore meets the pointer again at the
        // same spot.
        _dragStart = _fraction;
        _dragStartY = pointerRootY();
    });
    _drag->signal_drag_update().connect([this](double, double) {
        const int height = get_allocated_height();
        const auto y = pointerRootY();
        // Screen coordinates grow downwards, so moving up enlarges the sheet: from 0.5 in a layout
        // 800 pixels high, 80 pixels up gives 0.5 + 80 / 800 = 0.6 before clamping. Skipped while
        // the layout has no height, which would divide by zero, or when either position is
        // unknown.
        if (height > 0 && y && _dragStartY) setFraction(_dragStart - (*y - *_dragStartY) / height);
    });
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Without Alt the key is passed on, so plain arrows keep their usual meaning. The
            // handler runs before GTK's default one, and true is returned only for a key it has
            // used.
            if (!(event->state & GDK_MOD1_MASK)) return false;
            if (event->keyval == GDK_KEY_Up) setFraction(_fraction + 0.1);
            else if (event->keyval == GDK_KEY_Down) setFraction(_fraction - 0.1);
            else return false;
            return true;
        },
        false);
}

// Returns the pointer's vertical position on the screen, taken from the gesture's last event. The
// current sequence is null for a mouse and set for a touch, and GTK accepts both. Empty when the
// gesture has no event or the event carries no screen coordinates; drag updates then leave the
// sheet alone.
std::optional<double> DraggableSheetLayout::pointerRootY() const {
    GtkGesture* gesture = GTK_GESTURE(_drag->gobj());
    GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
    const GdkEvent* event = gtk_gesture_get_last_event(gesture, sequence);
    double x = 0, y = 0;
    if (!event || !gdk_event_get_root_coords(event, &x, &y)) return std::nullopt;
    return y;
}

// Clamps, so callers can pass a sum or difference unchecked. The resize request makes the overlay
// ask on_get_child_position() again; without it the new fraction would not show until something
// else caused a layout.
void DraggableSheetLayout::setFraction(double fraction) {
    _fraction = std::clamp(fraction, kMin, kMax);
    queue_resize();
}

// Places the sheet at full width against the bottom edge: at a height of 800 and a fraction of
// 0.45 it gets 360 pixels starting at y 440. Returning true tells the overlay that the allocation
// is filled in; other children keep the default placement.
bool DraggableSheetLayout::on_get_child_position(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    if (widget != &_sheet) return Gtk::Overlay::on_get_child_position(widget, allocation);
    const int width = get_allocated_width(), height = get_allocated_height();
    const int sheetHeight = static_cast<int>(std::round(height * _fraction));
    allocation = Gdk::Rectangle(0, height - sheetHeight, width, sheetHeight);
    return true;
}

// Wires the view to the scope. The preview callback runs at each full build and looks its services
// up through a reference to `scope`, so the scope must still be there then. Passing callbacks
// keeps the view itself free of the viewer's services.
Gtk::Widget* buildSettingsCustomizationRoutePage(const RouteState&, ProviderScope& scope) {
    AppSettingsNotifier& settings = scope.get(appSettingsProvider);
    return Gtk::make_managed<SettingsCustomizationView>(SettingsCustomizationView::Deps{
        .page = {settings, scope.get(appMessagesProvider), scope.get(themeDataProvider), scope.get(appRouterProvider), scope.lifetime()},
        .sheets = scope.get(sheetHostProvider),
        .preview =
            [&scope, &settings](ViewerSettingsNotifier& own) -> Gtk::Widget* {
                ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider),
                                                  scope.get(chordNameCacheProvider),
                                                  scope.get(dailyFeatureCounterProvider),
                                                  scope.get(themeDataProvider),
                                                  scope.get(appMessagesProvider),
                                                  scope.get(coverCacheProvider)};
                // No cover source: nothing is searched for the sample; its cover space shows the placeholder.
                ChordProViewer::Services services{.sheet = sheet, .settings = own, .appSettings = &settings.state()};
                auto* viewer = Gtk::make_managed<ChordProViewer>(
                    services, ChordProViewerOptions{.insets = SheetPadding{20, 72, 20, 200},
                                                    .interactiveCover = false,
                                                    .showKeyChangeProposals = false});
                viewer->set_name("customization_preview");
                followAppTheme(*viewer, scope.get(themeDataProvider), scope.get(appMessagesProvider));
                viewer->setTags({});
                viewer->setScore(customizationMockScore());
                return viewer;
            },
        .makeViewerSettings =
            [&settings] {
                // The preview's own holder: built from the app defaults and
                // following them; it reads and writes no stored song settings.
                auto own = std::make_shared<ViewerSettingsNotifier>(
                    ViewerSettingsNotifier::Dependencies{.appSettings = &settings.state()});
                // The capo a song reads from its text, as a song screen does, so its badge shows.
                if (const auto* text = chordProTextOf(customizationMockScore()->content())) {
                    if (auto capo = ChordProParser::extractCapo(*text)) own->setCapo(*capo);
                }
                return own;
            },
        .textScale =
            [] {
                // GTK gives this value as dots per inch times 1024, so 98304 is 96 dpi and a scale
                // of 1, and 122880 is 120 dpi and a scale of 1.25. With zero or less there is no
                // usable value, and the scale is 1.
                const int dpi = Gtk::Settings::get_default()->property_gtk_xft_dpi();
                return dpi > 0 ? dpi / (96.0 * 1024.0) : 1.0;
            },
    });
}

SettingsCustomizationView::SettingsCustomizationView(Deps deps)
    : SettingsPage(deps.page, "settings_customization_view",
                   [](const AppLocalizations& l) {
                       return pick(l, {"Customization", "Personalización", "Personalizzazione"});
                   }),
      _custom(std::move(deps)) {
    // Created before the first build, because buildContent() needs it for the preview, and only
    // once, so later builds attach a new viewer to the same holder. Without a factory the preview
    // is an empty box.
    if (_custom.makeViewerSettings) _previewSettings = _custom.makeViewerSettings();
    rebuildNow();
}

SettingsCustomizationView::~SettingsCustomizationView() = default;

// The way in for the buttons, the slider and the keys: rounds to a whole size and keeps it between
// 10 and 48, so 16.4 becomes 16 and 49 becomes 48. It touches no widget; the row follows when the
// holder's change arrives in refreshInPlace().
void SettingsCustomizationView::setSize(double size) {
    _deps.settings.updateDefaultFontSize(std::clamp(std::round(size), kMinSize, kMaxSize));
}

// Brings the font row in line with `size` without rebuilding it, so a slider under the pointer
// survives its own change. Does nothing before fontSizeTile() has created the widgets. The number
// shown is scaled, but the buttons are judged by the stored, unscaled size.
void SettingsCustomizationView::updateFontRow(double size) {
    if (!_slider) return;
    const double scale = _custom.textScale ? _custom.textScale() : 1.0;
    _sizeNumber->set_text(std::to_string(shownFontSize(size, scale)));
    _reset->set_sensitive(size != kDefaultSize);
    _minus->set_sensitive(size > kMinSize);
    _plus->set_sensitive(size < kMaxSize);
    // set_value() emits value_changed at once, and its handler would write the size back to the
    // holder; the flag is up around that call to stop this. A slider that already holds the value,
    // as in a drag, is left alone.
    if (std::abs(_slider->get_value() - size) > 1e-9) {
        _syncingSlider = true;
        _slider->set_value(size);
        _syncingSlider = false;
    }
}

// Builds the font row and stores the widgets updateFontRow() changes later. The row lives through
// many size changes, so its handlers read the current size from the holder: the `settings` passed
// in would be out of date after the first one.
Gtk::Widget* SettingsCustomizationView::fontSizeTile(const AppSettings& settings, const AppLocalizations& l10n) {
    auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    _reset = customizationIconButton("font_size_reset", "restart_alt",
                        pick(l10n, {"Reset to default size", "Restablecer tamaño predeterminado",
                                    "Ripristina dimensione predefinita"}));
    _reset->signal_clicked().connect([this] { setSize(kDefaultSize); });
    trailing->pack_start(*_reset, Gtk::PACK_SHRINK);
    _sizeNumber = Gtk::make_managed<Gtk::Label>();
    _sizeNumber->set_name("font_size_value");
    _sizeNumber->set_width_chars(3);
    _sizeNumber->get_style_context()->add_class("customization-size");
    trailing->pack_start(*_sizeNumber, Gtk::PACK_SHRINK);

    auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    _minus = customizationIconButton("font_size_minus", "remove",
                        pick(l10n, {"Decrease font size", "Reducir texto", "Riduci testo"}));
    _minus->signal_clicked().connect([this] { setSize(_deps.settings.state().get().value()->defaultFontSize - 1); });
    _plus = customizationIconButton("font_size_plus", "add", pick(l10n, {"Increase font size", "Aumentar texto", "Ingrandisci testo"}));
    _plus->signal_clicked().connect([this] { setSize(_deps.settings.state().get().value()->defaultFontSize + 1); });
    _slider = Gtk::make_managed<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL);
    _slider->set_name("font_size_slider");
    // The range comes before the value, which GTK would otherwise clamp to the old range. Both
    // come before the handler is connected, so building the row writes nothing.
    _slider->set_range(kMinSize, kMaxSize);
    _slider->set_increments(1, 5);
    _slider->set_digits(0);
    _slider->set_round_digits(0);
    _slider->set_draw_value(true);
    _slider->set_value_pos(Gtk::POS_TOP);
    _slider->set_value(settings.defaultFontSize);
    _slider->get_accessible()->set_name(pick(l10n, {"Font size", "Tamaño de fuente", "Dimensione font"}));
    // Writes while dragging; the holder stores once the value rests.
    _slider->signal_value_changed().connect([this] {
        if (_syncingSlider) return;
        setSize(_slider->get_value());
    });
    // GTK's horizontal slider takes Up and Page Up towards its start: here
    // they make the text larger, as Right does.
    _slider->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Keys with a modifier are passed on; Alt with Up, for one, resizes the sheet in
            // DraggableSheetLayout.
            if (event->state & gtk_accelerator_get_default_mod_mask()) return false;
            double step = 0;
            switch (event->keyval) {
                case GDK_KEY_Up: case GDK_KEY_KP_Up: step = 1; break;
                case GDK_KEY_Down: case GDK_KEY_KP_Down: step = -1; break;
                case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: step = 5; break;
                case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: step = -5; break;
                default: return false;
            }
            // Counted from the stored size and clamped by setSize(): Page Up at 46 asks for 51 and
            // gets 48. Returning true keeps GTK from moving the slider as well.
            setSize(_deps.settings.state().get().value()->defaultFontSize + step);
            return true;
        },
        false);
    // Letting go stores the size at once; while it moves the holder waits for rest.
    _slider->signal_button_release_event().connect(
        [this](GdkEventButton*) {
            _deps.settings.flushPendingSave();
            return false;
        },
        false);
    controls->pack_start(*_minus, Gtk::PACK_SHRINK);
    controls->pack_start(*_slider, Gtk::PACK_EXPAND_WIDGET);
    controls->pack_start(*_plus, Gtk::PACK_SHRINK);

    auto* icon = Gtk::make_managed<AppIcon>("format_size", 24);
    icon->get_style_context()->add_class("bramet-secondary-text");
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{.title = pick(l10n, {"Font size", "Tamaño de fuente", "Dimensione font"}),
                                                                  .body = controls,
                                                                  .leading = icon,
                                                                  .trailing = trailing,
                                                                  .chevron = false,
                                                                  .bodyBelow = true});
    tile->set_name("settings_font_size");
    // Comes last, because it uses the widgets stored above: it fills in the number and sets which
    // buttons can be pressed.
    updateFontRow(settings.defaultFontSize);
    return tile;
}

// Marks the stored default and writes the choice through the holder; the row's new subtitle
// appears when refreshInPlace() replaces the sections. Opens nothing while no settings are loaded.
void SettingsCustomizationView::openInstrumentPicker() {
    const auto& state = _deps.settings.state().get();
    if (!state.value()) return;
    const AppLocalizations& l10n = _deps.messages.current();
    std::vector<OptionPickerItem<InstrumentMode>> items;
    for (auto [mode, icon] : {std::pair{InstrumentMode::keyboard, "input-keyboard-symbolic"},
                              std::pair{InstrumentMode::guitar, "audio-x-generic-symbolic"},
                              std::pair{InstrumentMode::ukulele, "audio-x-generic-symbolic"},
                              std::pair{InstrumentMode::bass, "audio-x-generic-symbolic"}}) {
        items.push_back({mode, OptionPickerRow{.label = instrumentLabel(l10n, mode), .iconName = std::string(icon)}});
    }
    AppSettingsNotifier& notifier = _deps.settings;
    OptionPickerBottomSheet<InstrumentMode>::show(
        _custom.sheets, l10n, {{std::nullopt, items}}, state.value()->defaultInstrumentMode,
        pick(l10n, {"Default instrument", "Instrumento predeterminado", "Strumento predefinito"}),
        pick(l10n, {"Choose the primary instrument to display chord diagrams",
                    "Elige el instrumento principal para ver los diagramas de acordes",
                    "Scegli lo strumento principale per visualizzare i diagrammi degli accordi"}))
        .then(*this, [&notifier](const std::optional<InstrumentMode>& mode) {
            if (mode) notifier.updateDefaultInstrumentMode(*mode);
        });
}

// Offers note names and scale degrees in one picker with two groups, though the settings keep them
// in two fields. The examples are fixed text and are not translated.
void SettingsCustomizationView::openNotationPicker() {
    const auto& state = _deps.settings.state().get();
    if (!state.value()) return;
    const AppLocalizations& l10n = _deps.messages.current();
    auto row = [&](ChordNotation n, const char* example) {
        return OptionPickerItem<ChordNotation>{n, OptionPickerRow{.label = notationLabel(l10n, n),
                                                                  .description = std::string(example)}};
    };
    std::vector<OptionPickerGroup<ChordNotation>> groups = {
        {pick(l10n, {"Note names", "Nombres de las notas", "Nomi delle note"}),
         {row(ChordNotation::angloSaxon, "C D E F G A B"), row(ChordNotation::latin, "Do Re Mi Fa Sol La Si"),
          row(ChordNotation::german, "C D E F G A H")}},
        {pick(l10n, {"Scale degrees", "Grados de la tonalidad", "Gradi della tonalità"}),
         {row(ChordNotation::nashville, "1 4 5 6m"), row(ChordNotation::roman, "I IV V vi")}},
    };
    // Scale degrees, when set, take precedence over the note names: with degrees at nashville and
    // the notation at latin, nashville is marked; with no degrees, latin is. sections() uses the
    // same rule for the subtitle, so change the two together.
    const ChordNotation inEffect = state.value()->defaultDegrees.value_or(state.value()->defaultChordNotation);
    AppSettingsNotifier& notifier = _deps.settings;
    OptionPickerBottomSheet<ChordNotation>::show(
        _custom.sheets, l10n, groups, inEffect, pick(l10n, {"Chord notation", "Notación de acordes", "Notazione accordi"}),
        pick(l10n, {"How chords are written. With scale degrees, songs without a key stay in letters.",
                    "Cómo se escriben los acordes. Con los grados, las canciones sin tonalidad siguen en letras.",
                    "Come si scrivono gli accordi. Con i gradi, i brani senza tonalità restano in lettere."}))
        .then(*this, [&notifier](const std::optional<ChordNotation>& notation) {
            if (notation) notifier.updateChordReading(*notation);
        });
}

// The option values are the setting itself: false for single pages, true for continuous scrolling.
// sections() repeats the labels for its subtitle, so change both together.
void SettingsCustomizationView::openPdfPicker() {
    const auto& state = _deps.settings.state().get();
    if (!state.value()) return;
    const AppLocalizations& l10n = _deps.messages.current();
    std::vector<OptionPickerItem<bool>> items = {
        {false, OptionPickerRow{.label = pick(l10n, {"One page at a time", "Una página a la vez", "Una pagina alla volta"})}},
        {true, OptionPickerRow{.label = pick(l10n, {"Continuous scrolling", "Desplazamiento continuo", "Scorrimento continuo"})}},
    };
    AppSettingsNotifier& notifier = _deps.settings;
    OptionPickerBottomSheet<bool>::show(_custom.sheets, l10n, {{std::nullopt, items}},
                                        state.value()->defaultPdfContinuous,
                                        pick(l10n, {"Reading PDFs", "Lectura de PDF", "Lettura dei PDF"}))
        .then(*this, [&notifier](const std::optional<bool>& continuous) {
            // Tests whether something was chosen, not what: picking single pages gives an optional
            // holding false, which passes and writes false.
            if (continuous) notifier.updateDefaultPdfContinuous(*continuous);
        });
}

// Builds the rows below the font size as one column, so that refreshInPlace() can swap them
// without touching the slider. Which rows exist and what they say depends on `settings`, and a
// switch row's tap negates the value from this build, so a changed setting needs new rows.
Gtk::Widget* SettingsCustomizationView::sections(const AppSettings& settings, const AppLocalizations& l10n) {
    AppSettingsNotifier& n = _deps.settings;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    const std::string forNew = pick(l10n, {"Default for new scores", "Valor predeterminado para las partituras nuevas",
                                           "Impostazione di default per i nuovi spartiti"});
    column->pack_start(*sectionHeader(pick(l10n, {"Score Display", "Visualización de la partitura", "Visualizzazione Spartito"})),
                       Gtk::PACK_SHRINK);
    std::vector<GroupedTile*> display = {
        makeSwitchTile("settings_show_chords", pick(l10n, {"Show chords", "Mostrar acordes", "Mostra accordi"}), forNew,
                       "music_note", settings.defaultShowChords, [&n](bool v) { n.updateDefaultShowChords(v); })};
    if (settings.defaultShowChords) {
        display.push_back(makeSwitchTile(
            "settings_chord_diagrams", pick(l10n, {"Chord diagrams", "Diagramas de acordes", "Diagrammi degli accordi"}),
            forNew, "grid_view", settings.defaultShowChordDiagrams, [&n](bool v) { n.updateDefaultShowChordDiagrams(v); }));
    }
    display.push_back(makeSwitchTile(
        "settings_section_headers", pick(l10n, {"Section headers", "Encabezados de sección", "Intestazioni sezioni"}),
        pick(l10n, {"Show or hide section labels like Verse, Chorus, Intro",
                    "Muestra u oculta las etiquetas de las secciones, como Estrofa, Estribillo, Intro",
                    "Mostra o nascondi le etichette delle sezioni come Strofa, Ritornello, Intro"}),
        "label_off", settings.defaultShowSectionHeaders, [&n](bool v) { n.updateDefaultShowSectionHeaders(v); }));
    display.push_back(makeSwitchTile(
        "settings_chord_label_fill",
        pick(l10n, {"Chord and section background", "Fondo de acordes y secciones", "Sfondo di accordi e sezioni"}),
        pick(l10n, {"Off: colored text only, like on paper", "Apagado: solo texto de color, como en papel",
                    "Spento: solo testo colorato, come sulla carta"}),
        "format_color_fill", settings.chordLabelFill, [&n](bool v) { n.updateChordLabelFill(v); }));
    display.push_back(makeSwitchTile(
        "settings_chorus_bar", pick(l10n, {"Chorus vertical bar", "Barra del estribillo", "Barra ritornello"}),
        pick(l10n, {"Show or hide the colored vertical bar on the left of chorus lines",
                    "Muestra u oculta la barra vertical de color a la izquierda del estribillo",
                    "Mostra o nascondi la barra verticale colorata a sinistra del ritornello"}),
        "border_left", settings.defaultShowChorusBar, [&n](bool v) { n.updateDefaultShowChorusBar(v); }));
    display.push_back(makeSwitchTile(
        "settings_show_metadata", pick(l10n, {"Show metadata", "Mostrar metadatos", "Mostra metadati"}),
        pick(l10n, {"Show or hide key, bpm and capo on the score", "Muestra u oculta tonalidad, bpm y cejilla en la partitura",
                    "Mostra o nascondi tonalità, bpm e capo sullo spartito"}),
        "info", settings.defaultShowMetadata, [&n](bool v) { n.updateDefaultShowMetadata(v); }));
    column->pack_start(*Gtk::make_managed<TileGroup>(display), Gtk::PACK_SHRINK);

    column->pack_start(*sectionHeader(pick(l10n, {"Musical Preferences", "Preferencias musicales", "Preferenze Musicali"})),
                       Gtk::PACK_SHRINK);
    const ChordNotation inEffect = settings.defaultDegrees.value_or(settings.defaultChordNotation);
    // Turns a segment's index back into a setting, while the cast below turns the setting into an
    // index. The two agree only if the enum counts automatic, sharp, flat from zero, in the order
    // of the segments. Being static, the array can be used by the callback after this function has
    // returned, without a capture.
    static constexpr PreferredAccidentals kAccidentals[] = {PreferredAccidentals::automatic, PreferredAccidentals::sharp,
                                                           PreferredAccidentals::flat};
    auto* accidentals = Gtk::make_managed<SegmentedChoice>(
        std::vector<SegmentedChoice::Segment>{{"auto", "Auto"}, {"sharp", "#"}, {"flat", "b"}},
        static_cast<std::size_t>(settings.defaultAccidentals),
        [&n](std::size_t i) { n.updateDefaultAccidentals(kAccidentals[i]); }, "accidentals_", true);
    auto* accidentalsIcon = Gtk::make_managed<AppIcon>("grid_on", 24);
    accidentalsIcon->get_style_context()->add_class("bramet-secondary-text");
    auto* accidentalsTile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = pick(l10n, {"Alterations preference", "Preferencia de alteraciones", "Preferenza alterazioni"}),
        .body = accidentals,
        .leading = accidentalsIcon,
        .chevron = false,
        .bodyBelow = true});
    accidentalsTile->set_name("settings_accidentals");
    column->pack_start(
        *Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{
            makeActionTile("settings_instrument",
                           pick(l10n, {"Default instrument", "Instrumento predeterminado", "Strumento predefinito"}),
                           instrumentLabel(l10n, settings.defaultInstrumentMode), "piano",
                           [this] { openInstrumentPicker(); }),
            makeActionTile("settings_notation", pick(l10n, {"Chord notation", "Notación de acordes", "Notazione accordi"}),
                           notationLabel(l10n, inEffect), "abc", [this] { openNotationPicker(); }),
            accidentalsTile,
        }),
        Gtk::PACK_SHRINK);

    column->pack_start(*sectionHeader(pick(l10n, {"PDF scores", "Partituras PDF", "Spartiti PDF"})), Gtk::PACK_SHRINK);
    column->pack_start(
        *Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{makeActionTile(
            "settings_pdf_reading", pick(l10n, {"Reading PDFs", "Lectura de PDF", "Lettura dei PDF"}),
            settings.defaultPdfContinuous
                ? pick(l10n, {"Continuous scrolling", "Desplazamiento continuo", "Scorrimento continuo"})
                : pick(l10n, {"One page at a time", "Una página a la vez", "Una pagina alla volta"}),
            "menu_book", [this] { openPdfPicker(); })}),
        Gtk::PACK_SHRINK);
    // refreshInPlace() packs this column into a sheet that is already on screen and shows nothing
    // itself. GTK widgets start hidden, so without this the new rows would stay invisible.
    column->show_all();
    return column;
}

// Once a body is built this returns true for any change, and the base does no full rebuild for it.
// The font row is updated at once. The rest is compared with size and timestamp put back: going
// from 16 to 17 alone leaves the copy equal to `_shown` and the rows in place, while a flipped
// switch makes it differ and queues new rows.
bool SettingsCustomizationView::refreshInPlace(const AppSettings& settings) {
    if (!_sectionsSlot || !_shown) return false;
    updateFontRow(settings.defaultFontSize);
    AppSettings withoutSize = settings;
    withoutSize.defaultFontSize = _shown->defaultFontSize;
    withoutSize.updatedAt = _shown->updatedAt;
    const bool rowsChanged = !(withoutSize == *_shown);
    _shown = settings;
    if (!rowsChanged) return true;
    // Not inside the press that changed it: the pressed row is replaced.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            // A newer change may have arrived by now: reading `_shown` and the current language
            // here, and not captured values, builds the newest state. sigc::track_obj drops the
            // callback if the view is destroyed first.
            if (!_sectionsSlot || !_shown) return;
            // The whole sheet's list: the rows go away for a moment, which
            // would otherwise take the list back to its top.
            Gtk::Widget& list = _sheetList ? *_sheetList : static_cast<Gtk::Widget&>(*_sectionsSlot);
            const KeptPlace place = KeptPlace::of(list);
            for (auto* child : _sectionsSlot->get_children()) _sectionsSlot->remove(*child);
            _sectionsSlot->pack_start(*sections(*_shown, _deps.messages.current()), Gtk::PACK_SHRINK);
            // The provider is added widget by widget, so the new rows have none yet and their
            // headers would lack their style.
            addCustomizationCss(*_sectionsSlot);
            place.restore(list);
        },
        *this));
    // True although the rows are still to come: false would make the base rebuild the preview and
    // the slider too.
    return true;
}

// Builds the body: the preview, and over it the sheet with its handle strip and scrolling list.
// The members are overwritten with the new widgets. The order at the end matters: the CSS is added
// once the tree is complete, because addCustomizationCss() reaches only widgets already in place.
Gtk::Widget* SettingsCustomizationView::buildContent(const AppSettings& settings, const AppLocalizations& l10n) {
    _shown = settings;
    // Needs both the factory and the holder; an empty box replaces a null preview, since the
    // layout takes a reference.
    Gtk::Widget* preview = _custom.preview && _previewSettings ? _custom.preview(*_previewSettings) : nullptr;
    if (!preview) preview = Gtk::make_managed<Gtk::Box>();

    auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    sheet->set_name("customization_sheet");
    sheet->get_style_context()->add_class("customization-sheet");
    sheet->get_style_context()->add_class("ink-outline");
    // An EventBox, because a plain Gtk::Box has no window of its own to receive pointer events. At
    // 36 pixels the strip is easier to grab than the 4 pixel bar drawn in it.
    auto* handleStrip = Gtk::make_managed<Gtk::EventBox>();
    handleStrip->set_name("customization_handle");
    handleStrip->set_size_request(-1, 36);
    auto* handle = Gtk::make_managed<Gtk::Box>();
    handle->get_style_context()->add_class("customization-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_valign(Gtk::ALIGN_CENTER);
    handleStrip->add(*handle);
    sheet->pack_start(*handleStrip, Gtk::PACK_SHRINK);

    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_margin_start(8);
    list->set_margin_end(8);
    list->set_margin_bottom(32);
    list->pack_start(*sectionHeader(pick(l10n, {"Text & Size", "Texto y tamaño", "Testo e Dimensioni"})), Gtk::PACK_SHRINK);
    auto* sizeTile = dynamic_cast<GroupedTile*>(fontSizeTile(settings, l10n));
    list->pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{sizeTile}), Gtk::PACK_SHRINK);
    _sectionsSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    _sectionsSlot->pack_start(*sections(settings, l10n), Gtk::PACK_SHRINK);
    list->pack_start(*_sectionsSlot, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*list);
    scroller->set_name("customization_list");
    _sheetList = scroller;
    sheet->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    // When one loaded body replaces another, the old layout is still alive here, since
    // rebuildNow() drops it only after this call. Its fraction carries over, so a change of
    // language does not move the sheet back to its initial height.
    const double keep = _layout ? _layout->fraction() : DraggableSheetLayout::kInitial;
    _layout = Gtk::make_managed<DraggableSheetLayout>(*preview, *sheet, *handleStrip);
    _layout->setFraction(keep);
    addCustomizationCss(*_layout);
    _layout->show_all();
    return _layout;
}

}  // namespace bramet

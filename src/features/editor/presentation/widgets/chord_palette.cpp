/*
 * Builds a row of buttons from the song text, the inputs and the language, and turns clicks into
 * the given callbacks. A change of any of these, or of the face, goes to scheduleRebuild, which
 * waits for the next frame, builds at once or, asleep, only sets _stale. rebuild compares a fresh
 * Shown with the last one and, when they differ, drops the old row and lets the fill method of the
 * current face make a new one. The flags behind the faces are flipped by clicks, and setInputs
 * clears those that do not suit the new chord under the caret.
 */
#include "features/editor/presentation/widgets/chord_palette.hpp"

#include <cmath>
#include <memory>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "features/editor/domain/section_headings.hpp"
#include "features/editor/presentation/editor_texts.hpp"

namespace bramet {

namespace {

constexpr double kScaleInSeconds = 0.25;

// The palette's look. The colour roles come from the app theme; the defaults
// below only serve where no theme is loaded (they sit at the lowest priority).
void installPaletteStyle() {
    // The providers go to the screen, not to one widget, so a single pass serves every palette and
    // a second would only stack the same rules again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto screen = Gdk::Screen::get_default();
    if (!screen) return;
    auto defaults = Gtk::CssProvider::create();
    defaults->load_from_data(
        "@define-color surface_container_high #ECE6F0;\n"
        "@define-color surface_container_highest #E6E0E9;\n"
        "@define-color primary_container #EADDFF;\n"
        "@define-color on_primary_container #21005D;\n"
        "@define-color secondary_container #E8DEF8;\n"
        "@define-color on_secondary_container #1D192B;\n"
        "@define-color outline_variant #CAC4D0;\n"
        "@define-color on_surface #1D1B20;\n");
    Gtk::StyleContext::add_provider_for_screen(screen, defaults, GTK_STYLE_PROVIDER_PRIORITY_FALLBACK);
    auto rules = Gtk::CssProvider::create();
    rules->load_from_data(
        ".chord-palette { background-color: @surface_container_high; border-radius: 28px; padding: 0 8px;"
        "  box-shadow: 0 2px 6px alpha(black, 0.25); }\n"
        ".chord-palette button { background-image: none; box-shadow: none; text-shadow: none; }\n"
        ".chord-palette button.palette-chord, .chord-palette button.palette-section {"
        "  border-radius: 18px; min-height: 32px; min-width: 40px; padding: 0 12px; }\n"
        ".chord-palette button.palette-chord { font-weight: bold; }\n"
        ".chord-palette button.emphasis-strong { background-color: @primary_container;"
        "  color: @on_primary_container; border-color: transparent; }\n"
        ".chord-palette button.emphasis-medium { background-color: @secondary_container;"
        "  color: @on_secondary_container; border-color: transparent; }\n"
        ".chord-palette button.emphasis-plain { background-color: transparent; color: @on_surface;"
        "  border: 1px solid @outline_variant; }\n"
        ".chord-palette button.palette-section { background-color: @surface_container_highest;"
        "  color: @on_surface; border-color: transparent; }\n");
    // One below application priority: the rules win over the desktop theme, while style sheets
    // added at application priority can still override them.
    Gtk::StyleContext::add_provider_for_screen(screen, rules, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
}

bool paletteAnimationsEnabled(Gtk::Widget& widget) {
    auto settings = widget.get_settings();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace

ChordPalette::ChordPalette(AppMessages& messages, Observable<std::string>& songText, ChordPaletteCallbacks callbacks,
                           bool awake)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6),
      _messages(messages),
      _songText(songText),
      _callbacks(std::move(callbacks)),
      _awake(awake) {
    installPaletteStyle();
    set_name("chord_palette");
    get_style_context()->add_class("chord-palette");
    set_size_request(-1, 56);
    _leading.set_name("chord_palette_leading");
    _leading.set_can_focus(false);
    _leading.set_focus_on_click(false);
    _leading.set_relief(Gtk::RELIEF_NONE);
    _leading.set_valign(Gtk::ALIGN_CENTER);
    // One button serves two pairs of faces: with a chord under the caret it switches between
    // chords and editing, without one between chords and sections. It only flips a flag; rebuild
    // notices the new face through Shown.
    _leading.signal_clicked().connect([this] {
        if (_inputs.chordUnderCursor) {
            _editing = !_editing;
        } else {
            _showSections = !_showSections;
        }
        scheduleRebuild();
    });
    _scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    _scroller.set_hexpand(true);
    _scroller.set_propagate_natural_height(true);
    _scroller.set_overlay_scrolling(true);
    _trailing.set_valign(Gtk::ALIGN_CENTER);
    pack_start(_leading, Gtk::PACK_SHRINK);
    pack_start(_divider, Gtk::PACK_SHRINK);
    pack_start(_scroller, Gtk::PACK_EXPAND_WIDGET);
    pack_start(_trailing, Gtk::PACK_SHRINK);
    _textConnection = _songText.signalChanged().connect([this](const std::string&) { scheduleRebuild(); });
    _messagesConnection = _messages.signalChanged().connect(
        [this](const std::shared_ptr<const AppLocalizations>&) { scheduleRebuild(); });
    // Nothing is realized yet, so an awake palette is built right here and a sleeping one is only
    // marked stale.
    scheduleRebuild();
}

ChordPalette::~ChordPalette() {
    _textConnection.disconnect();
    _messagesConnection.disconnect();
    // The pending tick callback holds this object. Zero means none is pending, as the callback
    // clears _tick when it runs.
    if (_tick != 0) remove_tick_callback(_tick);
}

// Equal inputs change nothing, not even the open face. When the caret goes from C to G, the full
// chord list closes but editing stays open; when it leaves a chord, editing closes; when it
// reaches one, the sections do.
void ChordPalette::setInputs(ChordPaletteInputs inputs) {
    if (inputs == _inputs) return;
    if (inputs.chordUnderCursor != _inputs.chordUnderCursor) {
        _showAllChords = false;
        if (inputs.chordUnderCursor) {
            _showSections = false;
        } else {
            _editing = false;
        }
    }
    _inputs = std::move(inputs);
    scheduleRebuild();
}

ChordPalette::Face ChordPalette::face() const {
    if (_editing && _inputs.chordUnderCursor) return Face::editing;
    if (_showSections) return Face::sections;
    return Face::chords;
}

void ChordPalette::setAwake(bool awake) {
    if (awake == _awake) return;
    _awake = awake;
    if (!_awake || !_stale) return;
    _stale = false;
    // A tick asked for before the palette fell asleep may still be pending; the rebuild below does
    // its work, so it is taken off.
    if (_tick != 0) {
        remove_tick_callback(_tick);
        _tick = 0;
    }
    rebuild();
}

void ChordPalette::scheduleRebuild() {
    if (!_awake) {
        _stale = true;
        return;
    }
    // One pending tick covers further changes, since rebuild reads the state at the time it runs:
    // new text and new inputs within one frame give one rebuild.
    if (_tick != 0) return;
    // Tick callbacks need the frame clock of a realized widget, so until then the build does not
    // wait for one.
    if (!get_realized()) {
        rebuild();
        return;
    }
    _tick = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Cleared first, so a change during the rebuild can ask for a new tick. Returning false
        // removes this callback, and its id must not be removed again.
        _tick = 0;
        rebuild();
        return false;
    });
}

void ChordPalette::rebuild() {
    const AppLocalizations& l = _messages.current();
    // Whatever the row depends on has to be in Shown; a value left out could change without the
    // buttons following. The callbacks are set only in the constructor and need no place in it.
    Shown next{face(), _songText.get(), _inputs, _showAllChords, l.localeName()};
    if (_shown && *_shown == next) return;
    _shown = next;

    const bool chordUnder = _inputs.chordUnderCursor.has_value();
    const std::string tip = chordUnder ? (_editing ? editor_texts::closeEditing(l) : editor_texts::editChord(l))
                                       : (_showSections ? editor_texts::showChords(l) : editor_texts::showSections(l));
    const char* icon = chordUnder ? (_editing ? "window-close-symbolic" : "document-edit-symbolic")
                                  : (_showSections ? "audio-x-generic-symbolic" : "format-justify-left-symbolic");
    _leading.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    _leading.set_tooltip_text(tip);
    _leading.get_accessible()->set_name(tip);

    // A box cannot scroll by itself, so GTK wraps it in a viewport; remove() without an argument
    // takes out that child with the row inside. The row is managed and goes with it, so _row is
    // set anew before its next use.
    if (_row) _scroller.remove();
    for (auto* child : _trailing.get_children()) _trailing.remove(*child);
    _row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    _row->set_valign(Gtk::ALIGN_CENTER);
    _row->set_margin_end(4);
    switch (face()) {
        case Face::editing: fillEditing(); break;
        case Face::sections: fillSections(); break;
        case Face::chords: fillChords(); break;
    }
    _scroller.add(*_row);
    show_all_children();
}

// Makes a button owned by its box; the reference is good until the next rebuild. An empty label,
// icon or tooltip is left out, and the tooltip doubles as the name that screen readers get for
// icon-only buttons.
Gtk::Button& ChordPalette::addButton(Gtk::Box& box, const std::string& label, const std::string& icon,
                                     const std::string& tooltip, std::function<void()> action) {
    auto* button = Gtk::manage(new Gtk::Button());
    if (!label.empty()) button->set_label(label);
    if (!icon.empty()) {
        button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        button->set_always_show_image(true);
    }
    if (!tooltip.empty()) {
        button->set_tooltip_text(tooltip);
        button->get_accessible()->set_name(tooltip);
    }
    button->set_can_focus(false);
    button->set_focus_on_click(false);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect(std::move(action));
    box.pack_start(*button, Gtk::PACK_SHRINK);
    return *button;
}

void ChordPalette::fillChords() {
    const AppLocalizations& l = _messages.current();
    const auto shown = _showAllChords ? PaletteChordsShown::allChords : PaletteChordsShown::variantsFirst;
    std::set<std::string> keys;
    for (const auto& item : paletteChords(_songText.get(), _inputs.musicalKey, _inputs.chordUnderCursor, shown)) {
        const std::string label = item.chord.toDisplayString(_inputs.notation, _inputs.accidentals);
        Gtk::Button& button = addButton(*_row, label, "", "", [this, chord = item.chord] {
            if (_callbacks.onChordSelected) _callbacks.onChordSelected(chord);
        });
        // The key does not depend on notation or accidentals, so a change of those relabels the
        // buttons but keeps their names and animates none.
        const std::string key = item.chord.toString();
        button.set_name("palette_chord_" + key);
        auto style = button.get_style_context();
        style->add_class("palette-chord");
        style->add_class(item.emphasis == ChordEmphasis::strong   ? "emphasis-strong"
                         : item.emphasis == ChordEmphasis::medium ? "emphasis-medium"
                                                                  : "emphasis-plain");
        // _chordKeys still holds the last chord list, even after a visit to another face: if that
        // was C and G, a list of C, G and Am animates only Am.
        if (!_chordKeys.count(key)) animateIn(button);
        keys.insert(key);
    }
    _chordKeys = std::move(keys);
    if (_inputs.chordUnderCursor) {
        const bool all = _showAllChords;
        Gtk::Button& toggle = addButton(_trailing, "", all ? "list-add-symbolic" : "view-app-grid-symbolic",
                                        all ? editor_texts::showExtensions(l) : editor_texts::showAllChords(l),
                                        [this] {
                                            _showAllChords = !_showAllChords;
                                            // In a realized palette this waits for a frame, so the
                                            // clicked button is not destroyed inside its own
                                            // handler.
                                            scheduleRebuild();
                                        });
        toggle.set_name(all ? "palette_show_extensions" : "palette_show_all");
        toggle.set_relief(Gtk::RELIEF_NONE);
    }
}

void ChordPalette::fillSections() {
    const AppLocalizations& l = _messages.current();
    for (const std::string_view name : kSectionNames) {
        // name is a view, so its characters must outlive the button. Only the label is translated;
        // the callback and the widget name get name itself.
        Gtk::Button& button = addButton(*_row, editor_texts::sectionLabel(l, name), "", "", [this, name] {
            if (_callbacks.onSection) _callbacks.onSection(std::string(name));
        });
        button.set_name("palette_section_" + std::string(name));
        button.get_style_context()->add_class("palette-section");
    }
    Gtk::Button& comment = addButton(*_row, editor_texts::comment(l), "insert-text-symbolic", "", [this] {
        if (_callbacks.onComment) _callbacks.onComment();
    });
    comment.set_name("palette_comment");
    comment.get_style_context()->add_class("palette-section");
}

void ChordPalette::fillEditing() {
    const AppLocalizations& l = _messages.current();
    _row->set_spacing(8);
    const auto wide = [](Gtk::Button& button, const char* name) {
        button.set_name(name);
        button.set_size_request(72, -1);
    };
    // A callback left empty gives no button, here and below, so no click can call an empty
    // function, which would throw.
    if (_callbacks.onMoveLeft) {
        wide(addButton(*_row, "", "go-previous-symbolic", editor_texts::moveChordLeft(l), _callbacks.onMoveLeft),
             "palette_move_left");
    }
    if (_callbacks.onMoveRight) {
        wide(addButton(*_row, "", "go-next-symbolic", editor_texts::moveChordRight(l), _callbacks.onMoveRight),
             "palette_move_right");
    }
    if (_callbacks.onRemove) {
        addButton(*_row, "", "edit-delete-symbolic", editor_texts::removeChord(l), _callbacks.onRemove)
            .set_name("palette_remove");
    }
}

// The tick callback advances progress and the draw handler reads it; shared pointers keep both
// values alive after this method returns. Both handlers belong to the button and end with it, so
// they can hold it by reference.
void ChordPalette::animateIn(Gtk::Button& button) {
    if (!paletteAnimationsEnabled(*this)) return;
    // Scaled about the button's centre from 50 % to full size, ease-out cubic.
    auto start = std::make_shared<gint64>(-1);
    auto progress = std::make_shared<double>(0.0);
    // The final false connects this ahead of the default handler, so the transform is in place
    // when GTK paints the button; returning false lets that painting go on.
    button.signal_draw().connect(
        [&button, progress](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (*progress >= 1.0) return false;
            // At progress 0.5, t is 1 - 0.125 = 0.875 and the scale 0.9375; the scale starts at
            // 0.5 and ends at 1.
            const double t = 1.0 - std::pow(1.0 - *progress, 3.0);
            const double scale = 0.5 + 0.5 * t;
            const double cx = button.get_allocated_width() / 2.0;
            const double cy = button.get_allocated_height() / 2.0;
            cr->translate(cx, cy);
            cr->scale(scale, scale);
            cr->translate(-cx, -cy);
            return false;
        },
        false);
    // Frame times are in microseconds, so the run lasts 250000 of them, counted from the first
    // frame; -1 marks that this frame has not come yet. The last call still queues a draw at full
    // size, then returns false to remove the callback.
    button.add_tick_callback([&button, start, progress](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        if (*start < 0) *start = now;
        *progress = std::min(1.0, static_cast<double>(now - *start) / (kScaleInSeconds * 1e6));
        button.queue_draw();
        return *progress < 1.0;
    });
}

}  // namespace bramet

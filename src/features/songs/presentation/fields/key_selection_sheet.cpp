/*
 * Lets the user choose a song's key from twelve tiles, two pairs of segments and, when there is
 * song text, a detect button. All of them write into one KeySelection and then call refresh(),
 * which redraws tiles, segments, badge and actions from it; the widgets are not a second source of
 * truth. A flag keeps refresh() from answering the toggles it causes itself. Apply closes the
 * sheet with the key's name in the sheet's notation, Remove closes it with an empty string, and
 * Cancel dismisses it. Changes of settings or theme also lead to refresh().
 */
#include "features/songs/presentation/fields/key_selection_sheet.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/markup.h>
#include <gtkmm/grid.h>
#include <atkmm/object.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_colors.hpp"
#include "features/songs/domain/utils/chords/key_detector.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/field_sheet_texts.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

// A grid tile: a button that draws its key name itself, without a label
// inside, as tall as its width divided by 1.3. Screen readers hear the name.
class KeyTile : public Gtk::Button {
public:
    void setKeyName(const std::string& name, bool selected) {
        // Refresh calls this for all twelve tiles, so an unchanged tile skips the new layout and
        // resize. _named lets the first call through even if its values equal the defaults.
        if (name == _name && selected == _selected && _named) return;
        _name = name;
        _selected = selected;
        _named = true;
        // Dropping the layout marks it stale; layout() builds it again when a size request or a
        // draw next needs it.
        _layout.reset();
        get_accessible()->set_name(name);
        // The width request depends on the text, and the bold name of a selected tile is wider
        // than the plain one.
        queue_resize();
    }

protected:
    // Tells GTK to settle the width first and then ask for the height that goes with it, which the
    // fixed proportion depends on.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_width_vfunc(minimum, natural);
        int textWidth = 0, textHeight = 0;
        layout().get_pixel_size(textWidth, textHeight);
        // The button has no child, so the base class reports just its own padding and border, and
        // the width of the text is added here.
        minimum += textWidth;
        natural += textWidth;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        // A tile 130 pixels wide asks for a height of 100; one of 40 would give 30 and is raised
        // to the least height of 36.
        minimum = natural = std::max(36, static_cast<int>(width / 1.3));
    }
    void on_style_updated() override {
        Gtk::Button::on_style_updated();
        // The cached layout holds the font it was created with, so a style change must discard it.
        _layout.reset();
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The base class paints the background and border first, so the name lands on top of them.
        Gtk::Button::on_draw(cr);
        Pango::Layout& text = layout();
        Pango::Rectangle ink, logical;
        text.get_pixel_extents(ink, logical);
        // Centres the logical box of the text and takes off its own offset. Rounding down to whole
        // pixels keeps the glyphs from being blurred by a half-pixel position.
        const double x = std::floor((get_allocated_width() - logical.get_width()) / 2.0) - logical.get_x();
        const double y = std::floor((get_allocated_height() - logical.get_height()) / 2.0) - logical.get_y();
        // The style context supplies the text colour, so the colours set by paintWidget reach the
        // name too.
        get_style_context()->render_layout(cr, x, y, _layout);
        return false;
    }

private:
    Pango::Layout& layout() const {
        if (!_layout) {
            // The size request methods are const but also need the layout, so it is created on
            // demand in a mutable member; create_pango_layout itself is not const, hence the cast.
            _layout = const_cast<KeyTile*>(this)->create_pango_layout("");
            // The name is inserted into markup, so it is escaped in both cases.
            _layout->set_markup(_selected ? "<b>" + Glib::Markup::escape_text(_name) + "</b>"
                                          : Glib::Markup::escape_text(_name));
        }
        return *_layout.operator->();
    }

    std::string _name;
    bool _selected = false;
    bool _named = false;
    mutable Glib::RefPtr<Pango::Layout> _layout;
};

namespace {

// The main Enter key, the keypad's and the ISO one arrive as different key values and are treated
// alike.
bool isEnter(GdkEventKey* event) {
    return event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
}

}  // namespace

Pending<std::optional<std::string>> KeySelectionBottomSheet::show(FieldSheetDeps deps, const std::string& givenKey,
                                                                  const std::string& songText) {
    return showBrametBottomSheet<std::string>(deps.sheets, [&](SheetRef<std::string> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<KeySelectionBottomSheet>(deps, sheet, givenKey, songText);
    });
}

// Builds the widgets first and fills them last: refresh() uses the tiles, segments, badge and
// action buttons, so it must come after all of them exist. The selection is read from the given
// key before that, which makes the first refresh show it.
KeySelectionBottomSheet::KeySelectionBottomSheet(FieldSheetDeps deps, SheetRef<std::string> sheet,
                                                 const std::string& givenKey, std::string songText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _deps(deps),
      _sheet(std::move(sheet)),
      _songText(std::move(songText)),
      _selection(KeySelection::read(givenKey)) {
    set_name("key_selection_sheet");
    const AppLocalizations& l = _deps.messages.current();
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);

    // The badge lives in a holder that is shown only with a key: the sheet
    // host's show_all must not reveal it.
    _badgeHolder = Gtk::make_managed<Gtk::Box>();
    _badgeHolder->set_name("key_badge");
    _badgeHolder->set_valign(Gtk::ALIGN_CENTER);
    _badgeHolder->set_margin_start(8);
    _badgeHolder->set_no_show_all(true);
    // With a theme the badge is a KeyBadge; without one a plain label stands in, which refresh()
    // has to paint itself. Exactly one of _keyBadge and _badge is set, and the later code branches
    // on that.
    if (_deps.theme) {
        _keyBadge = Gtk::make_managed<KeyBadge>("", *_deps.theme);
        _badgeHolder->pack_start(*_keyBadge, Gtk::PACK_SHRINK);
        _keyBadge->show();
    } else {
        _badge = Gtk::make_managed<Gtk::Label>();
        _badge->get_style_context()->add_class("bramet-key-badge");
        _badgeHolder->pack_start(*_badge, Gtk::PACK_SHRINK);
        _badge->show();
    }

    // Text that is blank after trimming offers nothing to detect, so the button is left out
    // entirely.
    if (!text::trim(_songText).empty()) {
        auto* detect = Gtk::make_managed<Gtk::Button>(field_texts::detectFromText(l));
        detect->set_name("key_detect");
        detect->set_image_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_BUTTON);
        detect->set_always_show_image(true);
        detect->set_size_request(-1, 48);
        detect->get_style_context()->add_class("bramet-tonal-button");
        detect->signal_clicked().connect([this] { detectKey(); });
        body->pack_start(*detect, Gtk::PACK_SHRINK);
    }
    buildGrid(*body);
    buildSegments(*body);

    // Remove is requested in all cases, so _remove is not null here; refresh() disables it while
    // there is no root.
    auto actions = buildFieldSheetActions(l, true, {"key_remove", "key_cancel", "key_apply"});
    _remove = actions.remove;
    _apply = actions.apply;
    // An empty string means the key was removed. Apply cannot be confused with it, because it
    // needs a root and then returns a note name.
    _remove->signal_clicked().connect([this] { _sheet->close(std::string()); });
    actions.cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _apply->signal_clicked().connect([this] { apply(); });
    
    auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
        l, BrametBottomSheetFrame::Parts{.title = field_texts::keyTitle(l), .trailing = _badgeHolder, .body = body});
    pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    // The actions stay in view while the fields scroll.
    pack_start(*actions.row, Gtk::PACK_SHRINK);

    if (_deps.settings) {
        // A notation changed elsewhere renames the tiles at once.
        _connections.add(_deps.settings->state().signalChanged().connect(
            [this](const AsyncValue<AppSettings>&) { refresh(); }));
    }
    // The colours of the selected tile and the badge depend on brightness and ink style, and were
    // written into providers as fixed values, so a theme change has to paint them again.
    if (_deps.theme) {
        _connections.add(_deps.theme->signalChanged().connect(
            [this](const std::shared_ptr<const ThemeData>&) { refresh(); }));
    }
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    show_all();
    refresh();
}

void KeySelectionBottomSheet::buildGrid(Gtk::Box& body) {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_name("key_grid");
    grid->set_row_spacing(10);
    grid->set_column_spacing(10);
    grid->set_column_homogeneous(true);
    for (int i = 0; i < 12; ++i) {
        auto* tile = Gtk::make_managed<KeyTile>();
        tile->set_name("key_tile_" + std::to_string(i));
        tile->get_style_context()->add_class("bramet-key-tile");
        tile->set_hexpand(true);
        // A click chooses the key but leaves the sheet open, so mode and accidentals can still be
        // changed.
        tile->signal_clicked().connect([this, i] { select(i); });
        // Enter on a tile takes that key.
        tile->signal_key_press_event().connect(
            [this, i](GdkEventKey* event) {
                // Other keys, such as Space or the arrows, go on to the button's normal handling.
                if (!isEnter(event)) return false;
                // The root is set first because apply() does nothing without one. The handler is
                // connected to run before the button's own, which would otherwise take Enter as a
                // plain click.
                select(i);
                apply();
                return true;
            },
            false);
        // Tiles fill three rows of four in pitch order: index 7, the note G, lands in column 3 of
        // row 1, both counted from 0.
        grid->attach(*tile, i % 4, i / 4);
        _tiles[static_cast<std::size_t>(i)] = tile;
    }
    body.pack_start(*grid, Gtk::PACK_SHRINK);
}

void KeySelectionBottomSheet::buildSegments(Gtk::Box& body) {
    const AppLocalizations& l = _deps.messages.current();
    // Makes one captioned pair of segments and stores the two buttons through the reference
    // parameters, so the members are set once the call returns. The handlers further down depend
    // on that.
    const auto segments = [&](const std::string& caption, Gtk::RadioButton*& first, Gtk::RadioButton*& second,
                              const std::string& a, const std::string& b, const std::string& nameA,
                              const std::string& nameB) {
        auto* label = Gtk::make_managed<Gtk::Label>(caption);
        label->set_xalign(0);
        label->get_style_context()->add_class("bramet-field-label");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        row->get_style_context()->add_class("bramet-segments");
        row->set_homogeneous(true);
        first = Gtk::make_managed<Gtk::RadioButton>(a);
        Gtk::RadioButton::Group group = first->get_group();
        // Sharing a group makes the two exclusive, so turning one on turns the other off.
        second = Gtk::make_managed<Gtk::RadioButton>(group, b);
        for (auto* button : {first, second}) {
            // Draws the radio button as an ordinary toggle button, without the round indicator.
            button->set_mode(false);
            row->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
            button->signal_key_press_event().connect(
                [this](GdkEventKey* event) {
                    // Enter confirms the sheet instead of pressing the segment. The key is
                    // consumed even when no root is chosen and apply() does nothing.
                    if (!isEnter(event)) return false;
                    apply();
                    return true;
                },
                false);
        }
        first->set_name(nameA);
        second->set_name(nameB);
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        block->pack_start(*label, Gtk::PACK_SHRINK);
        block->pack_start(*row, Gtk::PACK_SHRINK);
        body.pack_start(*block, Gtk::PACK_SHRINK);
    };
    segments(field_texts::mode(l), _major, _minor, field_texts::major(l), field_texts::minor(l), "key_mode_major",
             "key_mode_minor");
    segments(field_texts::accidentals(l), _sharps, _flats, field_texts::sharps(l), field_texts::flats(l),
             "key_accidentals_sharps", "key_accidentals_flats");
    // Watching one button of the pair is enough, since choosing the other one toggles this one as
    // well.
    _minor->signal_toggled().connect([this] {
        // A toggle made by refresh() merely repeats the selection; answering it would start
        // refresh() again in the middle of its own run.
        if (_refreshing) return;
        _selection.minor = _minor->get_active();
        refresh();
    });
    _flats->signal_toggled().connect([this] {
        if (_refreshing) return;
        _selection.flats = _flats->get_active();
        refresh();
    });
}

// Without a settings source the sheet uses letters; with one that has no value at the moment, it
// falls back to the app's defaults. The result is read afresh on each call, so a changed setting
// takes effect at the next refresh.
ChordNotation KeySelectionBottomSheet::notation() const {
    if (!_deps.settings) return ChordNotation::angloSaxon;
    const auto& state = _deps.settings->state().get();
    return state.value() ? state.value()->defaultChordNotation : AppSettings::defaults().defaultChordNotation;
}

std::string KeySelectionBottomSheet::badgeText() const {
    // A hidden badge keeps the last text it was given, so visibility is checked before the text is
    // read.
    if (!_badgeHolder->get_visible()) return {};
    return _keyBadge ? _keyBadge->key() : std::string(_badge->get_text());
}

std::string KeySelectionBottomSheet::resultKey() const { return keySheetResult(_selection, notation()); }

void KeySelectionBottomSheet::select(int root) {
    _selection.root = root;
    refresh();
}

void KeySelectionBottomSheet::apply() {
    // Enter on a segment reaches this even while the Apply button is disabled, so the root is
    // checked here too.
    if (_selection.root) _sheet->close(resultKey());
}

void KeySelectionBottomSheet::detectKey() {
    const AppLocalizations& l = _deps.messages.current();
    const std::string key = KeyDetector::detectKeyFromText(_songText);
    using namespace std::chrono_literals;
    SnackBar bar;
    // When nothing is found the selection stays as the user left it, and just the message tells
    // the outcome.
    if (key.empty()) {
        bar = {.text = field_texts::noChordsDetected(l), .duration = 4000ms};
    } else {
        // The detected key goes through the same reader as the given one. "Bbm", for example, sets
        // root 10, minor and flats together.
        const KeySelection found = KeySelection::read(key);
        _selection.root = found.root;
        _selection.minor = found.minor;
        _selection.flats = found.flats;
        refresh();
        bar = {.text = field_texts::detectedKey(l, key), .duration = 2000ms};
    }
    // Showing the message needs both the host and the timers; if either is missing, the detected
    // key is still taken over.
    if (_deps.snackBars && _deps.timers) showAutoSnackBar(*_deps.snackBars, *_deps.timers, std::move(bar));
}

// Brings all widgets in line with _selection, the notation and the theme. It may be called at any
// time after construction, and code that changes _selection must call it afterwards.
void KeySelectionBottomSheet::refresh() {
    _refreshing = true;
    const auto& names = keySheetNoteNames(notation(), _selection.flats);
    const std::shared_ptr<const ThemeData> theme = _deps.theme ? _deps.theme->get() : nullptr;
    const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = theme && theme->ink.enabled;
    // The zero colours are placeholders: without a root no tile is selected and the badge is
    // hidden, so they are not painted.
    PaletteColors colors{0, 0};
    if (_selection.root) {
        colors = AppColors::getPaletteColors(*_selection.root, brightness, ink, TagColorStyle::highContrast);
    }
    for (int i = 0; i < 12; ++i) {
        auto* tile = _tiles[static_cast<std::size_t>(i)];
        std::string name(names[static_cast<std::size_t>(i)]);
        if (_selection.minor) name += 'm';
        // An empty root compares unequal to any number, so no tile is selected then.
        const bool selected = _selection.root == i;
        tile->setKeyName(name, selected);
        auto context = tile->get_style_context();
        if (selected) {
            context->add_class("selected");
            // The ink style uses the theme's primary colours in place of the palette colour of the
            // root.
            if (ink && theme) {
                paintWidget(*tile, (*theme)[color::ColorRole::primary], (*theme)[color::ColorRole::onPrimary], 1.0,
                            2, 12);
            } else {
                paintWidget(*tile, colors.first, colors.second, 1.0, 2, 12);
            }
        } else if (context->has_class("selected")) {
            context->remove_class("selected");
            clearPaint(*tile);
        }
    }
    // GTK does not let the active radio button of a group be switched off directly. Going from
    // minor to major, the first call has no effect and the second one makes the switch, so both
    // are needed to cover either direction.
    _minor->set_active(_selection.minor);
    _major->set_active(!_selection.minor);
    _flats->set_active(_selection.flats);
    _sharps->set_active(!_selection.flats);

    const std::string result = resultKey();
    // Set explicitly on each refresh, because the holder is excluded from show_all.
    _badgeHolder->set_visible(!result.empty());
    if (!result.empty()) {
        if (_keyBadge) {
            // Named in the sheet's notation, coloured by the selected root.
            _keyBadge->setKey(result);
        } else {
            _badge->set_markup("<b>" + Glib::Markup::escape_text(result) + "</b>");
            // The ink style outlines in full; otherwise the text colour at 15 %.
            paintWidget(*_badge, colors.first, colors.second, ink ? 1.0 : 0.15, 1, 16);
        }
    }
    _remove->set_sensitive(_selection.root.has_value());
    _apply->set_sensitive(_selection.root.has_value());
    // Cleared last, after the segments have been set, so that the next toggle by the user is acted
    // on again.
    _refreshing = false;
}

}  // namespace bramet

/*
 * Builds the pill and the fold-out controls with which the user changes how chords look. The
 * values live in the shared sheet state: a press on a switch or segment calls a setter there, and
 * refresh() copies the state back into the widgets. The section does not listen to that state, so
 * its owner has to call refresh() after a change; it follows just the lyrics-only flag by itself.
 * The controls are created at the first opening, and until then refresh() updates the pill and the
 * visibility alone. _syncing marks changes made by code, so they are not taken for user input.
 */
#include "features/viewer/presentation/settings_sheet/viewer_look_section.hpp"

#include <cmath>

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <sigc++/adaptors/track_obj.h>

#include "core/presentation/widgets/screen_css.hpp"
#include "core/layout/animator.hpp"
#include "core/layout/curves.hpp"
#include "core/theme/app_icon.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_sheet_texts.hpp"
#include "core/presentation/widgets/switch_row.hpp"

namespace bramet {

namespace {

// refresh() adds and removes the class "deviates". Its rule names the inner label too, so that the
// text takes the primary colour along with the button.
constexpr const char* kViewerLookSectionCss = R"css(
.viewer-look-toggle {
  border-radius: 999px;
  padding: 6px 14px;
  background-image: none;
  background-color: @surface_container_high;
  color: @on_surface_variant;
  border: 1px solid alpha(@outline_variant, 0.6);
  box-shadow: none;
}
.viewer-look-toggle.deviates, .viewer-look-toggle.deviates label { color: @primary; }
.viewer-look-title { font-weight: bold; }
.viewer-segment { padding: 6px 4px; }
)css";

// The switch has no default, so a compiler can warn when a new LookDeviation lacks its text. A
// value without a case falls through to the same word that stands for "nothing differs".
const TriText& deviationText(LookDeviation d) {
    switch (d) {
        case LookDeviation::noChords: return viewer_sheet_texts::kNoChords;
        case LookDeviation::withDiagrams: return viewer_sheet_texts::kWithDiagrams;
        case LookDeviation::noDiagrams: return viewer_sheet_texts::kNoDiagrams;
        case LookDeviation::roman: return viewer_sheet_texts::kRoman;
        case LookDeviation::nashville: return viewer_sheet_texts::kNashville;
        case LookDeviation::letters: return viewer_sheet_texts::kLetters;
        case LookDeviation::flats: return viewer_sheet_texts::kFlats;
        case LookDeviation::sharps: return viewer_sheet_texts::kSharps;
        case LookDeviation::automatic: return viewer_sheet_texts::kAuto;
    }
    return viewer_sheet_texts::kChords;
}

Gtk::Label* lookTitle(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("viewer-look-title");
    return label;
}

// Unscoped on purpose of use as plain int: the values go into Segment::value and come back through
// choose(int). The order 0, 1, 2 is also the order of the degree buttons in buildContent().
enum DegreeChoice { letters, nashville, roman };

}  // namespace

// The pill's arrow: turns half a turn over 200 ms while the section opens,
// and back while it closes.
class LookArrow : public Gtk::DrawingArea {
public:
    LookArrow() : _animator(std::chrono::milliseconds(200), curves::easeOutCubic) {
        set_size_request(kSize, kSize);
        set_valign(Gtk::ALIGN_CENTER);
    }

    // Starts from the present angle and not from the opposite end, so a press in mid-turn does not
    // make the arrow jump: closing at _turn 0.4 runs from 0.4 down to 0. Without animations, or
    // before the widget is realized, the end position is set at once.
    void setTurned(bool turned) {
        const double from = _turn, to = turned ? 1.0 : 0.0;
        if (!Animator::animationsEnabled() || !get_realized()) {
            _turn = to;
            queue_draw();
            return;
        }
        _animator.start(*this, [this, from, to](double t) {
            _turn = from + (to - from) * t;
            queue_draw();
        });
    }
    double turn() const { return _turn; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const Gdk::RGBA c = get_style_context()->get_color(get_state_flags());
        // Scales 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5 = 128. The unsigned result
        // matters for the alpha channel, as 255 << 24 does not fit a signed 32-bit int.
        const auto channel = [](double v) { return static_cast<std::uint32_t>(v * 255.0 + 0.5); };
        const color::Argb argb = channel(c.get_alpha()) << 24 | channel(c.get_red()) << 16 |
                                 channel(c.get_green()) << 8 | channel(c.get_blue());
        // Moves the origin to the middle of the square, so the rotation turns the icon about its
        // own centre. The icon is then drawn from (-9, -9) to fill the 18 px square, and _turn 1
        // means half a turn.
        cr->translate(kSize / 2.0, kSize / 2.0);
        cr->rotate(_turn * M_PI);
        paintAppIcon(cr->cobj(), "expand_more", -kSize / 2.0, -kSize / 2.0, kSize, argb);
        return true;
    }

private:
    static constexpr int kSize = 18;
    Animator _animator;
    double _turn = 0;
};

std::string lookSummary(const std::vector<LookDeviation>& deviations, const AppLocalizations& l10n) {
    if (deviations.empty()) return pick(l10n, viewer_sheet_texts::kChords);
    std::string out;
    for (auto d : deviations) {
        // The separator goes in front of every word but the first, so a single deviation stands
        // alone and three words get two separators.
        if (!out.empty()) out += " · ";
        out += pick(l10n, deviationText(d));
    }
    return out;
}

ViewerLookSection::ViewerLookSection(ViewerSettingsSheetState& state, const AppLocalizations& l10n,
                                     std::shared_ptr<Observable<bool>> lyricsOnly)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _state(state), _l10n(l10n), _lyricsOnly(std::move(lyricsOnly)) {
    installScreenCss(*this, "bramet-viewer-look-section", kViewerLookSectionCss);
    set_name("viewer_look_section");

    auto* pill = Gtk::make_managed<Gtk::Button>();
    pill->set_name("viewer_look_toggle");
    pill->set_halign(Gtk::ALIGN_CENTER);
    pill->get_style_context()->add_class("viewer-look-toggle");
    pill->get_style_context()->add_class("ink-outline");
    // _pill is the box inside the button, not the button itself. refresh() reaches the button
    // through get_parent(), so the box must stay its direct child.
    _pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    _pill->pack_start(*Gtk::make_managed<AppIcon>("music_note", 18), Gtk::PACK_SHRINK);
    _pillLabel = Gtk::make_managed<Gtk::Label>();
    _pillLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    _pillLabel->set_max_width_chars(40);
    _pill->pack_start(*_pillLabel, Gtk::PACK_SHRINK);
    _pillArrow = Gtk::make_managed<LookArrow>();
    _pill->pack_start(*_pillArrow, Gtk::PACK_SHRINK);
    pill->add(*_pill);
    pill->signal_clicked().connect(sigc::mem_fun(*this, &ViewerLookSection::toggle));
    pack_start(*pill, Gtk::PACK_SHRINK);

    _revealer = Gtk::make_managed<Gtk::Revealer>();
    _revealer->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    // The same 200 ms as the arrow's turn; change both together, or the arrow and the slide end at
    // different times.
    _revealer->set_transition_duration(200);
    pack_start(*_revealer, Gtk::PACK_SHRINK);
    // The flag may be null, and then the section stays visible. track_obj ties the lambda to this
    // widget, so the connection ends with the section even if the observable lives on.
    if (_lyricsOnly) {
        _lyricsOnly->signalChanged().connect(sigc::track_obj([this](const bool&) { refresh(); }, *this));
    }
    // Has to come before set_no_show_all(true): on a widget marked that way show_all() does
    // nothing, and the pill's children would stay hidden.
    show_all();
    // Shown by refresh() alone (lyrics only): the sheet's show_all() must not bring it back.
    set_no_show_all(true);
    refresh();
}

// Makes a row of toggle buttons that act as one choice, and records them in the given vector.
// Widget names are taken by index from the two key lists, so entries must come in that order and
// number at most three. The handlers keep a reference to the vector, which therefore has to live
// as long as the buttons; the callers pass members.
Gtk::Box* ViewerLookSection::segmented(const std::string& keyPrefix,
                                       const std::vector<std::pair<std::string, int>>& entries,
                                       std::vector<Segment>& into, std::function<void(int)> choose) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_homogeneous(true);
    row->get_style_context()->add_class("linked");
    const char* keys[] = {"letters", "nashville", "roman"};
    const char* accidentalKeys[] = {"auto", "sharp", "flat"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(entries[i].first);
        button->set_name(keyPrefix + (keyPrefix == "viewer_degrees_" ? keys[i] : accidentalKeys[i]));
        button->get_style_context()->add_class("viewer-segment");
        const int value = entries[i].second;
        button->signal_toggled().connect([this, button, value, choose, &into] {
            // set_active() emits toggled as well, so without this check select() would set off the
            // handlers of the buttons it changes.
            if (_syncing) return;
            // One value is always chosen: a press on the chosen segment keeps it.
            if (!button->get_active()) {
                select(into, value);
                return;
            }
            // Clears the other segments before the choice is reported, so the row is already
            // consistent if choose() leads to a refresh().
            select(into, value);
            choose(value);
        });
        row->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        into.push_back(Segment{button, value});
    }
    return row;
}

// Restores the earlier value of _syncing instead of clearing it, so a call made while another sync
// is running does not end that one too early.
void ViewerLookSection::select(std::vector<Segment>& segments, int value) {
    const bool was = _syncing;
    _syncing = true;
    for (auto& s : segments) s.button->set_active(s.value == value);
    _syncing = was;
}

// Built at the first opening: a closed section costs the sheet's first frame nothing.
void ViewerLookSection::buildContent() {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    // switchRow() fills _chords with the switch it makes. A non-null _chords is also the sign for
    // toggle() and refresh() that the content exists.
    content->pack_start(*switchRow("viewer_show_chords", pick(_l10n, viewer_sheet_texts::kShowChords), nullptr, _chords, "viewer-look-title"),
                        Gtk::PACK_SHRINK);
    const std::string subtitle = pick(_l10n, viewer_sheet_texts::kChordDiagramsSubtitle);
    auto* diagrams = switchRow("viewer_chord_diagrams", pick(_l10n, viewer_sheet_texts::kChordDiagrams), &subtitle, _diagrams, "viewer-look-title");
    _diagramsRow = diagrams;
    content->pack_start(*diagrams, Gtk::PACK_SHRINK);

    auto* degreesBlock = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    degreesBlock->pack_start(*lookTitle(pick(_l10n, viewer_sheet_texts::kChordNumbers)), Gtk::PACK_SHRINK);
    degreesBlock->pack_start(*segmented("viewer_degrees_",
                                        {{pick(_l10n, viewer_sheet_texts::kLetters), letters}, {"1 4 5", nashville}, {"I IV V", roman}},
                                        _degrees,
                                        [this](int v) {
                                            // Letters are the fallback branch here, and refresh()
                                            // mirrors this: a notation that is neither roman nor
                                            // nashville shows as letters.
                                            _state.chooseDegrees(v == roman       ? ChordNotation::roman
                                                                 : v == nashville ? ChordNotation::nashville
                                                                                  : ChordNotation::angloSaxon);
                                        }),
                             Gtk::PACK_SHRINK);
    _degreesBlock = degreesBlock;
    content->pack_start(*degreesBlock, Gtk::PACK_SHRINK);

    auto* accidentals = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    accidentals->pack_start(*lookTitle(pick(_l10n, viewer_sheet_texts::kAccidentals)), Gtk::PACK_SHRINK);
    // These values are the enum's own numbers, unlike the degree choices, so the callback and
    // refresh() can cast straight back and forth.
    accidentals->pack_start(
        *segmented("viewer_accidentals_",
                   {{pick(_l10n, viewer_sheet_texts::kAuto), static_cast<int>(PreferredAccidentals::automatic)},
                    {"#", static_cast<int>(PreferredAccidentals::sharp)},
                    {"b", static_cast<int>(PreferredAccidentals::flat)}},
                   _accidentals, [this](int v) { _state.chooseAccidentals(static_cast<PreferredAccidentals>(v)); }),
        Gtk::PACK_SHRINK);
    content->pack_start(*accidentals, Gtk::PACK_SHRINK);
    _revealer->add(*content);
    content->show_all();
    // From here on refresh() alone decides whether these two rows show; a show_all() that reaches
    // them leaves a hidden row hidden.
    _diagramsRow->set_no_show_all(true);
    _degreesBlock->set_no_show_all(true);

    _chords->property_active().signal_changed().connect([this] {
        if (!_syncing) _state.setShowChords(_chords->get_active());
    });
    _diagrams->property_active().signal_changed().connect([this] {
        if (!_syncing) _state.setChordDiagrams(_diagrams->get_active());
    });
}

void ViewerLookSection::toggle() {
    // The first press builds the controls and fills them from the state before the revealer opens,
    // so no default positions slide into view.
    if (!_chords) {
        buildContent();
        refresh();
    }
    _expanded = !_expanded;
    _revealer->set_reveal_child(_expanded);
    _pillArrow->setTurned(_expanded);
}

void ViewerLookSection::refresh() {
    set_visible(!(_lyricsOnly && _lyricsOnly->get()));
    const auto& s = _state.settings();
    const auto deviations = _state.lookDeviations();
    const std::string summary = lookSummary(deviations, _l10n);
    _pillLabel->set_text(summary);
    if (auto* pill = _pill->get_parent()) pill->set_tooltip_text(summary);
    auto parent = _pill->get_parent();
    if (parent) {
        if (deviations.empty()) parent->get_style_context()->remove_class("deviates");
        else parent->get_style_context()->add_class("deviates");
    }
    // Before the first opening there are no switches or segments to set, and the pointers below
    // are still null.
    if (!_chords) return;
    // The two set_active() calls would otherwise run the switch handlers and write the values back
    // to the state as if the user had chosen them.
    _syncing = true;
    _chords->set_active(s.showChords);
    _diagrams->set_active(s.showsChordDiagrams());
    _syncing = false;
    // Diagrams and chord numbers are offered just while chords are shown; the accidentals row
    // stays in either case.
    _diagramsRow->set_visible(s.showChords);
    _degreesBlock->set_visible(s.showChords);
    int degree = letters;
    if (s.degrees == ChordNotation::roman) degree = roman;
    else if (s.degrees == ChordNotation::nashville) degree = nashville;
    select(_degrees, degree);
    select(_accidentals, static_cast<int>(s.preferredAccidentals));
}

}  // namespace bramet

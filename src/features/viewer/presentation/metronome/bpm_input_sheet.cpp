/*
 * Builds the tempo sheet's widgets and ties them to a BpmInputState, which holds the text, the
 * tempo and the beat preview. Clicks and typing call the state; it answers through onChanged,
 * which runs refresh() to copy the state back into the widgets. Cancel, Apply and Enter leave
 * through _close, which show() turns into closing or dismissing the sheet. Layout feeds back too:
 * on_size_allocate() decides whether the Remove label fits and has refresh() apply it later.
 */
#include "features/viewer/presentation/metronome/bpm_input_sheet.hpp"

#include <glibmm/main.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/services/metronome_haptics.hpp"
#include "core/theme/app_icon.hpp"
#include "features/viewer/presentation/metronome/metronome_texts.hpp"

namespace bramet {

namespace {

// The lit rules match the class that refresh() adds and removes. The dot's 80 ms fade ends within
// the 100 ms the state keeps it lit.
constexpr const char* kBpmInputSheetCss = R"(
.bpm-title { font-size: 20px; font-weight: bold; }
.bpm-chip { background-color: @surface_container_highest; border-radius: 999px; padding: 4px 12px; }
.bpm-chip-text { font-weight: bold; }
.bpm-dot { color: alpha(@primary, 0.2); font-size: 12px; transition: color 80ms; }
.bpm-dot.lit { color: @primary; text-shadow: 0 0 6px @primary; }
.bpm-step { min-width: 48px; min-height: 64px; }
.bpm-field { font-size: 28px; font-weight: bold; }
.bpm-pad { min-height: 120px; border: 1px solid alpha(@on_surface, 0.2); border-radius: 16px; }
.bpm-pad.lit { background-color: @primary_container; border: 2px solid @primary; }
.bpm-pad:focus { border: 2px solid @primary; }
.bpm-pad-title { font-weight: bold; font-size: 16px; }
)";

// Between the "Remove" icon and its label.
constexpr int kRemoveGap = 6;

// A button with only an icon has no text for a screen reader, so the tooltip also serves as its
// accessible name.
void setBpmTip(Gtk::Widget& widget, const std::string& text) {
    widget.set_tooltip_text(text);
    widget.get_accessible()->set_name(text);
}

}  // namespace

BpmInputSheetView::BpmInputSheetView(Deps deps, std::optional<int> given, std::optional<std::string> timeSignature,
                                     std::function<void(std::optional<int>)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), _deps(std::move(deps)), _close(std::move(close)) {
    using namespace metronome_texts;
    const auto& l10n = _deps.l10n;
    set_name("bpm_input_sheet");
    installScreenCss(*this, "bpm-input-sheet", kBpmInputSheetCss);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(16);
    // Expires when the view's members are destroyed; deferred callbacks lock it before they touch
    // the view.
    std::weak_ptr<bool> alive = _alive;
    // Must exist before the widgets are wired, as their handlers and the first set_text() below
    // use it. Its constructor does not call onChanged, so refresh() does not meet a half-built
    // sheet.
    _state = std::make_unique<BpmInputState>(
        BpmInputState::Deps{.timers = _deps.timers,
                            .now = _deps.now,
                            .pulse =
                                [haptics = _deps.haptics](bool accent) {
                                    // Haptics are optional: without them the dot still beats.
                                    if (haptics) haptics->beat(accent);
                                },
                            .featureUsed = _deps.featureUsed,
                            .onChanged =
                                [this, alive] {
                                    if (alive.lock()) refresh();
                                }},
        given, timeSignature);

    // Header: the title, and the tempo with its beating dot.
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // The text needs its full name here: the local variable already hides it inside its own
    // initialiser. The same goes for padTitle below.
    auto* title = Gtk::make_managed<Gtk::Label>(pick(l10n, metronome_texts::title));
    title->get_style_context()->add_class("bpm-title");
    header->pack_start(*title, Gtk::PACK_SHRINK);
    _chip.set_name("bpm_chip");
    _chip.set_spacing(6);
    _chip.get_style_context()->add_class("bpm-chip");
    _dot.set_text("\u25CF");
    _dot.set_name("bpm_beat_dot");
    _dot.get_style_context()->add_class("bpm-dot");
    _chip.pack_start(_dot, Gtk::PACK_SHRINK);
    _chip.pack_start(*Gtk::make_managed<AppIcon>("timer", 18), Gtk::PACK_SHRINK);
    _chipText.get_style_context()->add_class("bpm-chip-text");
    _chip.pack_start(_chipText, Gtk::PACK_SHRINK);
    header->pack_end(_chip, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    // The field between its steps.
    auto* entryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    entryRow->set_halign(Gtk::ALIGN_CENTER);
    // The tuples hold pointers, so the loop sets up the member buttons themselves.
    for (auto [button, name, icon, tip] : {std::tuple{&_minus, "bpm_minus", "remove", minusTip},
                                           std::tuple{&_plus, "bpm_plus", "add", plusTip}}) {
        button->set_name(name);
        button->add(*Gtk::make_managed<AppIcon>(icon, 28));
        button->get_style_context()->add_class("bpm-step");
        setBpmTip(*button, pick(l10n, tip));
    }
    _minus.signal_clicked().connect([this] { _state->minus(); });
    _plus.signal_clicked().connect([this] { _state->plus(); });
    _field.set_name("bpm_field");
    // The same three digits that BpmInputState::setText() keeps.
    _field.set_max_length(3);
    _field.set_width_chars(4);
    // The steps and the field fit the sheet of a 360 px wide window.
    _field.set_size_request(112, -1);
    _field.set_alignment(0.5);
    // Only a hint for on-screen keyboards; it filters nothing, so setText() still has to drop
    // other characters.
    _field.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    _field.set_placeholder_text(pick(l10n, hint));
    _field.get_style_context()->add_class("bpm-field");
    // Filled before signal_changed is connected, so the given tempo is not taken for typing.
    _field.set_text(_state->text());
    _field.signal_changed().connect([this] {
        // refresh() writes the field too, and that write emits the same signal; it must not come
        // back as typing.
        if (_syncing) return;
        _state->setText(_field.get_text());
        // Letters typed are taken out again.
        if (_field.get_text() != _state->text()) refresh();
    });
    _field.signal_activate().connect([this] {
        // Enter does not pass through the Apply button, so the button being insensitive does not
        // stop it; the check has to be made here.
        if (_state->applyEnabled()) _close(_state->applyResult());
    });
    entryRow->pack_start(_minus, Gtk::PACK_SHRINK);
    entryRow->pack_start(_field, Gtk::PACK_SHRINK);
    entryRow->pack_start(_plus, Gtk::PACK_SHRINK);
    pack_start(*entryRow, Gtk::PACK_SHRINK);

    auto* halves = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // Both buttons get the same width, however long their translated labels are.
    halves->set_homogeneous(true);
    _halve.set_name("bpm_halve");
    _halve.set_label(pick(l10n, halve));
    _halve.signal_clicked().connect([this] { _state->halve(); });
    _double.set_name("bpm_double");
    _double.set_label(pick(l10n, doubled));
    _double.signal_clicked().connect([this] { _state->doubleTempo(); });
    halves->pack_start(_halve);
    halves->pack_start(_double);
    pack_start(*halves, Gtk::PACK_SHRINK);

    // The tap pad: a real button, so Enter and Space tap it and a screen reader names it.
    _pad.set_name("bpm_tap_pad");
    _pad.set_relief(Gtk::RELIEF_NONE);
    _pad.get_style_context()->add_class("bpm-pad");
    auto* padBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    padBox->set_valign(Gtk::ALIGN_CENTER);
    padBox->pack_start(*Gtk::make_managed<AppIcon>("touch_app", 32), Gtk::PACK_SHRINK);
    auto* padTitle = Gtk::make_managed<Gtk::Label>(pick(l10n, metronome_texts::padTitle));
    padTitle->get_style_context()->add_class("bpm-pad-title");
    padBox->pack_start(*padTitle, Gtk::PACK_SHRINK);
    padBox->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l10n, padSubtitle)), Gtk::PACK_SHRINK);
    _pad.add(*padBox);
    _pad.get_accessible()->set_name(pick(l10n, padLabel));
    _pad.get_accessible()->set_description(pick(l10n, padHint));
    _pad.signal_clicked().connect([this] { _state->tap(); });
    pack_start(_pad, Gtk::PACK_SHRINK);

    // Remove at the start, Cancel and Apply at the end.
    auto* actions = &_actions;
    // This row is a member because on_size_allocate() measures it.
    actions->set_spacing(12);
    _remove.set_name("bpm_remove");
    _remove.set_relief(Gtk::RELIEF_NONE);
    // The tooltip and accessible name remain when the label is hidden. The text is written with
    // its namespace because Gtk::Container::remove would otherwise be found first.
    setBpmTip(_remove, pick(l10n, metronome_texts::remove));
    _removeLabel.set_text(pick(l10n, metronome_texts::remove));
    // Its width never widens the sheet: the row measures whether it fits.
    _removeLabel.set_ellipsize(Pango::ELLIPSIZE_END);
    auto* removeBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, kRemoveGap);
    removeBox->pack_start(*Gtk::make_managed<AppIcon>("backspace", 20), Gtk::PACK_SHRINK);
    removeBox->pack_start(_removeLabel, Gtk::PACK_SHRINK);
    _remove.add(*removeBox);
    // Only empties the field and leaves the sheet open; Apply then answers 0.
    _remove.signal_clicked().connect([this] { _state->remove(); });
    _cancel.set_name("bpm_cancel");
    _cancel.set_label(pick(l10n, cancel));
    // An empty answer means nothing was chosen, which differs from 0, the request to remove the
    // tempo.
    _cancel.signal_clicked().connect([this] { _close(std::nullopt); });
    _apply.set_name("bpm_apply");
    _apply.set_label(pick(l10n, apply));
    _apply.get_style_context()->add_class("suggested-action");
    _apply.signal_clicked().connect([this] {
        if (_state->applyEnabled()) _close(_state->applyResult());
    });
    actions->pack_start(_remove, Gtk::PACK_SHRINK);
    // pack_end fills from the end inwards, so Apply, packed first, stands outermost with Cancel
    // before it.
    actions->pack_end(_apply, Gtk::PACK_SHRINK);
    actions->pack_end(_cancel, Gtk::PACK_SHRINK);
    pack_start(_actions, Gtk::PACK_SHRINK);

    show_all();
    // Has to follow show_all(), which also shows the chip and the Remove label that refresh() may
    // need to hide.
    refresh();
    if (given) {
        // The preview starts once the sheet is drawn.
        Glib::signal_idle().connect_once([this, alive] {
            // The sheet may be closed before the idle callback runs.
            if (alive.lock()) _state->startPreview();
        });
    } else {
        // Without a tempo there is nothing to preview, so typing can start at once.
        _field.grab_focus();
    }
}

BpmInputSheetView::~BpmInputSheetView() {
    *_alive = false;
    // Stops the timers while the widgets still exist: they are declared after _state and so are
    // destroyed before it.
    _state->close();
}

// Copies the whole state into the widgets. It runs on beats as well as edits, so it has to bear
// being called with nothing changed.
void BpmInputSheetView::refresh() {
    using namespace metronome_texts;
    const auto& l10n = _deps.l10n;
    // Written only when it differs, or each beat would move the cursor while the user edits.
    // Position -1 puts it after the last digit.
    if (_field.get_text() != _state->text()) {
        _syncing = true;
        _field.set_text(_state->text());
        _field.set_position(-1);
        _syncing = false;
    }
    const auto tempo = _state->tempo();
    // A given tempo outside the limits still shows here, although Apply is off, because the state
    // keeps it until the text changes.
    _chip.set_visible(tempo.has_value());
    if (tempo) _chipText.set_text(std::to_string(*tempo) + pick(l10n, chipSuffix));
    auto dot = _dot.get_style_context();
    if (_state->dotLit()) {
        dot->add_class("lit");
    } else {
        dot->remove_class("lit");
    }
    auto pad = _pad.get_style_context();
    if (_state->padLit()) {
        pad->add_class("lit");
    } else {
        pad->remove_class("lit");
    }
    _halve.set_sensitive(_state->stepsEnabled());
    _double.set_sensitive(_state->stepsEnabled());
    _remove.set_sensitive(_state->removeEnabled());
    _apply.set_sensitive(_state->applyEnabled());
    _removeLabel.set_visible(!_removeIconOnly);
}

void BpmInputSheetView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    // "Remove" loses its label when the row with the three labels would be
    // wider than the sheet: the row as it is, plus the label (and its gap)
    // when it is hidden now.
    int rowMinimum = 0, rowNatural = 0;
    // The natural width is compared, since an ellipsizing label shrinks to a small minimum that
    // would hide the lack of room.
    _actions.get_preferred_width(rowMinimum, rowNatural);
    if (_removeLabel.get_visible()) {
        int labelMinimum = 0;
        _removeLabel.get_preferred_width(labelMinimum, _removeLabelWidth);
    }
    // A hidden label measures nothing: the width it had when shown counts,
    // else the sheet would show and hide it on every other layout.
    const int withLabels = rowNatural + (_removeLabel.get_visible() ? 0 : _removeLabelWidth + kRemoveGap);
    // Take a 60 px label in a 300 px row on a 290 px sheet: hidden, the row measures 234, and 234
    // + 60 + 6 is 300 again, so the label stays hidden.
    const bool iconOnly = withLabels > allocation.get_width();
    // Ends the cycle: the layout that follows a change arrives at the same answer and stops here.
    if (iconOnly == _removeIconOnly) return;
    _removeIconOnly = iconOnly;
    std::weak_ptr<bool> alive = _alive;
    // Showing or hiding the label asks for a new layout, so it waits until the current one is
    // over.
    Glib::signal_idle().connect_once([this, alive] {
        if (alive.lock()) refresh();
    });
}

Pending<std::optional<int>> BpmInputBottomSheet::show(SheetHost& host, BpmInputSheetView::Deps deps,
                                                      std::optional<int> bpm,
                                                      std::optional<std::string> timeSignature) {
    if (deps.haptics) {
        // The one-time probe of the device's vibration.
        auto probe = deps.haptics->prepare();
        (void)probe;
    }
    return showBrametBottomSheet<int>(host, [&](SheetRef<int> sheet) -> Gtk::Widget& {
        // The content holds its sheet, as every sheet's buttons do.
        auto* view = Gtk::make_managed<BpmInputSheetView>(deps, bpm, timeSignature, [sheet](std::optional<int> v) {
            // Tests whether there is an answer, not its value: 0 must close the sheet as a result.
            if (v) {
                sheet->close(*v);
            } else {
                sheet->dismiss();
            }
        });
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(deps.l10n, BrametBottomSheetFrame::Parts{.body = view});
        return *frame;
    });
}

}  // namespace bramet

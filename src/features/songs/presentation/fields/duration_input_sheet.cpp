/*
 * Builds a bottom sheet that edits a song's length and hands back whole seconds. The given
 * duration is split into two digit fields, each edit clears the error and recomputes whether Apply
 * can be pressed, and confirming joins the fields again through durationTotal. A good total closes
 * the sheet; a refused one leaves it open with the error shown. Remove closes with 0, a value that
 * confirming cannot produce, so the caller can tell the two apart.
 */
#include "features/songs/presentation/fields/duration_input_sheet.hpp"

#include <cstring>

#include <glibmm/main.h>
#include <gtkmm/grid.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/text/text.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/field_sheet_texts.hpp"
#include "features/songs/presentation/fields/field_sheet_values.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

// Digits only: anything else typed or pasted is refused whole.
void refuseNonDigits(GtkEditable* editable, const gchar* text, gint length, gint*, gpointer) {
    // GTK passes a negative length for text that ends in a null byte; otherwise the text need not
    // be terminated, so the length has to be used.
    const std::string_view inserted(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    for (char c : inserted) {
        if (c < '0' || c > '9') {
            // The entry inserts the text in the signal's default handler, which runs after this
            // one, so stopping the emission here keeps the field as it was. Pasting "1a" therefore
            // inserts nothing, not "1".
            g_signal_stop_emission_by_name(editable, "insert-text");
            return;
        }
    }
}

// _DigitSlot: an 80-px filled field of at most two centred digits.
Gtk::Entry* digitSlot(const std::string& name, const std::string& hint, const std::string& initial) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name(name);
    entry->set_max_length(2);
    entry->set_width_chars(2);
    entry->set_alignment(0.5);
    entry->set_placeholder_text(hint);
    entry->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    entry->set_has_frame(false);
    entry->set_size_request(80, -1);
    entry->get_style_context()->add_class("bramet-digit-slot");
    entry->set_text(initial);
    g_signal_connect(entry->gobj(), "insert-text", G_CALLBACK(refuseNonDigits), nullptr);
    return entry;
}

Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("bramet-field-label");
    return label;
}

}  // namespace

Pending<std::optional<int>> DurationInputSheet::show(FieldSheetDeps deps, std::optional<int> givenSeconds) {
    return showBrametBottomSheet<int>(deps.sheets, [&](SheetRef<int> sheet) -> Gtk::Widget& {
        return *Gtk::make_managed<DurationInputSheet>(deps, sheet, givenSeconds);
    });
}

DurationInputSheet::DurationInputSheet(FieldSheetDeps deps, SheetRef<int> sheet, std::optional<int> givenSeconds)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _deps(deps), _sheet(std::move(sheet)) {
    set_name("duration_input_sheet");
    const AppLocalizations& l = _deps.messages.current();
    // A given 225 seconds fills the fields with "3" and "45"; without a duration both stay empty
    // and the placeholders show.
    const DurationFields fields = durationFieldsFor(givenSeconds);
    _minutes = digitSlot("duration_minutes", "0", fields.minutes);
    _seconds = digitSlot("duration_seconds", "00", fields.seconds);

    auto* table = Gtk::make_managed<Gtk::Grid>();
    table->set_halign(Gtk::ALIGN_CENTER);
    table->set_column_spacing(12);
    table->set_row_spacing(4);
    auto* colon = Gtk::make_managed<Gtk::Label>(":");
    colon->get_style_context()->add_class("bramet-sheet-title");
    table->attach(*_minutes, 0, 0);
    table->attach(*colon, 1, 0);
    table->attach(*_seconds, 2, 0);
    table->attach(*caption(field_texts::minutesCaption(l)), 0, 1);
    table->attach(*caption(field_texts::secondsCaption(l)), 2, 1);

    _error = Gtk::make_managed<Gtk::Label>(field_texts::secondsRange(l));
    _error->set_name("duration_error");
    _error->get_style_context()->add_class("bramet-error-text");
    // The show_all at the end of the constructor would otherwise reveal the error before anything
    // was confirmed.
    _error->set_no_show_all(true);

    auto actions = buildFieldSheetActions(l, givenSeconds.has_value(),
                                          {"duration_remove", "duration_cancel", "duration_confirm"});
    _apply = actions.apply;
    // The button is null when no duration was given, since there is then nothing to remove.
    if (actions.remove) actions.remove->signal_clicked().connect([this] { _sheet->close(0); });
    actions.cancel->signal_clicked().connect([this] { _sheet->dismiss(); });
    _apply->signal_clicked().connect([this] { confirm(); });

    _minutes->signal_changed().connect([this] {
        changed();
        // Two digits are all a minute field takes: go on to the seconds.
        if (_minutes->get_text_length() >= 2 && _minutes->has_focus()) _seconds->grab_focus();
    });
    _minutes->signal_activate().connect([this] { _seconds->grab_focus(); });
    _seconds->signal_changed().connect([this] { changed(); });
    // With both fields blank, Enter does nothing, in step with the disabled Apply button.
    _seconds->signal_activate().connect([this] {
        if (!isEmpty()) confirm();
    });

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body->pack_start(*table, Gtk::PACK_SHRINK);
    body->pack_start(*_error, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<BrametBottomSheetFrame>(
                   l, BrametBottomSheetFrame::Parts{.title = field_texts::durationTitle(l), .body = body}),
               Gtk::PACK_EXPAND_WIDGET);
    // The actions stay in view while the fields scroll.
    pack_start(*actions.row, Gtk::PACK_SHRINK);
    // Once realized, the sheet belongs to a window, so the CSS goes to the screen it is really
    // shown on.
    signal_realize().connect([this] { installFieldSheetCss(*this); });
    // The minutes take the focus once the sheet is on screen.
    signal_map().connect([this] {
        // track_obj ties the waiting call to the sheet, so it is dropped if the sheet is destroyed
        // before the main loop gets to it.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { _minutes->grab_focus(); }, *this));
    });
    show_all();
    // The fields were filled before their change handlers were connected, so the first state of
    // Apply is set by hand.
    _apply->set_sensitive(!isEmpty());
}

bool DurationInputSheet::isEmpty() const {
    // One filled field is enough: "5" minutes with blank seconds is a valid 300 seconds.
    return text::trim(_minutes->get_text().raw()).empty() && text::trim(_seconds->get_text().raw()).empty();
}

void DurationInputSheet::changed() {
    setError(false);
    _apply->set_sensitive(!isEmpty());
}

void DurationInputSheet::confirm() {
    // The range is checked here and not while typing: "3" and "45" close with 225, while "3" and
    // "75" give no total and show the error.
    if (auto total = durationTotal(_minutes->get_text().raw(), _seconds->get_text().raw())) {
        _sheet->close(*total);
    } else {
        setError(true);
    }
}

void DurationInputSheet::setError(bool on) {
    _showError = on;
    _error->set_visible(on);
    // Both fields are marked, since the total is judged from the pair. Adding a class twice or
    // removing an absent one has no effect, so changed() may call this on each edit.
    for (auto* field : {_minutes, _seconds}) {
        if (on) {
            field->get_style_context()->add_class("error");
        } else {
            field->get_style_context()->remove_class("error");
        }
    }
}

}  // namespace bramet

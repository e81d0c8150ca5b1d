/*
 * Shows a setlist's optional details as a line of pills above two text rows that can be hidden.
 * Two flags record which text rows are open, and the pills are rebuilt from those flags and the
 * stored date after each change. Opening or removing a text row is handled here, whereas date
 * clicks only call the owner's callbacks, and the owner reports the new date through setDate. The
 * texts live in the fields themselves and are read from there on request.
 */
#include "features/setlists/presentation/widgets/setlist_optional_fields.hpp"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "core/presentation/widgets/icon_button.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/theme/app_icon.hpp"
#include "core/utils/short_date.hpp"
#include "features/setlists/domain/setlist_dates.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"
#include "l10n/app_localizations.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Makes one pill, an icon with a text, and leaves it unparented and not yet shown; rebuildPills
// shows the pills together at its end.
Gtk::Button* fieldPill(const std::string& name, const std::string& icon, const std::string& text, std::function<void()> press) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->pack_start(*Gtk::make_managed<AppIcon>(icon, 18), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*box);
    button->get_style_context()->add_class("setlist-date-chip");
    button->signal_clicked().connect(std::move(press));
    return button;
}

}  // namespace

// The localizations are kept by reference and must outlive the widget, since the pills are
// translated again at each rebuild. The parts are moved into _parts, so the body reads that member
// and not the emptied parameter.
SetlistOptionalFields::SetlistOptionalFields(const AppLocalizations& l10n, Parts parts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), _l10n(l10n), _parts(std::move(parts)) {
    set_name("setlist_optional_fields");
    _showDescription = !_parts.description.empty();
    _showVenue = !_parts.venue.empty();
    _pills = Gtk::make_managed<Gtk::FlowBox>();
    _pills->set_selection_mode(Gtk::SELECTION_NONE);
    _pills->set_homogeneous(false);
    _pills->set_column_spacing(8);
    _pills->set_row_spacing(8);
    _pills->set_max_children_per_line(6);
    pack_start(*_pills, Gtk::PACK_SHRINK);

    // Builds one text row for either field. The field argument is a reference to the member
    // pointer and is filled in here; shown points at the matching flag, so the remove button can
    // reset it without knowing which row it serves.
    auto row = [this](LabeledTextField*& field, const std::string& label, const std::string& hint,
                      const std::string& key, const std::string& value, const std::string& removeName,
                      const std::string& removeTip, bool* shown) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        field = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{.label = label, .hint = hint});
        field->field().set_name(key);
        field->setText(value);
        box->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
        // The capture copies the pointer that field refers to at this moment, so the field has to
        // be created before this line.
        auto* remove = setlistIconButton(removeName, "close", removeTip, [this, field, shown, box] {
            // The text is cleared as well as hidden because description() and venue() read the
            // field whether or not its row is visible.
            field->setText("");
            *shown = false;
            box->hide();
            rebuildPills();
        });
        remove->set_valign(Gtk::ALIGN_END);
        box->pack_start(*remove, Gtk::PACK_SHRINK);
        // Keeps a show_all on an enclosing widget from unfolding a closed row. The same setting
        // makes show_all skip this box, so its children are shown by hand on the next line and the
        // box itself is shown or hidden separately.
        box->set_no_show_all(true);
        box->show_all_children();
        pack_start(*box, Gtk::PACK_SHRINK);
        return box;
    };
    _descriptionRow = row(_description, pick(l10n, {"Description", "Descripci\u00f3n", "Descrizione"}),
                          pick(l10n, {"e.g. Acoustic gig, personal setlist...",
                                      "p. ej. Concierto ac\u00fastico, setlist personal...",
                                      "es. Concerto acustico, scaletta personale..."}),
                          "setlist_description", _parts.description, "setlist_description_remove",
                          pick(l10n, {"Remove description", "Quitar descripci\u00f3n", "Rimuovi descrizione"}),
                          &_showDescription);
    _venueRow = row(_venue, pick(l10n, {"Venue", "Lugar", "Luogo"}),
                    pick(l10n, {"e.g. Town theatre", "p. ej. Teatro municipal", "es. Teatro comunale"}),
                    "setlist_venue", _parts.venue, "setlist_venue_remove",
                    pick(l10n, {"Remove venue", "Quitar lugar", "Rimuovi luogo"}), &_showVenue);
    _descriptionRow->set_visible(_showDescription);
    _venueRow->set_visible(_showVenue);
    rebuildPills();
    signal_realize().connect([this] { installSetlistCss(*this); });
}

// Throws away the current pills and makes new ones in a fixed order: description, date, venue. A
// text pill appears only while its row is closed, but the date has a pill in both states.
void SetlistOptionalFields::rebuildPills() {
    for (auto* child : _pills->get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    const AppLocalizations& l = _l10n;
    if (!_showDescription) {
        _pills->add(*fieldPill("setlist_description_add", "description",
                          pick(l, {"Add description", "A\u00f1adir descripci\u00f3n", "Aggiungi descrizione"}),
                          [this] { showDescription(); }));
    }
    // With a date, the pill shows it and a press picks another one; a small button beside it
    // removes it. The two share a box so that the flow box keeps them together when it wraps.
    if (_parts.date) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
        box->pack_start(*fieldPill("setlist_date", "calendar_month",
                              formatShortDate(l.localeName(), localDayOf(*_parts.date)),
                              [this] {
                                  if (_parts.onPickDate) _parts.onPickDate();
                              }),
                        Gtk::PACK_SHRINK);
        box->pack_start(*setlistIconButton("setlist_date_remove", "close",
                                        pick(l, {"Remove date", "Quitar fecha", "Rimuovi data"}),
                                        [this] {
                                            // An empty callback is skipped, as calling an empty
                                            // std::function throws. The stored date is not touched
                                            // here, so the pill stays until the owner calls
                                            // setDate with no value.
                                            if (_parts.onClearDate) _parts.onClearDate();
                                        }),
                        Gtk::PACK_SHRINK);
        _pills->add(*box);
    } else {
        _pills->add(*fieldPill("setlist_date_add", "calendar_month", pick(l, {"Add date", "A\u00f1adir fecha", "Aggiungi data"}),
                          [this] {
                              if (_parts.onPickDate) _parts.onPickDate();
                          }));
    }
    if (!_showVenue) {
        _pills->add(*fieldPill("setlist_venue_add", "place", pick(l, {"Add venue", "A\u00f1adir lugar", "Aggiungi luogo"}),
                          [this] { showVenue(); }));
    }
    // New GTK 3 widgets start hidden, so the fresh pills need this after every rebuild.
    _pills->show_all();
}

std::string SetlistOptionalFields::description() const { return _description->text(); }
std::string SetlistOptionalFields::venue() const { return _venue->text(); }

// Only updates the display: neither date callback is called, so an owner can use it from inside
// them. An empty value brings back the "Add date" pill.
void SetlistOptionalFields::setDate(std::optional<DateTime> date) {
    _parts.date = date;
    rebuildPills();
}

// The row is shown before the focus is requested so that the cursor lands in a visible field. The
// rebuild then drops the "Add venue" pill, because the flag is already set.
void SetlistOptionalFields::showVenue() {
    _showVenue = true;
    _venueRow->show();
    _venue->field().grab_focus();
    rebuildPills();
}

void SetlistOptionalFields::showDescription() {
    _showDescription = true;
    _descriptionRow->show();
    _description->field().grab_focus();
    rebuildPills();
}

}  // namespace bramet

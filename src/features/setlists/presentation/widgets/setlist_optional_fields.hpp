#pragma once

// SetlistOptionalFields: description, date and venue of the setlist sheets
// as "add" pills; a field unfolds only when asked for (or when it already
// holds text), and each has its remove button. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "core/domain/date_time.hpp"

namespace Gtk {
class Button;
class FlowBox;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;
class LabeledTextField;

class SetlistOptionalFields : public Gtk::Box {
public:
    struct Parts {
        std::string description;
        std::string venue;
        std::optional<DateTime> date;
        std::function<void()> onPickDate;
        std::function<void()> onClearDate;
    };

    SetlistOptionalFields(const AppLocalizations& l10n, Parts parts);

    std::string description() const;
    std::string venue() const;
    void setDate(std::optional<DateTime> date);
    void showVenue();
    void showDescription();

private:
    void rebuildPills();

    const AppLocalizations& _l10n;
    Parts _parts;
    bool _showDescription = false;
    bool _showVenue = false;
    Gtk::FlowBox* _pills = nullptr;
    Gtk::Box* _descriptionRow = nullptr;
    Gtk::Box* _venueRow = nullptr;
    LabeledTextField* _description = nullptr;
    LabeledTextField* _venue = nullptr;
};

}  // namespace bramet

#pragma once

// Pieces the song field sheets share: their CSS, the actions row (Remove at
// the left, Cancel and Apply at the right), choice chips and a coloured
// label. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "core/theme/color/color_utils.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Label;
}

namespace bramet {

// The sheets' CSS, once per screen.
void installFieldSheetCss(Gtk::Widget& anyWidget);

struct FieldSheetActions {
    Gtk::Box* row = nullptr;
    Gtk::Button* remove = nullptr;  // none when not asked for
    Gtk::Button* cancel = nullptr;
    Gtk::Button* apply = nullptr;
};

struct FieldSheetActionNames {
    std::string remove;
    std::string cancel;
    std::string apply;
};

FieldSheetActions buildFieldSheetActions(const AppLocalizations& l, bool withRemove, const FieldSheetActionNames& names);

// A rounded choice chip; `selected` fills it.
Gtk::Button* buildChoiceChip(const std::string& label, bool selected, const std::string& iconName = {});

// Paints a widget's background, text and border from colours of the palette.
void paintWidget(Gtk::Widget& widget, color::Argb background, color::Argb foreground, double borderAlpha,
                 int borderWidth, int radius);
// Takes a paint away again, so the widget's class rules show.
void clearPaint(Gtk::Widget& widget);

}  // namespace bramet

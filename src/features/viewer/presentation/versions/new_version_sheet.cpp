/*
 * Shows a bottom sheet with one card for each way to start a new version and answers with the one
 * tapped. Each kCards row supplies a card's texts, icon and colours, and its tap closes the sheet
 * with that row's source, which becomes the pending result. Language and theme are read once per
 * opening, so a theme change does not recolour cards already on screen.
 */
#include "features/viewer/presentation/versions/new_version_sheet.hpp"

#include <gtkmm/box.h>

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_css.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

// There is no default case, so a compiler with switch warnings points out a source added without a
// text. A value outside the enum gives an empty string.
std::string toString(NewVersionSource source) {
    switch (source) {
        case NewVersionSource::blank: return "NewVersionSource.blank";
        case NewVersionSource::duplicate: return "NewVersionSource.duplicate";
        case NewVersionSource::pdf: return "NewVersionSource.pdf";
        case NewVersionSource::web: return "NewVersionSource.web";
    }
    return {};
}

namespace {

// Goes through CSS colour text because Gdk::RGBA parses that form directly.
Gdk::RGBA versionRgba(color::Argb argb) { return Gdk::RGBA(ThemeCss::cssColor(argb)); }

// One card as plain constant data; the texts stay in all three languages until show() picks one.
struct CardSpec {
    NewVersionSource source;
    const char* key;
    const char* icon;
    TriText title;
    TriText subtitle;
    int palette;  // -1: the theme's tertiary container pair
};

// Row order is the order on screen, with web first and blank last. A new source needs a row here
// to be offered, and a case in toString().
constexpr CardSpec kCards[] = {
    {NewVersionSource::web, "new_version_web", "insert-link-symbolic", {"From the web", "Desde la web", "Dal web"},
     {"Find a tab of the same song", "Busca una tab de la misma canción", "Cerca una tab della stessa canzone"}, -1},
    {NewVersionSource::pdf, "new_version_pdf", "x-office-document-symbolic", {"From a PDF", "Desde un PDF", "Da un PDF"},
     {"Sheet music you have on your phone", "La partitura que tienes en el teléfono",
      "Lo spartito che hai sul telefono"},
     0},
    {NewVersionSource::duplicate, "new_version_duplicate", "edit-copy-symbolic",
     {"Duplicate the current version", "Duplicar la versión actual", "Duplica la versione corrente"},
     {"Same text and settings, ready to change", "Misma letra y ajustes, para cambiar",
      "Stesso testo e impostazioni, da cambiare"},
     5},
    {NewVersionSource::blank, "new_version_blank", "document-new-symbolic", {"Blank", "En blanco", "Vuota"},
     {"Same title and artist, text still to write", "Mismo título y artista, letra por escribir",
      "Stesso titolo e artista, testo da scrivere"},
     9},
};

}  // namespace

Pending<std::optional<NewVersionSource>> NewVersionSheet::show(SheetHost& sheets, AppMessages& messages,
                                                               ThemeDataHolder* theme) {
    const AppLocalizations& l = messages.current();
    // Holding the shared pointer keeps this theme alive while its colours are read. Without a
    // theme the sheet counts as light and without ink.
    const std::shared_ptr<const ThemeData> data = theme ? theme->get() : nullptr;
    const Brightness brightness = data && data->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = data && data->ink.enabled;
    return showBrametBottomSheet<NewVersionSource>(sheets, [&](SheetRef<NewVersionSource> sheet) -> Gtk::Widget& {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        for (const auto& card : kCards) {
            PaletteColors colors;
            // The web card, with -1, takes the theme's tertiary pair, or palette 3 when there is
            // no theme. The PDF card, with 0, takes palette 0 in its pastel style either way.
            if (card.palette < 0) {
                colors = data ? PaletteColors{(*data)[color::ColorRole::tertiaryContainer],
                                              (*data)[color::ColorRole::onTertiaryContainer]}
                              : AppColors::getPaletteColors(3, brightness, ink);
            } else {
                colors = AppColors::getPaletteColors(card.palette, brightness, ink, TagColorStyle::pastel);
            }
            auto* button = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
                .iconName = card.icon,
                .title = pick(l, card.title),
                .subtitle = pick(l, card.subtitle),
                .accentBackground = versionRgba(colors.first),
                .accentForeground = versionRgba(colors.second),
                .onTap = [sheet, source = card.source] { sheet->close(source); },
            });
            // The key becomes the widget name, a handle that stays the same in every language.
            button->set_name(card.key);
            column->pack_start(*button, Gtk::PACK_SHRINK);
        }
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{.title = pick(l, {"New version", "Nueva versión", "Nuova versione"}),
                                             .body = column});
        // GTK 3 widgets start hidden, so without this call the frame and the cards inside it would
        // not appear.
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet

/*
 * Builds the four modal questions of the web import and returns each answer as a pending optional
 * value. Every show() reads the current language, then passes showBrametBottomSheet a builder that
 * assembles the widgets and returns their frame. The buttons and cards keep a copy of the sheet
 * reference, and a click closes the sheet with the answer, which completes the pending value. The
 * file also holds the stylesheet that the site cards depend on.
 */
#include "features/ug_import/presentation/widgets/web_import_sheets.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/theme/app_colors.hpp"
#include "core/theme/theme_css.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "features/ug_import/presentation/widgets/web_import_texts.hpp"
#include "l10n/app_messages.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// The @ names are colours the theme has to define, so the cards follow light and dark without
// code. The round shapes come from a radius of half the minimum size: 20px for the 40px avatar,
// 18px for the 36px icon circle. One "selected" class on the card restyles both the card and,
// through the descendant rule, the avatar inside it.
constexpr const char* kWebImportSheetsCss = R"(
.bramet-site-card {
  border-radius: 16px;
  padding: 12px 14px;
  background-image: none;
  background-color: alpha(@surface_container, 0.4);
  border: 1px solid @outline_variant;
  transition: all 200ms ease-out;
}
.bramet-site-card.selected {
  background-color: alpha(@primary_container, 0.5);
  border: 1.5px solid @primary;
}
.bramet-site-avatar {
  border-radius: 20px;
  min-width: 40px;
  min-height: 40px;
  font-weight: bold;
  background-color: @secondary_container;
  color: @on_secondary_container;
}
.bramet-site-card.selected .bramet-site-avatar { background-color: @primary; color: @on_primary; }
.bramet-site-name { font-size: 16px; font-weight: 600; }
.bramet-site-description { font-size: 13px; color: @on_surface_variant; }
.bramet-web-pill {
  border-radius: 12px;
  padding: 2px 10px;
  background-color: @surface_container;
  border: 1px solid @outline_variant;
  font-size: 12px;
  font-weight: 500;
}
.bramet-web-dim { color: @on_surface_variant; }
.bramet-web-title { font-weight: bold; }
list.bramet-web-list { background-color: transparent; }
list.bramet-web-list row { background-color: transparent; border-radius: 12px; }
list.bramet-web-list row:hover { background-color: alpha(@on_surface, 0.06); }
list.bramet-web-list row:focus { background-color: alpha(@primary, 0.10); }
.bramet-web-row { padding: 10px 16px; }
.bramet-web-banner { padding: 10px 16px; background-color: alpha(@tertiary_container, 0.6); border-radius: 12px; }
.bramet-web-site-button { font-size: 17px; font-weight: 600; }
list.bramet-web-list row.bramet-web-selected { background-color: alpha(@primary, 0.12); }
.bramet-web-icon-circle {
  min-width: 36px;
  min-height: 36px;
  border-radius: 18px;
  background-color: alpha(@primary, 0.12);
  color: @primary;
}
)";

// Converts a theme colour into the type the action cards take for their accents.
Gdk::RGBA sheetRgba(color::Argb argb) { return Gdk::RGBA(ThemeCss::cssColor(argb)); }

// The cap of 50 characters limits the width the label asks for, so a long paragraph wraps instead
// of widening the sheet. The left alignment matters because the label is packed to expand and may
// get more room than its text fills. The label is managed: the container it is packed into owns
// it.
Gtk::Label* wrappedLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_max_width_chars(50);
    return label;
}

// Returns a managed button with no click handler; the caller connects one and packs the card,
// which hands over ownership. The selected state is fixed when the card is built, in three places:
// the CSS class, the check mark and the accessible name. A change to how selection shows has to
// keep the three in step.
Gtk::Button* siteCard(const SongSite& site, const std::string& description, bool selected) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("song_site_" + std::string(site.id()));
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("bramet-site-card");
    if (selected) button->get_style_context()->add_class("selected");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* avatar = Gtk::make_managed<Gtk::Label>(std::string(site.displayName().substr(0, 1)));
    avatar->get_style_context()->add_class("bramet-site-avatar");
    avatar->set_valign(Gtk::ALIGN_CENTER);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = Gtk::make_managed<Gtk::Label>(std::string(site.displayName()));
    name->set_xalign(0);
    name->get_style_context()->add_class("bramet-site-name");
    auto* line = Gtk::make_managed<Gtk::Label>(description);
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->get_style_context()->add_class("bramet-site-description");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    // The texts take all the spare width, which pushes the check mark packed at the end to the
    // right edge and lets the description wrap in the middle.
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (selected) {
        auto* check = Gtk::make_managed<Gtk::Image>();
        check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
        row->pack_end(*check, Gtk::PACK_SHRINK);
    }
    button->add(*row);
    // The button's child is a box of widgets and not a plain text label, so the name for screen
    // readers is set by hand. The check mark is only an image, hence the " (✓)" added to the name
    // of the selected site. The accessible object can be empty, so it is tested first.
    if (auto accessible = button->get_accessible()) {
        accessible->set_name(std::string(site.displayName()) + (selected ? " (✓)" : ""));
    }
    return button;
}

}  // namespace

// The fixed key "web_import" goes with this one stylesheet, so whichever widget a caller passes,
// the key and the text stay the same.
void installWebImportCss(Gtk::Widget& anyWidget) { installScreenCss(anyWidget, "web_import", kWebImportSheetsCss); }

// Completes with the site of the clicked card, including when that is the site already in use, so
// callers can get back the same value they passed as `current`.
Pending<std::optional<SongSite>> SongSiteSheet::show(SheetHost& sheets, AppMessages& messages, const SongSite& current,
                                                     const std::vector<SongSite>& sites) {
    const AppLocalizations& l = messages.current();
    // The builder captures by reference, so it has to run while the caller's `sites` and `current`
    // are still alive. Whatever runs later, such as a click, must copy what it needs.
    return showBrametBottomSheet<SongSite>(sheets, [&](SheetRef<SongSite> sheet) -> Gtk::Widget& {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        // The cards get their look only from CSS classes, so the stylesheet has to be installed
        // for this sheet too.
        installWebImportCss(*column);
        // Cards appear in the order of `sites`. If `current` is not in the list no card is
        // selected, and an empty list leaves the body empty.
        for (const SongSite& site : sites) {
            auto* card = siteCard(site, songSiteDescription(site, l), site == current);
            // Copies both the sheet reference and the site: the click comes after the loop and the
            // builder have ended, when a reference to the loop variable would dangle.
            card->signal_clicked().connect([sheet, site] { sheet->close(site); });
            column->pack_start(*card, Gtk::PACK_SHRINK);
        }
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{
                   .title = pick(l, {"Where to search", "Dónde buscar", "Dove cercare"}),
                   .subtitle = pick(l, {"Bramet remembers the site you pick.", "Bramet recuerda el sitio que elijas.",
                                        "Bramet ricorda il sito che scegli."}),
                   .body = column});
        frame->set_name("song_site_sheet");
        // GTK 3 widgets start hidden, so the whole tree is shown once it is complete; a widget
        // added after this call would need its own show.
        frame->show_all();
        return *frame;
    });
}

// Accept and Decline both close the sheet with a value, so a refusal arrives as false and not as
// an empty optional. Callers have to test the value inside the optional, not just whether there is
// one.
Pending<std::optional<bool>> UGDisclaimerSheet::show(SheetHost& sheets, AppMessages& messages, const SongSite& site) {
    const AppLocalizations& l = messages.current();
    // A local that the builder below captures by reference, which means the builder must run
    // before show() returns.
    const std::string name(site.displayName());
    return showBrametBottomSheet<bool>(
        sheets,
        [&](SheetRef<bool> sheet) -> Gtk::Widget& {
            auto* frame = Gtk::make_managed<ImportSheetFrame>(
                ImportSheetFrame::Options{.title = pick(l, {"Legal notice", "Aviso legal", "Avviso legale"})});
            frame->set_name("ug_disclaimer_sheet");
            struct Paragraph { const char* icon; std::string text; };
            // Sentences are joined from pieces around the site's name, so the spaces at the seams
            // belong to the pieces. The English texts carry no final full stop while the Spanish
            // and Italian ones do, which is why the first entry adds "", "." or "." after the
            // name: for a site X, "chords from X" but "acordes de X."
            const Paragraph paragraphs[] = {
                {"system-search-symbolic",
                 pick(l, {"This feature allows you to search and import lyrics and chords from ",
                          "Esta función permite buscar e importar letras y acordes de ",
                          "Questa funzionalità permette di cercare e importare testi e accordi da "}) +
                     name + pick(l, {"", ".", "."})},
                {"dialog-information-symbolic",
                 pick(l, {"Bramet is not affiliated with ", "Bramet no tiene ninguna afiliación con ",
                          "Bramet non è affiliata a "}) +
                     name +
                     pick(l, {" and does not host its content", " ni aloja su contenido.",
                              " e non ne ospita i contenuti."})},
                {"emblem-documents-symbolic",
                 pick(l, {"By downloading copyrighted material, you declare that you own the rights or are using it "
                          "exclusively for personal and educational purposes",
                          "Al descargar material protegido por derechos de autor, declaras que eres titular de los "
                          "derechos o que lo usas exclusivamente con fines personales y educativos.",
                          "Scaricando materiale protetto da diritto d'autore, dichiari di possederne i diritti o di "
                          "usarlo esclusivamente per scopi personali e didattici."})},
                {"dialog-warning-symbolic",
                 pick(l, {"Bramet assumes no responsibility for the misuse of imported material",
                          "Bramet no asume ninguna responsabilidad por el uso indebido del material importado.",
                          "Bramet non si assume alcuna responsabilità per l'uso improprio del materiale importato."})},
            };
            auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            section->set_margin_bottom(8);
            for (const auto& paragraph : paragraphs) {
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                auto* icon = Gtk::make_managed<Gtk::Image>();
                icon->set_from_icon_name(paragraph.icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
                // Keeps the icon beside the first line when the paragraph wraps; centred, it would
                // drift down next to long texts.
                icon->set_valign(Gtk::ALIGN_START);
                row->pack_start(*icon, Gtk::PACK_SHRINK);
                row->pack_start(*wrappedLabel(paragraph.text), Gtk::PACK_EXPAND_WIDGET);
                section->pack_start(*row, Gtk::PACK_SHRINK);
            }
            frame->body().pack_start(*section, Gtk::PACK_SHRINK);
            // The button is filled by hand because it shows a check mark and a label together; the
            // inner row is centred so the pair stays in the middle of a wide button.
            auto* accept = Gtk::make_managed<Gtk::Button>();
            accept->set_name("ug_disclaimer_accept");
            auto* acceptRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            acceptRow->set_halign(Gtk::ALIGN_CENTER);
            auto* check = Gtk::make_managed<Gtk::Image>();
            check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
            acceptRow->pack_start(*check, Gtk::PACK_SHRINK);
            acceptRow->pack_start(*Gtk::make_managed<Gtk::Label>(pick(l, {"Accept", "Acepto", "Accetto"})),
                                  Gtk::PACK_SHRINK);
            accept->add(*acceptRow);
            accept->get_style_context()->add_class("suggested-action");
            accept->signal_clicked().connect([sheet] { sheet->close(true); });
            auto* decline = Gtk::make_managed<Gtk::Button>(pick(l, {"Decline", "No acepto", "Non accetto"}));
            decline->set_name("ug_disclaimer_decline");
            decline->set_relief(Gtk::RELIEF_NONE);
            decline->signal_clicked().connect([sheet] { sheet->close(false); });
            frame->body().pack_start(*accept, Gtk::PACK_SHRINK);
            frame->body().pack_start(*decline, Gtk::PACK_SHRINK);
            frame->show_all();
            accept->grab_focus();
            return *frame;
        },
        SheetOptions{.isDismissible = false, .enableDrag = false});
}

// No sheet options are passed here, unlike the legal notice, so the defaults apply. A caller has
// to handle three outcomes: true to import, false to go back, and an empty optional when the sheet
// is dismissed.
Pending<std::optional<bool>> LyricsOnlySheet::show(SheetHost& sheets, AppMessages& messages, const SongSite& site) {
    const AppLocalizations& l = messages.current();
    const std::string name(site.displayName());
    return showBrametBottomSheet<bool>(sheets, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto* import = Gtk::make_managed<Gtk::Button>(pick(l, {"Import anyway", "Importar igualmente", "Importa lo stesso"}));
        import->set_name("lyrics_only_import");
        import->get_style_context()->add_class("suggested-action");
        import->signal_clicked().connect([sheet] { sheet->close(true); });
        auto* back = Gtk::make_managed<Gtk::Button>(
            pick(l, {"Back to results", "Volver a los resultados", "Torna ai risultati"}));
        back->set_name("lyrics_only_back");
        back->set_relief(Gtk::RELIEF_NONE);
        back->signal_clicked().connect([sheet] { sheet->close(false); });
        column->pack_start(*import, Gtk::PACK_SHRINK);
        column->pack_start(*back, Gtk::PACK_SHRINK);
        // The subtitle is one sentence in three parts, the name in the middle: for a site X it
        // reads "On X this song has only the lyrics, without chords." The leading and trailing
        // spaces in the parts are what separates the words.
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{
                   .title = pick(l, {"Lyrics only", "Solo letra", "Solo testo"}),
                   .subtitle = pick(l, {"On ", "En ", "Su "}) + name +
                               pick(l, {" this song has only the lyrics, without chords.",
                                        " esta canción solo tiene la letra, sin acordes.",
                                        " questo brano ha solo il testo, senza accordi."}),
                   .body = column});
        frame->set_name("lyrics_only_sheet");
        frame->show_all();
        return *frame;
    });
}

// The answer says only what the user chose; adding the version or the separate song is left to the
// caller.
Pending<std::optional<SameSongChoice>> SameSongSheet::show(SheetHost& sheets, AppMessages& messages,
                                                           ThemeDataHolder* theme, const std::string& title) {
    const AppLocalizations& l = messages.current();
    // Holding the shared pointer keeps this theme's data alive while the builder reads colours
    // from it. It is null when there is no holder or the holder has no data, and then the sheet
    // falls back to light colours without ink.
    const std::shared_ptr<const ThemeData> data = theme ? theme->get() : nullptr;
    const Brightness brightness = data && data->isDark() ? Brightness::dark : Brightness::light;
    const bool ink = data && data->ink.enabled;
    std::string line;
    // Quotation marks differ by language, so whole sentences are built here: for the title Amazing
    // Grace, «Amazing Grace» in Italian and Spanish, "Amazing Grace" in straight quotes in
    // English. A locale name other than exactly "it" or "es" gets the English line.
    if (l.localeName() == "it") {
        line = "«" + title + "» è già nella tua libreria.";
    } else if (l.localeName() == "es") {
        line = "«" + title + "» ya está en tu biblioteca.";
    } else {
        line = "\"" + title + "\" is already in your library.";
    }
    return showBrametBottomSheet<SameSongChoice>(sheets, [&](SheetRef<SameSongChoice> sheet) -> Gtk::Widget& {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        // In a PaletteColors pair the first colour is used as background and the second as
        // foreground. With a theme the main card takes the primary container roles; without one it
        // takes palette entry 0.
        const PaletteColors primary = data ? PaletteColors{(*data)[color::ColorRole::primaryContainer],
                                                           (*data)[color::ColorRole::onPrimaryContainer]}
                                           : AppColors::getPaletteColors(0, brightness, ink);
        // Does not read the theme's roles, so this accent is palette entry 9 with or without a
        // theme; only brightness and ink alter it.
        const PaletteColors pastel = AppColors::getPaletteColors(9, brightness, ink, TagColorStyle::pastel);
        auto* add = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            .iconName = "list-add-symbolic",
            .title = pick(l, {"Add it as a version", "Añadirla como versión", "Aggiungila come versione"}),
            .subtitle = pick(l, {"One entry in your library, switch between them",
                                 "Sigue siendo una sola fila, y pasas de una a otra",
                                 "Resta una riga sola, e passi dall'una all'altra"}),
            .accentBackground = sheetRgba(primary.first),
            .accentForeground = sheetRgba(primary.second),
            .onTap = [sheet] { sheet->close(SameSongChoice::addVersion); },
        });
        add->set_name("same_song_add_version");
        // Differs from the card above only in its accent and its answer. The tap handler copies
        // the sheet reference, since it runs long after the builder has returned.
        auto* separate = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            .iconName = "document-new-symbolic",
            .title = pick(l, {"Keep it separate", "Mantenerla aparte", "Tienila a parte"}),
            .subtitle = pick(l, {"It becomes another song in your library", "Pasa a ser otra canción en la biblioteca",
                                 "Diventa un'altra canzone in libreria"}),
            .accentBackground = sheetRgba(pastel.first),
            .accentForeground = sheetRgba(pastel.second),
            .onTap = [sheet] { sheet->close(SameSongChoice::separate); },
        });
        separate->set_name("same_song_separate");
        column->pack_start(*add, Gtk::PACK_SHRINK);
        column->pack_start(*separate, Gtk::PACK_SHRINK);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l, BrametBottomSheetFrame::Parts{
                   .title = pick(l, {"You already have this song", "Ya tienes esta canción", "Hai già questa canzone"}),
                   .subtitle = line,
                   .body = column});
        frame->set_name("same_song_sheet");
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet

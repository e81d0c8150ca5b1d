/*
 * Offers the places a library can live in as a bottom sheet and hands the answer back as a task. A
 * tap on the tile closes the sheet with its LibraryService; the sheet's result, a value or none,
 * then completes a Completer, and the caller awaits that Completer's task. The texts are picked
 * once, so a sheet already open keeps its language.
 */
#include "features/sync/presentation/library_services_sheet.hpp"

#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Task<std::optional<LibraryService>> showLibraryServicesSheet(SheetHost& sheets, const AppLocalizations& l10n,
                                                            const ThemeData* theme) {
    const std::string title = pick(l10n, {"Where shall we keep it?", "¿Dónde la guardamos?", "Dove la teniamo?"});
    const std::string subtitle = pick(l10n, {"Use the same account on all your devices. You can change later.",
                                             "Usa la misma cuenta en todos tus dispositivos. Podrás cambiarlo más adelante.",
                                             "Usa lo stesso account su tutti i tuoi dispositivi. Puoi cambiare più avanti."});
    const std::string driveSubtitle =
        pick(l10n, {"In a hidden folder of the app", "En una carpeta oculta de la app", "In una cartella nascosta dell'app"});
    Completer<std::optional<LibraryService>> chosen;
    // The builder captures this function's locals by reference, so it has to run before the
    // function returns; it can't be kept for later.
    showBrametBottomSheet<LibraryService>(sheets, [&](SheetRef<LibraryService> sheet) -> Gtk::Widget& {
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{.title = title, .subtitle = subtitle});
        frame->set_name("library_services_sheet");
        addImportStyles(*frame);
        // The tap comes long after the builder has ended, so its handler holds its own copy of the
        // sheet reference and nothing else from here.
        auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = "Google Drive",
            .subtitle = driveSubtitle,
            .leading = makeSettingsBadge("cloud", 5, theme),
            .onTap = [sheet] { sheet->close(LibraryService::googleDrive); },
            .chevron = true});
        tile->set_name("library-service-drive");
        frame->body().pack_start(*Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{tile}), Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    }).then([chosen](const std::optional<LibraryService>& service) mutable { chosen.complete(service); });
    return chosen.task();
}

}  // namespace bramet

/*
 * Builds a bottom sheet with two cards that answers one question with a bool. The builder receives
 * the sheet's handle, puts both cards into an import-style frame and gives each tap handler a copy
 * of the handle, so a tap closes the sheet with that card's value. Titles and colours are worked
 * out while building, so an open sheet keeps the language it was built in.
 */
#include "features/backup/presentation/widgets/chordpro_scope_sheet.hpp"

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "l10n/pick.hpp"

namespace bramet {

std::string chordProScopeCurrentLabel(const AppLocalizations& l, const std::string& name) {
    return pick(l, {"Only \u201C" + name + "\u201D", "Solo \u00AB" + name + "\u00BB", "Solo \u00AB" + name + "\u00BB"});
}

Pending<std::optional<bool>> showChordProScopeSheet(SheetHost& host, const AppLocalizations& l,
                                                    const std::string& collectionName) {
    // The collection name is copied into the builder, while l and host are held by reference and
    // must still exist when it runs.
    return showBrametBottomSheet<bool>(host, [&l, &host, collectionName](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* frame = Gtk::make_managed<ImportSheetFrame>(
            ImportSheetFrame::Options{.title = pick(l, {"What to export", "Qué exportar", "Cosa esportare"})});
        frame->set_name("chordpro_scope_sheet");
        // The values passed to close are the whole answer: false from this card, true from the
        // next. Swapping them would export the other scope.
        auto* current = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            .iconName = "folder-symbolic",
            .title = chordProScopeCurrentLabel(l, collectionName),
            .accentBackground = styleColor(host, "secondary_container"),
            .accentForeground = styleColor(host, "on_secondary_container"),
            .onTap = [sheet] { sheet->close(false); }});
        current->set_name("chordpro_scope_current");
        auto* all = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
            .iconName = "folder-open-symbolic",
            .title = pick(l, {"All collections", "Todas las colecciones", "Tutte le raccolte"}),
            .subtitle = pick(l, {"One folder per collection", "Una carpeta por colección", "Una cartella per raccolta"}),
            .accentBackground = styleColor(host, "primary_container"),
            .accentForeground = styleColor(host, "on_primary_container"),
            .onTap = [sheet] { sheet->close(true); }});
        all->set_name("chordpro_scope_all");
        frame->body().pack_start(*current, Gtk::PACK_SHRINK);
        frame->body().pack_start(*all, Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet

/*
 * Fills the configuration of the general selection sheet for folders, with the folder name as key,
 * row name and sort text, and returns that sheet's pending result.
 */
#include "features/setlists/presentation/widgets/setlist_folder_picker.hpp"

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/text/text.hpp"
#include "features/setlists/presentation/widgets/setlist_picker_rows.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Pending<std::optional<std::vector<std::string>>> showSetlistFolderPicker(ProviderScope& scope,
                                                                        const std::vector<SetlistTag>& folders,
                                                                        const std::vector<std::string>& chosen) {
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    using Picker = SelectionPickerSheet<SetlistTag, std::string>;
    Picker::Config config;
    config.title = pick(l, {"Select folders", "Seleccionar carpetas", "Seleziona cartelle"});
    config.searchHint = pick(l, {"Search setlists...", "Buscar setlists...", "Cerca scalette..."});
    config.emptyText = pick(l, {"No results", "Sin resultados", "Nessun risultato"});
    // The folders are copied into a shared list, so the sheet does not depend on the caller's
    // vector after this function returns.
    config.items = std::make_shared<const std::vector<SetlistTag>>(folders);
    config.keyOf = [](const SetlistTag& t) { return t.name; };
    config.initialSelection = chosen;
    // A query of nothing but spaces matches each folder. Otherwise case is ignored and the text
    // may stand anywhere in the name: "oc" finds "Rock".
    config.searchTest = [](const SetlistTag& t, const std::string& query) {
        const std::string q = text::trim(query);
        return q.empty() || text::toLower(t.name).find(text::toLower(query)) != std::string::npos;
    };
    // Compares in lower case, so "ballads" comes before "Rock"; a plain comparison would put
    // capitals first.
    config.less = [](const SetlistTag& a, const SetlistTag& b) { return text::toLower(a.name) < text::toLower(b.name); };
    const std::string save = pick(l, {"Save", "Guardar", "Salva"});
    // The sheet passes in a count, which is ignored here: the button reads the same whatever is
    // chosen.
    config.confirmLabel = [save](std::size_t) { return save; };
    config.rowName = [](const SetlistTag& t) { return t.name; };
    config.numbered = false;
    config.paintRow = folderPickerRowPainter();
    return Picker::show(scope.get(sheetHostProvider), l, std::move(config));
}

}  // namespace bramet

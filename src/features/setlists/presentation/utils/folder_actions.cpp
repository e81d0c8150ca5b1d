/*
 * Asks for confirmation, then deletes folders by name one at a time. Each deletion starts the next
 * from its callback, with the shared DeleteRun keeping the position and the Pending that the sheet
 * waits on. When the run ends, by success or failure, the list filter is reset if it names a
 * deleted folder.
 */
#include "features/setlists/presentation/utils/folder_actions.hpp"

#include <memory>

#include "core/presentation/widgets/confirm_sheet.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/utils/folder_texts.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// next is both the index of the name to delete and the number of names already deleted.
struct DeleteRun {
    ProviderScope* scope;
    std::vector<std::string> names;
    std::size_t next = 0;
    Pending<std::optional<std::string>> done;
};

void deleteNext(std::shared_ptr<DeleteRun> run) {
    if (run->next >= run->names.size()) {
        auto& filter = run->scope->get(setlistFilterProvider);
        const auto current = filter.state().get();
        for (const auto& name : run->names) {
            if (current.kind == SetlistFilter::Kind::folder && current.folder == name) filter.set(SetlistFilter::all());
        }
        // No text means success; a failure completes with its sentence instead.
        run->done.complete(std::nullopt);
        return;
    }
    const std::string name = run->names[run->next];
    run->scope->get(setlistRepositoryProvider).deleteTag(name, [run](Outcome<std::monostate> outcome) {
        // With names A, B, C and a failure at B, next is 1: the list is cut to A, the filter is
        // checked against A alone, and C is not tried.
        if (!outcome.ok()) {
            const auto text = setlistFailureSentence(*run->scope, outcome.error());
            // Names deleted before this one leave the filter too.
            run->names.resize(run->next);
            auto& filter = run->scope->get(setlistFilterProvider);
            const auto current = filter.state().get();
            for (const auto& n : run->names) {
                if (current.kind == SetlistFilter::Kind::folder && current.folder == n) filter.set(SetlistFilter::all());
            }
            showSetlistError(*run->scope, text);
            run->done.complete(text);
            return;
        }
        ++run->next;
        deleteNext(run);
    });
}

}  // namespace

Pending<bool> confirmDeleteFolders(ProviderScope& scope, std::vector<std::string> names) {
    if (names.empty()) return Pending<bool>::completed(false);
    const AppLocalizations& l = scope.get(appMessagesProvider).current();
    const std::string remove = pick(l, {"Delete", "Eliminar", "Elimina"});
    ConfirmSheet question{.title = remove,
                          .message = names.size() == 1 ? deleteFolderQuestion(l, names.front())
                                                       : deleteFoldersQuestion(l, names.size()),
                          .confirmLabel = remove,
                          .cancelLabel = pick(l, {"Cancel", "Cancelar", "Annulla"}),
                          .destructive = true};
    auto* scopePtr = &scope;
    // names is captured by copy because a failure leaves the question open, and each confirmation
    // builds a new run over the full list.
    question.onConfirm = [scopePtr, names] {
        auto run = std::make_shared<DeleteRun>(DeleteRun{scopePtr, names});
        deleteNext(run);
        return run->done;
    };
    return showConfirmSheet(scope.get(sheetHostProvider), l, std::move(question));
}

// The result is a copy of the present list and does not follow later changes.
std::vector<Setlist> activeSetlistsOfAllCollections(ProviderScope& scope) {
    std::vector<Setlist> out;
    const auto& all = scope.get(setlistsProvider).value();
    if (!all.value()) return out;
    for (const auto& s : *all.value()) {
        if (!s.isArchived) out.push_back(s);
    }
    return out;
}

}  // namespace bramet

/*
 * Builds the setlist providers on top of one repository. Stream holders wrap its watch calls and
 * carry loading and error states; AllSetlistTags and SetlistSummaryHolder reduce those to plain
 * values. Both read the source's present value first and then follow its signal.
 */
#include "features/setlists/presentation/providers/setlists_provider.hpp"

#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/providers/app_providers.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {

AllSetlistTags::AllSetlistTags(SetlistTagsHolder& source) {
    auto take = [this](const AsyncValue<std::vector<SetlistTag>>& value) {
        if (value.value()) _state.set(*value.value());
    };
    // Connecting alone would miss a list that came before this holder was made.
    take(source.value());
    // The handler captures this, so the connection must not outlive the holder.
    _subscriptions += source.state().signalChanged().connect(take);
}

SetlistSummaryHolder::SetlistSummaryHolder(SetlistSummariesHolder& source, std::string setlistUuid)
    : _uuid(std::move(setlistUuid)) {
    take(source.value());
    _subscriptions += source.state().signalChanged().connect(sigc::mem_fun(*this, &SetlistSummaryHolder::take));
}

void SetlistSummaryHolder::take(const AsyncValue<SetlistSummaries>& all) {
    if (!all.value()) return;
    auto it = all.value()->find(_uuid);
    // Once the aggregate has come, a uuid absent from it gets a default summary, so a setlist that
    // drops out of the map does not keep its old totals.
    _state.set(it == all.value()->end() ? SetlistSummary{} : it->second);
}

const Provider<SetlistRepository> setlistRepositoryProvider{"setlistRepository", [](ProviderScope& scope) {
    return std::make_shared<SqliteSetlistRepository>(scope.get(appDatabaseProvider), &DateTime::nowLocal, nullptr,
                                                     scope.share(appFileCleanupServiceProvider));
}};

const Provider<SetlistsHolder> setlistsProvider{"setlists", [](ProviderScope& scope) {
    auto& repository = scope.get(setlistRepositoryProvider);
    // The lambda holds the repository by reference, so the repository must live as long as the
    // holder can call it.
    return std::make_shared<SetlistsHolder>(
        [&repository](StreamListener<std::vector<Setlist>> l) { return repository.watchSetlists(std::move(l)); });
}};

const Provider<SetlistFilterNotifier> setlistFilterProvider{
    "setlistFilter", [](ProviderScope&) { return std::make_shared<SetlistFilterNotifier>(); }};

const Family<std::string, SetlistItemsHolder> setlistDetailProvider{
    "setlistDetail", [](ProviderScope& scope, const std::string& uuid) {
        auto& repository = scope.get(setlistRepositoryProvider);
        // uuid is captured by copy because the parameter is a reference and the lambda may run
        // after this factory has returned.
        return std::make_shared<SetlistItemsHolder>([&repository, uuid](StreamListener<std::vector<SetlistItem>> l) {
            return repository.watchSetlistItems(uuid, std::move(l));
        });
    }};

const Provider<SetlistTagsHolder> persistentTagsProvider{"persistentTags", [](ProviderScope& scope) {
    auto& repository = scope.get(setlistRepositoryProvider);
    return std::make_shared<SetlistTagsHolder>(
        [&repository](StreamListener<std::vector<SetlistTag>> l) { return repository.watchAllTags(std::move(l)); });
}};

const Provider<AllSetlistTags> allSetlistTagsProvider{"allSetlistTags", [](ProviderScope& scope) {
    return std::make_shared<AllSetlistTags>(scope.get(persistentTagsProvider));
}};

const Provider<SetlistSummariesHolder> setlistSummariesProvider{"setlistSummaries", [](ProviderScope& scope) {
    auto& repository = scope.get(setlistRepositoryProvider);
    return std::make_shared<SetlistSummariesHolder>(
        [&repository](StreamListener<SetlistSummaries> l) { return repository.watchSetlistSummaries(std::move(l)); });
}};

// Holders for different uuids share the one summaries stream: twenty rows mean twenty lookups in
// one map, not twenty watches.
const Family<std::string, SetlistSummaryHolder> setlistTotalsProvider{
    "setlistTotals", [](ProviderScope& scope, const std::string& uuid) {
        return std::make_shared<SetlistSummaryHolder>(scope.get(setlistSummariesProvider), uuid);
    }};

}  // namespace bramet

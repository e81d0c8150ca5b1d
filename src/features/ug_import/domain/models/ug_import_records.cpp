/*
 * Gathers search results for the same song into groups, ordered by first appearance and titled as
 * their first result.
 */
#include "features/ug_import/domain/models/ug_import_records.hpp"

#include <unordered_map>

#include "core/text/text.hpp"

namespace bramet {

std::vector<UGGroupedResult> UGGroupedResult::groupResults(const std::vector<UGSearchResult>& results) {
    std::vector<UGGroupedResult> groups;
    std::unordered_map<std::string, std::size_t> indexOf;
    for (const auto& result : results) {
        const std::string key =
            text::toLower(text::trim(result.title)) + "|" + text::toLower(text::trim(result.artistName));
        // The size before the push is the new group's index; unlike a pointer, it stays valid when
        // the vector grows.
        const auto [it, isNew] = indexOf.try_emplace(key, groups.size());
        if (isNew) groups.push_back(UGGroupedResult{result.title, result.artistName, {}});
        groups[it->second].results.push_back(result);
    }
    return groups;
}

}  // namespace bramet

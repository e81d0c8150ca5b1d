#include "features/songs/data/duration_backfill.hpp"

#include "core/text/text.hpp"
#include "core/utils/freed_memory.hpp"

#include <map>
#include <unordered_set>

namespace bramet {

DurationBackfill::DurationBackfill(FetchDuration fetchDuration, CoverArtScoreAccess& repository,
                                   std::shared_ptr<PreferencesStore> preferences)
    : _fetchDuration(std::move(fetchDuration)), _repository(repository), _preferences(std::move(preferences)) {}

Task<int> DurationBackfill::run(std::function<bool()> mayContinue) {
    std::vector<std::string> tried = _preferences->getStringList(triedKey).value_or(std::vector<std::string>{});
    std::unordered_set<std::string> triedSet(tried.begin(), tried.end());

    struct Group {
        std::string artist;
        std::string title;
        std::vector<std::string> uuids;
    };
    std::vector<std::string> order;
    std::map<std::string, Group> groups;
    // The records (and the read holding them) go as soon as they are grouped:
    // the lookups below can take minutes, and a large library's records
    // would be held all that time.
    {
        Task<std::vector<Score>> reading = _repository.getScoresWithoutDuration();
        std::vector<Score> scores = co_await reading;
        for (const auto& score : scores) {
            std::string title = text::trim(score.title());
            std::string artist = text::trim(score.artist().value_or(""));
            if (title.empty() || artist.empty()) continue;
            std::string key = text::toLower(artist);
            key.push_back('\0');
            key += text::toLower(title);
            if (triedSet.count(key) != 0) continue;
            // Only the songs this run can ask about are kept (a large library
            // has thousands without a duration); their later versions still join.
            auto it = groups.find(key);
            if (it == groups.end()) {
                if (order.size() >= maxSongsPerRun) continue;
                it = groups.try_emplace(key).first;
                order.push_back(key);
            }
            // The last version of a song names it.
            it->second.artist = artist;
            it->second.title = title;
            it->second.uuids.push_back(score.uuid());
        }
    }
    releaseFreedMemorySoon();

    int filled = 0;
    for (std::size_t i = 0; i < order.size() && i < maxSongsPerRun; ++i) {
        if (!mayContinue()) break;
        const Group& group = groups[order[i]];
        std::optional<int> duration;
        bool networkFailure = false;
        Task<std::optional<int>> lookup = _fetchDuration(group.artist, group.title);
        try {
            duration = co_await lookup;
        } catch (const CoverArtException& error) {
            if (error.type() != CoverArtErrorType::networkError) throw;
            networkFailure = true;
        }
        // Offline or a busy service: this song is asked again on a later run.
        if (networkFailure) break;
        if (duration) {
            for (const auto& uuid : group.uuids) {
                Task<bool> filling = _repository.fillEmptyDuration(uuid, *duration);
                if (co_await filling) ++filled;
            }
        }
        tried.push_back(order[i]);
        _preferences->setStringList(triedKey, tried);
    }
    order.clear();
    groups.clear();
    releaseFreedMemorySoon();
    co_return filled;
}

}  // namespace bramet

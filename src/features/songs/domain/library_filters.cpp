/*
 * Holds the library filter as a value, converts it to and from JSON, and applies it to a list of
 * songs. A song is kept only if it passes the keys, the version and the tags, and a criterion that
 * is not set lets it through. Filtering is a single pass that copies the passing songs in input
 * order and looks up the wanted version among the offered ones once, before the loop.
 */
#include "features/songs/domain/library_filters.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/utils/record_ops.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

const LibraryFilters& LibraryFilters::empty() {
    static const LibraryFilters value;
    return value;
}

int LibraryFilters::activeCount() const {
    // Keys 2 and 9 with one tag and no version give 2.
    return (keys.empty() ? 0 : 1) + (version ? 1 : 0) + (tags.empty() ? 0 : 1);
}

std::size_t LibraryFilters::hash() const {
    // Sets iterate in order, so equal sets hash alike.
    HashBuilder builder;
    builder.add(version);
    for (int key : keys) builder.add(key);
    // Marks where the keys end and the tags begin in the hashed sequence.
    builder.add(std::string_view("|"));
    for (const auto& tag : tags) builder.add(tag);
    return builder.value();
}

std::string LibraryFilters::toJson() const {
    // The ordered type keeps the members as inserted: keys, version, tags. Plain nlohmann::json
    // would sort them by name and put tags before version.
    nlohmann::ordered_json out;
    out["keys"] = nlohmann::ordered_json::array();
    for (int key : keys) out["keys"].push_back(key);
    out["version"] = version ? nlohmann::ordered_json(*version) : nlohmann::ordered_json(nullptr);
    // std::set<std::string> orders by bytes; UTF-16 code-unit order differs
    // only above U+FFFF against U+E000..U+FFFF, which uuids never hold.
    out["tags"] = nlohmann::ordered_json::array();
    for (const auto& tag : tags) out["tags"].push_back(tag);
    return out.dump();
}

LibraryFilters LibraryFilters::fromJson(std::string_view text) {
    try {
        // The last argument turns a syntax error into a discarded value instead of an exception.
        const auto json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return {};
        LibraryFilters out;
        if (auto it = json.find("keys"); it != json.end() && it->is_array()) {
            for (const auto& member : *it) {
                // A number with a fraction part, even 2.0, is a float to the parser and is
                // dropped.
                if (!member.is_number_integer()) continue;
                // A number out of int's range names no key: dropped like any other stray member.
                if (member.is_number_unsigned()) {
                    // The parser stores non-negative integers as unsigned. Read as signed,
                    // 18446744073709551615 would turn into -1 and pass a range check, so the two
                    // kinds are tested apart.
                    const auto value = member.get<std::uint64_t>();
                    if (value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                        out.keys.insert(static_cast<int>(value));
                    }
                } else {
                    const auto value = member.get<std::int64_t>();
                    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
                        out.keys.insert(static_cast<int>(value));
                    }
                }
            }
        }
        if (auto it = json.find("version"); it != json.end() && it->is_string()) out.version = it->get<std::string>();
        if (auto it = json.find("tags"); it != json.end() && it->is_array()) {
            for (const auto& member : *it) {
                if (member.is_string()) out.tags.insert(member.get<std::string>());
            }
        }
        return out;
    } catch (...) {
        // Whatever was read before the exception is given up too: the caller gets the empty value,
        // not half a filter.
        return {};
    }
}

namespace {

// Version keys, when there are any, replace the song's own key: if none of them passes, the
// musical key is not tried. An empty text, or one without a pitch class, does not pass.
bool passesKeys(const Score& song, const std::set<int>& keys) {
    const auto passes = [&](const std::string& text) {
        if (text.empty()) return false;
        const auto pitch = ChordTransposer::getPitchClass(text);
        return pitch && keys.count(*pitch) > 0;
    };
    if (!song.versionKeys().empty()) return std::any_of(song.versionKeys().begin(), song.versionKeys().end(), passes);
    return song.musicalKey() && passes(*song.musicalKey());
}

// One shared tag is enough; a song without tags fails.
bool passesTags(const Score& song, const std::set<std::string>& tags) {
    return std::any_of(song.tagIds().begin(), song.tagIds().end(), [&](const auto& id) { return tags.count(id) > 0; });
}

}  // namespace

LibraryFilterResult applyLibraryFilters(const std::vector<Score>& songs, const LibraryFilters& filters,
                                        const std::vector<VersionFilter>& offered) {
    // Stays null when no version is wanted or the wanted one is not offered, and the loop then
    // skips the version test instead of rejecting every song. It points into offered, which
    // outlives the call.
    const VersionFilter* versionFilter = nullptr;
    if (filters.version) {
        auto it = std::find_if(offered.begin(), offered.end(), [&](const auto& f) { return f.key == *filters.version; });
        if (it != offered.end()) versionFilter = &*it;
    }
    LibraryFilterResult result;
    result.songs.reserve(songs.size());
    for (const Score& song : songs) {
        if (!filters.keys.empty() && !passesKeys(song, filters.keys)) continue;
        if (versionFilter) {
            const auto matching = versionFilter->matchingVersions(song);
            if (matching.empty()) continue;
            // When several versions match, the first one in the order matchingVersions returns
            // them is recorded.
            result.versionMatches[song.uuid()] = matching.front().uuid;
        }
        if (!filters.tags.empty() && !passesTags(song, filters.tags)) continue;
        result.songs.push_back(song);
    }
    return result;
}

}  // namespace bramet

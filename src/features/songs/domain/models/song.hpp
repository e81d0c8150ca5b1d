#pragma once

// The song-level record of a group of versions (each Score repeats these
// fields). Listed by the library and exchanged by backups. Plain value.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/given.hpp"
#include "features/songs/domain/models/score_media_link.hpp"

namespace bramet {

struct Song {
    std::string uuid;  // the songUuid of its versions
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> coverArtPath;
    std::vector<std::string> tagIds;
    std::vector<ScoreMediaLink> mediaLinks;
    std::optional<std::string> collectionUuid;  // none: the default collection
    std::optional<std::string> bookletNumber;
    std::optional<std::string> rightsSociety;
    std::optional<std::string> ccli;
    std::chrono::system_clock::time_point createdAt;
    std::chrono::system_clock::time_point updatedAt;

    // Backup restore places songs in collections and points them at restored
    // files: bookletNumber and collectionUuid may be cleared by giving none;
    // coverArtPath and mediaLinks are replaced only by a value, so the cover
    // path cannot be cleared here.
    struct Changes {
        Given<std::optional<std::string>> bookletNumber;
        Given<std::optional<std::string>> collectionUuid;
        Given<std::string> coverArtPath;
        Given<std::vector<ScoreMediaLink>> mediaLinks;
    };
    Song copyWith(const Changes& changes) const;

    bool operator==(const Song&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;

    // Every field with its name, in order: the list behind the hash and the
    // text and JSON forms.
    template <typename Visit>
    void forEachField(Visit&& visit) const {
        visit("uuid", uuid);
        visit("title", title);
        visit("artist", artist);
        visit("coverArtPath", coverArtPath);
        visit("tagIds", tagIds);
        visit("mediaLinks", mediaLinks);
        visit("collectionUuid", collectionUuid);
        visit("bookletNumber", bookletNumber);
        visit("rightsSociety", rightsSociety);
        visit("ccli", ccli);
        visit("createdAt", createdAt);
        visit("updatedAt", updatedAt);
    }
};

}  // namespace bramet

template <>
struct std::hash<bramet::Song> {
    std::size_t operator()(const bramet::Song& v) const { return v.hash(); }
};

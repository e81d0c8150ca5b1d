#pragma once

// The records the web import passes around: the request that opens the web
// import screen, one search hit, the hits of one song, and one fetched song
// page. Immutable values; plain data a parsing worker may return.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/score_draft.hpp"

namespace bramet {

struct UGImportRequest {
    // What to search first: a title and artist, or a pasted link.
    std::optional<std::string> query;
    // The version a further version is being added to (its versionCount is
    // the song's number of versions).
    std::optional<Score> targetScore;
    // Gets the finished draft instead of the editor opening it.
    std::function<void(const ScoreDraft&)> onDraft;
    // Offered a version imported before from the same page; true: handled.
    std::function<bool(const std::string& versionUuid)> onExistingVersion;
    // The music-service link the query was made from.
    std::optional<ScoreMediaLink> musicLink;
};

struct UGSearchResult {
    std::int64_t id = 0;  // the site's id, or a hash of the page address
    std::string title;
    std::string artistName;
    std::string type;  // "Chords", "Tabs", "Bass Tabs", "Ukulele Chords"
    std::optional<std::string> version;
    std::optional<std::string> versionDescription;
    bool isAcoustic = false;
    std::optional<double> rating;
    std::optional<int> votes;
    std::string tabUrl;

    bool operator==(const UGSearchResult&) const = default;
};

// Every version of one song in a result list, in the site's order.
struct UGGroupedResult {
    std::string title;
    std::string artistName;
    std::vector<UGSearchResult> results;

    bool operator==(const UGGroupedResult&) const = default;

    // Groups by trimmed, lower-cased title and artist, in order of first
    // appearance; a group is named as its first result.
    static std::vector<UGGroupedResult> groupResults(const std::vector<UGSearchResult>& results);
};

struct UGTabContent {
    std::string content;  // site markup, or ChordPro when isChordPro
    std::string songName;
    std::string artistName;
    std::optional<std::string> tonalityName;
    std::string type;
    std::string pageUrl;  // canonical page address: the version's source URL
    std::optional<int> capo;
    std::optional<int> bpm;
    std::optional<std::string> username;
    bool isChordPro = false;
    bool hasChords = true;

    bool operator==(const UGTabContent&) const = default;
};

}  // namespace bramet

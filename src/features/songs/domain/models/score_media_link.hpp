#pragma once

// One link of a song to a recording: a web address, or a file path for
// local audio. Plain value.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/given.hpp"
#include "core/domain/score_enums.hpp"

namespace bramet {

struct ScoreMediaLink {
    ScoreMediaKind kind = ScoreMediaKind::other;
    std::string url;
    std::optional<std::string> label;  // the user's name for the link
    int position = 0;                  // place in the song's list of links

    // `label` may be cleared; the others are replaced only by a value.
    struct Changes {
        Given<ScoreMediaKind> kind;
        Given<std::string> url;
        Given<std::optional<std::string>> label;
        Given<int> position;
    };
    ScoreMediaLink copyWith(const Changes& changes) const;

    // The name to show: the trimmed label, else the file name of local audio,
    // else the service's name, else (for other links) the address's host.
    std::string displayLabel() const;

    bool operator==(const ScoreMediaLink&) const = default;
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;
};

}  // namespace bramet

template <>
struct std::hash<bramet::ScoreMediaLink> {
    std::size_t operator()(const bramet::ScoreMediaLink& v) const { return v.hash(); }
};

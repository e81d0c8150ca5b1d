#pragma once

// LinkeSoft Songbook setlist files (".lst": a name line, then one song line
// per entry, "Title" or "Title - Artist") and the matching of their song
// lines to versions of the library. Pure; any thread.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>


namespace bramet {

struct LinkesoftSetlist {
    std::string name;
    std::vector<std::string> songLines;

    // None for a file of fewer than two non-empty lines, and for a file whose
    // name (without ".lst", trimmed) begins with "- " and ends with " -".
    static std::optional<LinkesoftSetlist> parse(std::string_view text, std::string_view path);
    // Whether the path ends with ".lst", in any case.
    static bool isSetlistFile(std::string_view path);
    bool operator==(const LinkesoftSetlist&) const = default;
};

// What a song line is matched against: a version's uuid, its song's title
// and artist (no text: the library's texts are never read for this).
struct SetlistSongCandidate {
    std::string uuid;
    std::string title;
    std::optional<std::string> artist;
    bool operator==(const SetlistSongCandidate&) const = default;
};

class SetlistSongMatcher {
public:
    // Versions whose uuid is in `preferred` win over the others; else the earlier one.
    explicit SetlistSongMatcher(const std::vector<SetlistSongCandidate>& versions,
                                const std::set<std::string>& preferred = {});

    // "A - B - C" is tried as title "A - B" with artist "C", then as "A" with
    // "B - C", then by title alone as "A - B - C", "A - B" and "A".
    std::optional<std::string> match(std::string_view line) const;

    // Lower case, common accents folded, apostrophes dropped, every run of
    // other characters than a-z and 0-9 one blank, trimmed.
    static std::string normalize(std::string_view text);

private:
    std::unordered_map<std::string, std::string> _byTitleArtist;
    std::unordered_map<std::string, std::vector<std::string>> _byTitle;
    // The normalised lengths of the keys above, so a line's splits that fit
    // no song are passed over without building their keys.
    std::set<std::pair<std::size_t, std::size_t>> _keyLengths;
    std::set<std::size_t> _titleLengths;
};

}  // namespace bramet

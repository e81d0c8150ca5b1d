#pragma once

// Takes the header facts a version keeps as fields (title, artist, key,
// tempo, time signature, duration, capo, listening links) out of an
// imported, pasted or typed ChordPro text. Repeated directives: the last
// title, artist and numeric tempo win, and the last key before the song's
// body starts (a later key line is a key change and stays). Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/score_media_link.hpp"

namespace bramet {

struct ChordProMetadataResult {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> key;
    std::optional<int> bpm;
    std::optional<int> durationSec;
    std::optional<std::string> timeSignature;  // "6/8"
    std::optional<int> capo;
    std::vector<ScoreMediaLink> mediaLinks;
    std::string body;  // the text left after the taken directives
    bool hasMetadata = false;

    bool operator==(const ChordProMetadataResult&) const = default;
    std::string toString() const;
};

// What a "subtitle"/"st" line is: the artist, as other tools write it (files
// coming in), or a song detail that stays in the text, as the editor's details
// sheet writes it (texts the editor takes fields from).
enum class SubtitleLines { artist, detail };

// Stateless; make one per use.
class ChordProMetadataParser {
public:
    ChordProMetadataResult extract(std::string_view text, SubtitleLines subtitles = SubtitleLines::artist) const;
};

}  // namespace bramet

#pragma once

// Finds passages of a song whose chords sit in another key than the one in
// effect and are not marked with a {key} directive, and writes the reader's
// answer to such a proposal into the text. Static and pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/songs/domain/models/key_change_proposal.hpp"

namespace bramet {

class KeyChangeFinder {
public:
    // Proposals in text order. The starting key is the song's key field when
    // not blank, else the text's written {key}, else the detected key; no
    // readable starting key gives no proposals.
    static std::vector<KeyChangeProposal> find(std::string_view chordPro, std::optional<std::string_view> songKey);
    // The step from `from` to `to` in semitones, -5 to +6; 0 when either
    // does not read as a key.
    static int semitones(const KeyChangeProposal& proposal);
    // The text with "{key: X}" (accepted) or "{x_key_ignored: X}" (refused)
    // inserted as a line before the proposal's line (clamped to the text).
    static std::string answer(std::string_view chordPro, const KeyChangeProposal& proposal, bool accepted);
};

}  // namespace bramet

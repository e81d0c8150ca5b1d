/*
 * Turns content and revisions into hash keys: raw bytes are hashed as they stand, while a text and
 * the joined revision name are hashed as strict UTF-8.
 */
#include "features/sync/domain/content_keys.hpp"

#include "features/songs/domain/utils/library/score_content_hash.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

std::string contentHash(std::span<const std::uint8_t> bytes) { return ScoreContentHash::ofBytes(bytes); }

std::string contentHash(std::string_view bytes) { return ScoreContentHash::ofBytes(bytes); }

std::string hashOfText(std::string_view text) {
    // In UTF-8 an encoded surrogate starts with the byte ED, so a sync text without it is hashed
    // directly, without a converted copy.
    if (synctext::isSyncText(text) && text.find('\xED') == std::string_view::npos) {
        return ScoreContentHash::ofBytes(text);
    }
    return ScoreContentHash::ofBytes(synctext::toStrictUtf8(text));
}

std::string newRev(std::string_view contentKey, const Hlc& hlc, std::string_view uuid) {
    std::string name;
    name.reserve(contentKey.size() + uuid.size() + 48);
    name += contentKey;
    name.push_back('|');
    hlc.appendTo(name);
    name.push_back('|');
    name += uuid;
    return ScoreContentHash::ofBytes(synctext::toStrictUtf8(name)).substr(0, 16);
}

}  // namespace bramet

#pragma once

// The keys under which content is stored and exchanged. A blob key is the
// lowercase hex SHA-256 of the content's bytes (a text's UTF-8 bytes); a
// revision id is 16 hex digits derived from the key, the stamp and the row,
// so every device names the same revision alike. Pure; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "features/sync/domain/hlc.hpp"

namespace bramet {

std::string contentHash(std::span<const std::uint8_t> bytes);
std::string contentHash(std::string_view bytes);
// A kept lone surrogate hashes as U+FFFD, as a UTF-8 encoder writes it.
std::string hashOfText(std::string_view text);
// The first 16 hex digits of SHA-256 over key, "|", stamp text, "|", uuid.
std::string newRev(std::string_view contentKey, const Hlc& hlc, std::string_view uuid);

}  // namespace bramet

#pragma once

// One-shot digests of short inputs through OpenSSL, for callers that digest
// many of them (a sync read digests tens of thousands of texts). Any thread.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace bramet {

enum class DigestAlgorithm { sha1, sha256 };

struct MessageDigest {
    std::array<unsigned char, 64> bytes{};  // the first `length` are the digest
    unsigned int length = 0;
};

// The digest of `parts` read one after the other; none when OpenSSL cannot
// make it (no memory, or no such algorithm in this build of the library).
std::optional<MessageDigest> digestOf(DigestAlgorithm algorithm, std::initializer_list<std::string_view> parts);

}  // namespace bramet

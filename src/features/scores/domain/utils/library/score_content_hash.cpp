#include "features/scores/domain/utils/library/score_content_hash.hpp"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "core/text/text.hpp"

namespace bramet {

namespace {

std::string sha256Hex(const void* data, std::size_t size) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // EVP_Digest fails only when the library cannot allocate or has no
    // SHA-256 at all; a silent wrong digest would be worse than the throw.
    if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

}  // namespace

std::string ScoreContentHash::normalizeBody(std::string_view text) {
    // Line endings to LF, dropping blanks and tabs before each LF and at the
    // end, in one pass; pending blanks are written only when text follows.
    std::string lines;
    lines.reserve(text.size());
    std::string pendingBlanks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            pendingBlanks.clear();
            lines.push_back('\n');
        } else if (c == ' ' || c == '\t') {
            pendingBlanks.push_back(c);
        } else {
            lines += pendingBlanks;
            pendingBlanks.clear();
            lines.push_back(c);
        }
    }
    // Runs of three or more LF become two.
    std::string out;
    out.reserve(lines.size());
    std::size_t run = 0;
    for (const char c : lines) {
        if (c == '\n') {
            if (++run > 2) continue;
        } else {
            run = 0;
        }
        out.push_back(c);
    }
    return text::trim(out);
}

std::string ScoreContentHash::ofText(std::string_view text) {
    const std::string body = normalizeBody(text);
    return sha256Hex(body.data(), body.size());
}

std::string ScoreContentHash::ofBytes(std::span<const std::uint8_t> bytes) {
    return sha256Hex(bytes.data(), bytes.size());
}

std::string ScoreContentHash::ofBytes(std::string_view bytes) {
    return sha256Hex(bytes.data(), bytes.size());
}

}  // namespace bramet

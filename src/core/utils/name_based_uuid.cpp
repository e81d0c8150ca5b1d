/*
 * Reads the namespace text into 16 bytes, hashes those bytes followed by the name with SHA-1, then
 * writes the first 16 digest bytes as hyphenated hex. Nothing random or time-based enters, so
 * equal inputs give equal ids. A malformed namespace throws before any hashing starts.
 */
#include "core/utils/name_based_uuid.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "core/utils/message_digest.hpp"

namespace bramet {
namespace {

std::array<std::uint8_t, 16> parseUuid(std::string_view text) {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t n = 0;
    // -1 means no digit is pending; otherwise this holds the first half of a byte. "6b" stores 6,
    // then yields 6 << 4 | 11 = 107.
    int high = -1;
    for (char c : text) {
        if (c == '-') continue;
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else throw std::invalid_argument("Not a uuid: " + std::string(text));
        if (high < 0) {
            high = v;
        } else {
            if (n >= bytes.size()) throw std::invalid_argument("Not a uuid: " + std::string(text));
            bytes[n++] = static_cast<std::uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    if (n != bytes.size() || high >= 0) throw std::invalid_argument("Not a uuid: " + std::string(text));
    return bytes;
}

}  // namespace

std::string nameBasedUuid(std::string_view namespaceUuid, std::string_view name) {
    const auto ns = parseUuid(namespaceUuid);
    auto digest = digestOf(DigestAlgorithm::sha1,
                           {std::string_view(reinterpret_cast<const char*>(ns.data()), ns.size()), name});
    if (!digest || digest->length < 16) throw std::runtime_error("SHA-1 failed");
    auto& bytes = digest->bytes;
    // Version and variant overwrite hash bits: in byte 6, 0xC7 becomes 0x57; in byte 8, 0xFF
    // becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace bramet

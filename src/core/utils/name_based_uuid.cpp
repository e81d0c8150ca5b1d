#include "core/utils/name_based_uuid.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace bramet {
namespace {

std::array<std::uint8_t, 16> parseUuid(std::string_view text) {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t n = 0;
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

// Fetched once: giving EVP_sha1() to each digest makes OpenSSL look the
// algorithm up again on every call, which costs more than the digest of a
// short name. The context is kept per thread for the same reason.
const EVP_MD* nameBasedUuidSha1() {
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md;
}

struct NameBasedUuidContext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~NameBasedUuidContext() { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::string nameBasedUuid(std::string_view namespaceUuid, std::string_view name) {
    const auto ns = parseUuid(namespaceUuid);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    thread_local NameBasedUuidContext context;
    const EVP_MD* md = nameBasedUuidSha1();
    EVP_MD_CTX* ctx = context.ctx;
    const bool ok = ctx != nullptr && md != nullptr && EVP_DigestInit_ex(ctx, md, nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, ns.data(), ns.size()) == 1 &&
                    EVP_DigestUpdate(ctx, name.data(), name.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest.data(), &length) == 1 && length >= 16;
    if (!ok) throw std::runtime_error("SHA-1 failed");
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

}  // namespace bramet

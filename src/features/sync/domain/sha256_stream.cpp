#include "features/sync/domain/sha256_stream.hpp"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace bramet {

// A digest that cannot start or run means the library has no SHA-256 or no
// memory; a silently wrong hash would be worse than the throw.
Sha256Stream::Sha256Stream() : _ctx(EVP_MD_CTX_new()) {
    if (_ctx == nullptr || EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(_ctx);
        throw std::runtime_error("SHA-256 digest failed");
    }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(_ctx); }

void Sha256Stream::update(std::string_view bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(_ctx, bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 digest failed");
}

std::string Sha256Stream::finishHex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(_ctx, digest.data(), &length) != 1) throw std::runtime_error("SHA-256 digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

}  // namespace bramet

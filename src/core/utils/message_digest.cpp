#include "core/utils/message_digest.hpp"

#include <openssl/evp.h>

namespace bramet {

namespace {

// Fetched once: giving EVP_sha256() or EVP_sha1() to each digest makes
// OpenSSL look the algorithm up again on every call, a lock and a search
// that cost more than the digest of a short text. The context is kept per
// thread for the same reason.
const EVP_MD* messageDigestAlgorithm(DigestAlgorithm algorithm) {
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm == DigestAlgorithm::sha1 ? sha1 : sha256;
}

struct MessageDigestContext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~MessageDigestContext() { EVP_MD_CTX_free(ctx); }
};

static_assert(EVP_MAX_MD_SIZE <= sizeof(MessageDigest::bytes));

}  // namespace

std::optional<MessageDigest> digestOf(DigestAlgorithm algorithm, std::initializer_list<std::string_view> parts) {
    thread_local MessageDigestContext context;
    const EVP_MD* md = messageDigestAlgorithm(algorithm);
    EVP_MD_CTX* ctx = context.ctx;
    if (ctx == nullptr || md == nullptr || EVP_DigestInit_ex(ctx, md, nullptr) != 1) return std::nullopt;
    for (std::string_view part : parts) {
        if (EVP_DigestUpdate(ctx, part.data(), part.size()) != 1) return std::nullopt;
    }
    MessageDigest out;
    if (EVP_DigestFinal_ex(ctx, out.bytes.data(), &out.length) != 1) return std::nullopt;
    return out;
}

}  // namespace bramet

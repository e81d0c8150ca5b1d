#pragma once

// A SHA-256 digest fed piece by piece, for texts too large to build whole
// (the canonical text of a library view runs to tens of megabytes). The
// digest equals ScoreContentHash::ofBytes of the concatenated pieces. One
// owner; any thread.

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace bramet {

class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(std::string_view bytes);
    // 64 lowercase hex digits; the stream is spent afterwards.
    std::string finishHex();

private:
    evp_md_ctx_st* _ctx;
};

}  // namespace bramet

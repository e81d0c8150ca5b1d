#include "features/songs/domain/utils/library/score_content_hash.hpp"

#include <stdexcept>
#include <string_view>

#include "core/text/text.hpp"
#include "core/utils/message_digest.hpp"

namespace bramet {

namespace {

std::string sha256Hex(const void* data, std::size_t size) {
    // It fails only when the library cannot allocate or has no SHA-256 at
    // all; a silent wrong digest would be worse than the throw.
    const auto digest = digestOf(DigestAlgorithm::sha256, {std::string_view(static_cast<const char*>(data), size)});
    if (!digest) throw std::runtime_error("SHA-256 digest failed");
    const unsigned int length = digest->length;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest->bytes[i] >> 4]);
        out.push_back(kHex[digest->bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace

namespace {

bool isHashSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without white space at both ends. The ends are cut in place while
// they are ASCII (a library's texts nearly always are); a non-ASCII byte at
// an end goes to the full Unicode trim.
std::string trimEnds(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isHashSpace(text[begin])) ++begin;
    while (end > begin && isHashSpace(text[end - 1])) --end;
    if (begin < end && (static_cast<unsigned char>(text[begin]) >= 0x80 ||
                        static_cast<unsigned char>(text[end - 1]) >= 0x80)) {
        return text::trim(text);
    }
    return text.substr(begin, end - begin);
}

}  // namespace

std::string ScoreContentHash::normalizeBody(std::string_view text) {
    // Line by line, in one pass: line endings to LF, blanks and tabs dropped
    // before each LF and at the end, runs of three or more LF cut to two.
    // Every check of a library's duplicates runs this over each song.
    std::string out;
    out.reserve(text.size());
    std::size_t breaks = 0;  // LFs at the end of `out`
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // A plain scan: find_first_of makes one memchr call per byte.
        std::size_t eol = pos;
        while (eol < text.size() && text[eol] != '\n' && text[eol] != '\r') ++eol;
        const bool last = eol >= text.size();
        std::size_t cut = eol;
        while (cut > pos && (text[cut - 1] == ' ' || text[cut - 1] == '\t')) --cut;
        if (cut > pos) {
            out.append(text.data() + pos, cut - pos);
            breaks = 0;
        }
        if (last) break;
        if (++breaks <= 2) out.push_back('\n');
        pos = eol + 1;
        if (text[eol] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return trimEnds(out);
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

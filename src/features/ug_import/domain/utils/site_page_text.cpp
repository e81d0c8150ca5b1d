#include "features/ug_import/domain/utils/site_page_text.hpp"

#include <unicode/unistr.h>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

bool isUtf8Name(const std::string& name) { return name == "utf-8" || name == "utf8"; }

}  // namespace

std::string utf8WithReplacement(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) text::appendUtf8(out, text::decodeUtf8(bytes, i));
    return out;
}

std::optional<std::string> declaredCharset(std::string_view body, const std::optional<std::string>& contentType) {
    static const text::Regex kCharset(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))", text::RegexOption::caseInsensitive);
    // A match points into its subject, so the subject outlives the match.
    if (contentType) {
        const std::u16string subject = text::toUtf16(*contentType);
        if (const auto match = kCharset.search(subject)) return text::asciiLower(match->str(1));
    }
    // Only the head is looked at: a page declares its charset early, and a
    // pattern run over a whole hostile page is work for nothing.
    const std::string_view head = body.substr(0, 4096);
    static const text::Regex kMeta(R"(<meta[^>]*charset\s*=\s*["']?([A-Za-z0-9._:-]+))", text::RegexOption::caseInsensitive);
    const std::u16string headText = text::toUtf16(utf8WithReplacement(head));
    if (const auto match = kMeta.search(headText)) {
        return text::asciiLower(match->str(1));
    }
    return std::nullopt;
}

std::string decodeSitePage(std::string_view body, const std::optional<std::string>& contentType) {
    const auto charset = declaredCharset(body, contentType);
    if (!charset || isUtf8Name(*charset)) return utf8WithReplacement(body);
    icu::UnicodeString decoded(body.data(), static_cast<int32_t>(body.size()), charset->c_str());
    if (decoded.isBogus()) return utf8WithReplacement(body);
    std::string out;
    decoded.toUTF8String(out);
    return out;
}

}  // namespace bramet

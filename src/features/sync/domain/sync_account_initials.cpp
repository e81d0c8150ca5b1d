/*
 * Picks a source text, cuts it into non-empty pieces at separators, takes the leading grapheme
 * clusters of one or two pieces and upper-cases the result last. The helpers share no state; each
 * step works on what the one before returned.
 */
#include "features/sync/domain/sync_account_initials.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "core/text/text.hpp"

namespace bramet {

namespace {

bool syncInitialsSeparator(char32_t c) { return c == U'.' || c == U'_' || c == U'-' || text::isEcmaScriptSpace(c); }

std::vector<std::string> syncInitialsPieces(const std::string& source) {
    std::vector<std::string> pieces;
    std::string current;
    std::size_t i = 0;
    while (i < source.size()) {
        // decodeUtf8 moves i past the character it reads, so the bytes from start to i can be
        // copied as they stand, without encoding them again.
        const std::size_t start = i;
        const char32_t c = text::decodeUtf8(source, i);
        if (syncInitialsSeparator(c)) {
            // The check keeps leading and repeated separators from making empty pieces:
            // "anna._rossi" gives "anna" and "rossi".
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.append(source, start, i - start);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// The first `count` grapheme clusters of `piece`.
std::string syncInitialsClusters(const std::string& piece, int count) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(piece);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string out;
    if (U_FAILURE(status) || !clusters) return piece.substr(0, 1);
    clusters->setText(text);
    // end is a UTF-16 index at the last boundary reached, so a piece with fewer clusters than
    // count comes back whole.
    int32_t end = clusters->first();
    for (int i = 0; i < count; ++i) {
        const int32_t next = clusters->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    text.tempSubString(0, end).toUTF8String(out);
    return out;
}

}  // namespace

std::string syncAccountInitials(const std::optional<std::string>& displayName, const std::string& emailAddress) {
    std::string source;
    if (displayName && !text::isBlank(*displayName)) {
        source = text::trim(*displayName);
    } else {
        const auto at = emailAddress.find('@');
        source = at == std::string::npos ? emailAddress : emailAddress.substr(0, at);
    }
    const auto pieces = syncInitialsPieces(source);
    if (pieces.empty()) return "?";
    // "mario" gives "MA", "mario.rossi" gives "MR"; a third piece is ignored.
    if (pieces.size() == 1) return text::toUpper(syncInitialsClusters(pieces[0], 2));
    return text::toUpper(syncInitialsClusters(pieces[0], 1) + syncInitialsClusters(pieces[1], 1));
}

}  // namespace bramet

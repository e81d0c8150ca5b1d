/*
 * Reduces titles and artist names to a common comparison form and calls two songs the same when
 * those forms agree. Both sides pass through normalizeSongText, which lowers the text, folds it
 * with foldLatin and then blanks out the remaining punctuation. The title must agree; the artist
 * can only overturn that agreement.
 */
#include "features/songs/domain/utils/library/song_match.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

// Expects lower-case input: an accented capital would pass through unfolded. Lengths change ("ß"
// gives two units, an apostrophe none), so positions in the result do not map back to the input.
std::u16string foldLatin(std::u16string_view lower) {
    std::u16string out;
    out.reserve(lower.size());
    for (char16_t c : lower) {
        switch (c) {
            case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å': out += u'a'; break;
            case u'è': case u'é': case u'ê': case u'ë': out += u'e'; break;
            case u'ì': case u'í': case u'î': case u'ï': out += u'i'; break;
            case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': case u'ø': out += u'o'; break;
            case u'ù': case u'ú': case u'û': case u'ü': out += u'u'; break;
            case u'ç': out += u'c'; break;
            case u'ñ': out += u'n'; break;
            case u'ý': case u'ÿ': out += u'y'; break;
            case u'ß': out += u"ss"; break;
            case u'&': out += u" and "; break;
            case u'\u2019': case u'\'': case u'`': case u'\u00B4': break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string normalizeSongText(std::string_view text) {
    static const text::Regex kOther(R"([^\p{L}\p{N}]+)");
    // Folding comes before the replacement, which would otherwise blank "&" and apostrophes:
    // "Don't" becomes "dont", not "don t", and "R&B" becomes "r and b".
    std::u16string folded = foldLatin(text::toLower(text::toUtf16(text)));
    return text::toUtf8(text::trim(std::u16string_view(kOther.replaceAll(folded, u" "))));
}

bool isSameSong(std::string_view title, std::string_view artist, std::string_view candidateTitle,
                const std::optional<std::string>& candidateArtist) {
    std::string sought = normalizeSongText(title);
    // A title of punctuation alone normalizes to nothing; without this test, two such titles would
    // count as equal.
    if (sought.empty()) return false;
    if (normalizeSongText(candidateTitle) != sought) return false;
    std::string a = normalizeSongText(artist);
    std::string b = normalizeSongText(candidateArtist.value_or(""));
    if (!a.empty() && !b.empty()) return a == b;
    return true;
}

}  // namespace bramet

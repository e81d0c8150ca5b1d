/*
 * Works out which instrument a version is for from whatever hint is at hand: a free label, a tab
 * type or an address. Each route is independent and returns none when its hint says nothing,
 * leaving the fallback to the caller. instrumentModeOf then narrows the instrument to one the
 * viewer has a mode for.
 */
#include "features/songs/domain/utils/library/version_instrument.hpp"

#include <array>
#include <utility>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

std::string toString(VersionInstrument instrument) {
    return enumText(instrument);
}

std::optional<InstrumentMode> instrumentModeOf(VersionInstrument instrument) {
    switch (instrument) {
        case VersionInstrument::guitar:
            return InstrumentMode::guitar;
        case VersionInstrument::bass:
            return InstrumentMode::bass;
        case VersionInstrument::ukulele:
            return InstrumentMode::ukulele;
        case VersionInstrument::chords:
        case VersionInstrument::voice:
            break;
    }
    return std::nullopt;
}

// Words are tried in label order and compared by their beginnings, so "chitarr" covers both
// "chitarra" and "chitarre". Since "tab" stands for guitar, "Bass tab" gives bass but "Tab bass"
// gives guitar.
std::optional<VersionInstrument> versionInstrumentFromLabel(std::optional<std::string_view> label) {
    if (!label) return std::nullopt;
    // In enumeration order: within one word the earlier member wins.
    static const std::array<std::pair<VersionInstrument, std::array<std::u16string_view, 6>>, 5> kWords{{
        {VersionInstrument::chords, {u"accord", u"chord", u"piano", u"tastier", u"keys", u"keyboard"}},
        {VersionInstrument::guitar, {u"chitarr", u"guitar", u"tab"}},
        {VersionInstrument::bass, {u"bass"}},
        {VersionInstrument::ukulele, {u"ukulele", u"uke"}},
        {VersionInstrument::voice, {u"voce", u"voice", u"vocal", u"canto", u"testo", u"lyrics"}},
    }};
    // The class holds lower-case letters only, so the label must be lowered before the split;
    // capitals would act as separators. Digits and hyphens do separate: "uke-2" yields "uke".
    static const text::Regex kSeparators("[^a-zà-ÿ]+");
    for (const auto& word : kSeparators.split(text::toLower(text::toUtf16(*label)))) {
        if (word.empty()) continue;
        for (const auto& [member, beginnings] : kWords) {
            for (auto beginning : beginnings) {
                // Shorter lists are padded with empty views up to six, and every word starts with
                // an empty one. Without this test, a word matching no chords entry would come out
                // as guitar.
                if (!beginning.empty() && std::u16string_view(word).starts_with(beginning)) return member;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> versionInstrumentStorageForUgType(std::string_view tabType) {
    if (tabType == "Bass Tabs") return std::string("bass");
    if (tabType == "Ukulele Chords") return std::string("ukulele");
    return std::nullopt;
}

std::optional<VersionInstrument> versionInstrumentFromUgUrl(std::optional<std::string_view> url) {
    if (!url) return std::nullopt;
    auto uri = Uri::parse(*url);
    if (!uri) return std::nullopt;
    if (!std::string_view(uri->host()).ends_with(SongSite::ultimateGuitar.host())) return std::nullopt;
    std::optional<std::string> last;
    for (auto& segment : uri->pathSegments()) {
        // Empty segments are passed over, so a trailing slash does not hide the tab's name.
        if (!segment.empty()) last = std::move(segment);
    }
    if (!last) return std::nullopt;
    static const text::Regex kKind(R"(-(bass|ukulele)-\d+$)");
    std::u16string subject = text::toUtf16(*last);
    auto match = kKind.search(subject);
    if (!match) return std::nullopt;
    auto kind = match->group(1);
    // The pattern admits just two kinds, so whatever is not bass is ukulele; a segment ending in
    // "-chords-123" never gets this far.
    return kind && *kind == u"bass" ? VersionInstrument::bass : VersionInstrument::ukulele;
}

}  // namespace bramet

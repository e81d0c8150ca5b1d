/*
 * Keeps song entries in a list, with their search keys in a parallel list, a map from page name to
 * list position, and a set of skipped pages; no page is both an entry and skipped. Reading the
 * text form and merging another index both go through add and skip, which uphold these rules. A
 * search compares the normalised query with the stored keys, so both sides must pass through
 * normalize. The static helpers at the end need no index: they get page names and titles out of
 * addresses, sitemaps and page titles.
 */
#include "features/ug_import/domain/utils/classic_country_index.hpp"

#include <algorithm>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

namespace {

bool isAscii(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The plain letter of the accented lower-case letters the site's titles use.
char plainLetter(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ä': return 'a';
        case U'è': case U'é': case U'ê': case U'ë': return 'e';
        case U'ì': case U'í': case U'î': case U'ï': return 'i';
        case U'ò': case U'ó': case U'ô': case U'ö': return 'o';
        case U'ù': case U'ú': case U'û': case U'ü': return 'u';
        case U'ñ': return 'n';
        case U'ç': return 'c';
        // Zero marks a character without a plain form; normalize takes it as false and goes on to
        // its next case.
        default: return 0;
    }
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'’' || c == U'‘' || c == U'`'; }

// A tab or line break inside a title would read back as the end of a field or entry, so each run
// of them becomes one blank.
std::string oneLine(std::string_view value) {
    static const text::Regex kBreaks(R"([\t\r\n]+)");
    return text::trim(kBreaks.replaceAll(value, " "));
}

// Anchored to the end of the text, and "chord" or "chords" is required: "Blue Hill Lyrics &
// Chords" matches from the blank after "Hill", "Blue Hill Lyrics" does not match.
const text::Regex& lyricsChords() {
    static const text::Regex kLyricsChords(R"(\s*lyri\w*\s*(?:and\s+|&\s*|with\s+)?chords?\s*$)",
                                           text::RegexOption::caseInsensitive);
    return kLyricsChords;
}

// Points into the searched indexes and into a list local to one search call, so it must not
// outlive them. lowerTitle is null until all matches are known.
struct Ranked {
    int rank;
    const std::string* lowerTitle;
    const ClassicCountryEntry* entry;
};

}  // namespace

std::string ClassicCountryIndex::normalize(std::string_view value) {
    std::string lowered;
    if (isAscii(value)) {
        lowered.assign(value);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        lowered = text::toLower(value);
    }
    std::string out;
    out.reserve(lowered.size());
    // A separator run is only remembered here and written as one blank before the next kept
    // character, never at the start. So "  Río -- Grande!" becomes "rio grande", with no blank
    // left at either end.
    bool gap = false;
    // The loop has no step of its own: decodeUtf8 moves i past the character it reads.
    for (std::size_t i = 0; i < lowered.size();) {
        const char32_t c = text::decodeUtf8(lowered, i);
        char kept = 0;
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            kept = static_cast<char>(c);
        } else if (const char plain = plainLetter(c)) {
            kept = plain;
        } else if (isApostrophe(c)) {
            continue;  // "Bob's" is searched as "bobs"
        } else {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += kept;
    }
    return out;
}

// Lines take effect in order, so a later entry replaces an earlier one of the same page. An entry
// line wins over a "!" line of its page wherever the two stand.
ClassicCountryIndex ClassicCountryIndex::parse(std::string_view value) {
    ClassicCountryIndex index;
    std::size_t start = 0;
    // With "<=" a text ending in a line feed gets one more turn on an empty line, which is
    // dropped. The last line sets start to size + 1, which ends the loop.
    while (start <= value.size()) {
        std::size_t end = value.find('\n', start);
        if (end == std::string_view::npos) end = value.size();
        std::string_view line = value.substr(start, end - start);
        start = end + 1;
        // A file edited on another system keeps its carriage returns.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        if (line.starts_with('!')) {
            const std::string page = text::trim(line.substr(1));
            if (!page.empty()) index.skip(page);
            continue;
        }
        const auto firstTab = line.find('\t');
        if (firstTab == std::string_view::npos) continue;
        const std::string_view page = line.substr(0, firstTab);
        std::string_view rest = line.substr(firstTab + 1);
        const auto secondTab = rest.find('\t');
        // Without a second tab the count is npos, so the whole rest is the title and the artist
        // stays empty.
        const std::string_view title = rest.substr(0, secondTab);
        std::string artist;
        if (secondTab != std::string_view::npos) {
            std::string_view third = rest.substr(secondTab + 1);
            // Further fields are ignored: "p", "T", "A" and "x" parted by tabs give the artist
            // "A".
            third = third.substr(0, third.find('\t'));
            artist = text::trim(third);
        }
        if (page.empty() || title.empty()) continue;
        index.add(ClassicCountryEntry{std::string(page), std::string(title), std::move(artist)});
    }
    return index;
}

// Sorts pointers, so the entries keep their own order. As page names are unique, the text does not
// depend on the order in which entries were added.
std::string ClassicCountryIndex::format() const {
    std::vector<const ClassicCountryEntry*> sorted;
    sorted.reserve(_entries.size());
    for (const auto& entry : _entries) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->page < b->page; });
    std::string out = "# " + std::string(SongSite::classicCountry.host()) + ": pagina, titolo, artista\n";
    for (const auto* entry : sorted) {
        out += entry->page + "\t" + oneLine(entry->title) + "\t" + oneLine(entry->artist) + "\n";
    }
    for (const auto& page : _skipped) out += "!" + page + "\n";
    return out;
}

// Nothing takes entries out of the lists, and a replaced entry keeps its position, so the
// positions in _byPage stay valid. Both lists must change together.
void ClassicCountryIndex::add(ClassicCountryEntry entry) {
    _skipped.erase(entry.page);
    std::string title = normalize(entry.title);
    const std::string artist = normalize(entry.artist);
    // Built while title still holds its text, which is moved into the keys right after. An empty
    // part adds no stray blank.
    std::string search = artist.empty() ? title : (title.empty() ? artist : title + " " + artist);
    Keys keys{std::move(title), std::move(search)};
    if (const auto it = _byPage.find(entry.page); it != _byPage.end()) {
        _entries[it->second] = std::move(entry);
        _keys[it->second] = std::move(keys);
        return;
    }
    // The size before the push is the position the new entry gets. The page name is copied here,
    // before the entry is moved away.
    _byPage.emplace(entry.page, _entries.size());
    _entries.push_back(std::move(entry));
    _keys.push_back(std::move(keys));
}

// The other index wins for entries, but its skip marks do not remove an entry held here, since
// skip ignores such pages.
void ClassicCountryIndex::addAll(const ClassicCountryIndex& other) {
    for (const auto& entry : other._entries) add(entry);
    for (const auto& page : other._skipped) skip(page);
}

void ClassicCountryIndex::skip(const std::string& page) {
    if (!_byPage.contains(page)) _skipped.insert(page);
}

std::optional<ClassicCountryEntry> ClassicCountryIndex::operator[](std::string_view page) const {
    const auto it = _byPage.find(std::string(page));
    if (it == _byPage.end()) return std::nullopt;
    return _entries[it->second];
}

std::vector<ClassicCountryEntry> ClassicCountryIndex::search(std::string_view query) const {
    static const ClassicCountryIndex kEmpty;
    return search(*this, kEmpty, query);
}

std::vector<ClassicCountryEntry> ClassicCountryIndex::search(const ClassicCountryIndex& base,
                                                             const ClassicCountryIndex& over,
                                                             std::string_view query) {
    const std::string normalized = normalize(query);
    // A query of signs alone, such as "!!", finds nothing instead of matching every entry.
    if (normalized.empty()) return {};
    const std::vector<std::string> words = text::split(normalized, " ");
    std::vector<Ranked> matches;
    std::vector<std::string> lowerTitles;  // filled below, then never resized
    auto consider = [&](const ClassicCountryEntry& entry, const Keys& keys) {
        for (const auto& word : words) {
            // A substring test, so "riv" finds "river"; the words may stand in any order, in title
            // or artist.
            if (keys.search.find(word) == std::string::npos) return;
        }
        // For "River Road" by "Sam Singer", the query "river road" ranks 0, "river" 1, "road sam"
        // 2 and "sam river" 3.
        int rank = 3;
        if (keys.title == normalized) {
            rank = 0;
        } else if (keys.title.starts_with(normalized)) {
            rank = 1;
        } else if (keys.search.find(normalized) != std::string::npos) {
            rank = 2;
        }
        matches.push_back(Ranked{rank, nullptr, &entry});
    };
    // A base entry whose page is also in over is judged by over's version alone. The second loop
    // takes just the pages base lacks, so no page is considered twice.
    for (std::size_t i = 0; i < base._entries.size(); ++i) {
        const auto laid = over._byPage.find(base._entries[i].page);
        if (laid != over._byPage.end()) {
            consider(over._entries[laid->second], over._keys[laid->second]);
        } else {
            consider(base._entries[i], base._keys[i]);
        }
    }
    for (std::size_t i = 0; i < over._entries.size(); ++i) {
        if (!base._byPage.contains(over._entries[i].page)) consider(over._entries[i], over._keys[i]);
    }
    // Lower-cased titles only for what matched: a short query may match most of the index.
    lowerTitles.reserve(matches.size());
    for (auto& match : matches) {
        // Relies on the room reserved for all matches: a push that reallocated would leave the
        // earlier lowerTitle pointers dangling.
        lowerTitles.push_back(isAscii(match.entry->title) ? text::asciiLower(match.entry->title)
                                                           : text::toLower(match.entry->title));
        match.lowerTitle = &lowerTitles.back();
    }
    const auto before = [](const Ranked& a, const Ranked& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return *a.lowerTitle < *b.lowerTitle;
    };
    const std::size_t kept = std::min(matches.size(), kMaxResults);
    // Orders just the places that are returned. Entries equal in rank and title may come in any
    // order, as this sort is not stable.
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept), matches.end(), before);
    std::vector<ClassicCountryEntry> out;
    out.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) out.push_back(*matches[i].entry);
    return out;
}

std::string ClassicCountryIndex::urlOf(std::string_view page) {
    return "https://www." + std::string(SongSite::classicCountry.host()) + "/" + std::string(page) + ".html";
}

std::optional<std::string> ClassicCountryIndex::pageOf(std::string_view url) {
    static const text::Regex kPageUrl(R"(https?://(?:www\.)?)" + text::Regex::escape(SongSite::classicCountry.host()) +
                                          R"(/([A-Za-z0-9_-]+)\.html)",
                                      text::RegexOption::caseInsensitive);
    // The address may stand inside longer text, and what follows ".html" is ignored:
    // "River_Road.html?x=1" on the site gives "River_Road", case kept.
    const std::u16string subject = text::toUtf16(url);
    const auto match = kPageUrl.search(subject);
    if (!match) return std::nullopt;
    return match->str(1);
}

std::vector<std::string> ClassicCountryIndex::sitemapPages(std::string_view xml) {
    static const text::Regex kLoc(R"(<loc>\s*([^<\s]+)\s*</loc>)");
    std::vector<std::string> out;
    std::set<std::string> seen;
    const std::u16string subject = text::toUtf16(xml);
    for (const auto& match : kLoc.all(subject)) {
        // Only names of letters, digits, "_" and "-" pass pageOf: no path can be built from a sitemap.
        auto page = pageOf(match.str(1));
        if (!page || text::asciiLower(*page).find("lyric") == std::string::npos) continue;
        // The set refuses repeats while the list keeps the order. insert copies the name, so it
        // can still be moved into the list.
        if (seen.insert(*page).second) out.push_back(std::move(*page));
    }
    return out;
}

std::optional<std::pair<std::string, std::string>> ClassicCountryIndex::parsePageTitle(std::string_view value) {
    static const text::Regex kRuns(R"(\s+)");
    const std::string collapsed = text::trim(kRuns.replaceAll(value, " "));
    std::string titlePart;
    std::string artist;
    const auto bar = collapsed.find('|');
    // A bar is enough to count as a song page. Without one the "Lyrics and Chords" ending is
    // required, so "Home" gives none.
    if (bar == std::string::npos) {
        if (!lyricsChords().test(std::string_view(collapsed))) return std::nullopt;
        titlePart = collapsed;
    } else {
        titlePart = collapsed.substr(0, bar);
        artist = text::trim(std::string_view(collapsed).substr(bar + 1));
    }
    const std::u16string title16 = text::toUtf16(titlePart);
    // The ending matches only at the end of the text, which is why the part after the bar had to
    // be cut off first.
    const std::string title = text::trim(text::toUtf8(lyricsChords().replaceFirst(title16, u"")));
    if (title.empty()) return std::nullopt;
    return std::pair{title, artist};
}

}  // namespace bramet

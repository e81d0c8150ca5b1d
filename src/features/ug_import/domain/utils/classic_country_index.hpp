#pragma once

// The local index of Classic Country song pages (page name, title, artist)
// that the site's search runs on, with its text format:
//   # classic-country-song-lyrics.com: pagina, titolo, artista
//   <page>\t<title>\t<artist>      one entry per line
//   !<page>                        a page known not to be a song page
// Lines starting with "#" are comments; empty and malformed lines are left
// out. A value; copy it to share. Pure; any thread.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bramet {

struct ClassicCountryEntry {
    std::string page;  // last path segment of the page address, without ".html"
    std::string title;
    std::string artist;  // may be empty

    bool operator==(const ClassicCountryEntry&) const = default;
};

class ClassicCountryIndex {
public:
    static constexpr std::size_t kMaxResults = 50;

    static ClassicCountryIndex parse(std::string_view text);
    // The written form: the comment line, entries by page name, skipped
    // pages by name, a final line feed.
    std::string format() const;

    // Lower case, the 22 accented letters of Western languages plain,
    // apostrophes dropped, every other run of non-letters one blank, trimmed.
    static std::string normalize(std::string_view text);

    // At most 50 entries holding every word of the query, best first: the
    // title equal to the query, then starting with it, then the query
    // whole in title and artist, then the rest; by title within a rank.
    std::vector<ClassicCountryEntry> search(std::string_view query) const;
    // The same over an index with another laid over it (`over` replaces the
    // entries of the same page and adds its own), without merging them.
    static std::vector<ClassicCountryEntry> search(const ClassicCountryIndex& base, const ClassicCountryIndex& over,
                                                   std::string_view query);

    // Replaces the entry of the same page in its place, and unskips the page.
    void add(ClassicCountryEntry entry);
    void addAll(const ClassicCountryIndex& other);
    // Ignored for a page that is an entry.
    void skip(const std::string& page);

    const std::vector<ClassicCountryEntry>& entries() const { return _entries; }
    const std::set<std::string>& skipped() const { return _skipped; }
    std::optional<ClassicCountryEntry> operator[](std::string_view page) const;
    bool contains(std::string_view page) const { return _byPage.contains(std::string(page)); }
    bool isSkipped(std::string_view page) const { return _skipped.contains(std::string(page)); }
    std::size_t size() const { return _entries.size(); }

    // "https://www.<host>/<page>.html"
    static std::string urlOf(std::string_view page);
    // The page name of a page address of the site, or none.
    static std::optional<std::string> pageOf(std::string_view url);
    // The song pages a sitemap lists (names holding "lyric"), each once, in
    // order of first appearance.
    static std::vector<std::string> sitemapPages(std::string_view xml);
    // (title, artist) of a page's title text ("River Road Lyrics and Chords |
    // Sam Singer"), or none for a page of another kind.
    static std::optional<std::pair<std::string, std::string>> parsePageTitle(std::string_view title);

private:
    struct Keys {
        std::string title;   // normalised title
        std::string search;  // normalised "title artist"
    };
    std::vector<ClassicCountryEntry> _entries;
    std::vector<Keys> _keys;  // parallel to _entries
    std::unordered_map<std::string, std::size_t> _byPage;
    std::set<std::string> _skipped;
};

}  // namespace bramet

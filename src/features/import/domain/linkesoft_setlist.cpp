/*
 * Turns the text of a setlist file into a name and song lines, and finds a library version for a
 * song line. The matcher's constructor fills two indexes, one by title and artist and one by title
 * alone, from normalised text. Each lookup then puts the line through the same normalisation, so
 * differences in case, punctuation and common accents cancel out. Sets of key lengths stand beside
 * the indexes and must be filled together with them, because a length missing there hides its
 * song.
 */
#include "features/import/domain/linkesoft_setlist.hpp"

#include <algorithm>

#include "core/text/text.hpp"

namespace bramet {

namespace {

std::vector<std::string> nonEmptyTrimmedLines(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        auto line = text::trim(current);
        if (!line.empty()) out.push_back(std::move(line));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            flush();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    // The last line may end without a line break, so what is left in the buffer is flushed here.
    flush();
    return out;
}

// Returns 0 for a character with no plain counterpart, which normalize treats as a separator. Just
// the lower-case forms are listed, so the text has to be lower-cased first. A letter missing here
// splits its word: "bjørn" becomes "bj rn".
char foldAccent(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ä': case U'ã': return 'a';
        case U'è': case U'é': case U'ê': case U'ë': return 'e';
        case U'ì': case U'í': case U'î': case U'ï': return 'i';
        case U'ò': case U'ó': case U'ô': case U'ö': case U'õ': return 'o';
        case U'ù': case U'ú': case U'û': case U'ü': return 'u';
        case U'ñ': return 'n';
        case U'ç': return 'c';
        default: return 0;
    }
}

}  // namespace

bool LinkesoftSetlist::isSetlistFile(std::string_view path) {
    // The size test comes first because size() - 4 would wrap around on a shorter path.
    return path.size() >= 4 && text::asciiLower(path.substr(path.size() - 4)) == ".lst";
}

std::optional<LinkesoftSetlist> LinkesoftSetlist::parse(std::string_view text, std::string_view path) {
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (isSetlistFile(name)) name = name.substr(0, name.size() - 4);
    const std::string trimmed = text::trim(name);
    // Tested after the extension is removed, since with ".lst" still in place the name could not
    // end in " -".
    if (trimmed.starts_with("- ") && trimmed.ends_with(" -")) return std::nullopt;
    auto lines = nonEmptyTrimmedLines(text);
    if (lines.size() < 2) return std::nullopt;
    LinkesoftSetlist setlist;
    setlist.name = lines.front();
    setlist.songLines.assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
    return setlist;
}

std::string SetlistSongMatcher::normalize(std::string_view input) {
    const std::string lower = text::toLower(input);
    std::string out;
    bool pendingBlank = false;
    // The loop has no step of its own; it relies on decodeUtf8 moving i past the character it
    // reads.
    for (std::size_t i = 0; i < lower.size();) {
        const char32_t c = text::decodeUtf8(lower, i);
        // Dropped without leaving a blank, so "Don't" and "Dont" both give "dont".
        if (c == U'\'' || c == U'\u2019' || c == U'\u2018' || c == U'`') continue;
        char kept = 0;
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            kept = static_cast<char>(c);
        } else {
            kept = foldAccent(c);
        }
        if (kept == 0) {
            pendingBlank = true;
            continue;
        }
        // The blank is written only once another kept character follows, so none stands at either
        // end and a run gives just one: " Hey, Jude! " becomes "hey jude".
        if (pendingBlank && !out.empty()) out.push_back(' ');
        pendingBlank = false;
        out.push_back(kept);
    }
    return out;
}

SetlistSongMatcher::SetlistSongMatcher(const std::vector<SetlistSongCandidate>& versions,
                                       const std::set<std::string>& preferred) {
    auto add = [&](const SetlistSongCandidate& version) {
        const std::string title = normalize(version.title);
        // A title with no character that survives normalising has nothing to match on and is left
        // out of both indexes.
        if (title.empty()) return;
        const std::string artist = normalize(version.artist.value_or(""));
        // The first version added under a key stays. The "|" cannot occur in normalised text, so
        // title and artist cannot run into each other.
        _byTitleArtist.try_emplace(title + "|" + artist, version.uuid);
        _keyLengths.emplace(title.size(), artist.size());
        _byTitle[title].push_back(version.uuid);
        _titleLengths.insert(title.size());
    };
    // Preferred versions go in first because both indexes favour the earliest entry; merging the
    // two passes would lose that priority.
    for (const auto& version : versions) {
        if (preferred.contains(version.uuid)) add(version);
    }
    for (const auto& version : versions) {
        if (!preferred.contains(version.uuid)) add(version);
    }
}

std::optional<std::string> SetlistSongMatcher::match(std::string_view line) const {
    // A " - " always normalises to one blank and nothing else reaches across
    // it, so the line is normalised once, part by part, and each split is a
    // cut in that text. A key is built only where its lengths fit a song of
    // the library: a line of thousands of parts costs no more than its length.
    const auto parts = text::split(line, " - ");
    std::string all;
    std::vector<std::size_t> ends{0};  // ends[n]: the normalised length of the first n parts
    ends.reserve(parts.size() + 1);
    for (const auto& part : parts) {
        const std::string normalized = normalize(part);
        if (!normalized.empty()) {
            if (!all.empty()) all.push_back(' ');
            all += normalized;
        }
        // A part that normalises to nothing repeats the previous length: "Song - ? - X" gives
        // "song x" with ends 0, 4, 4, 6.
        ends.push_back(all.size());
    }
    const std::string_view whole = all;
    // Skips the blank after the title. When the title takes up the whole text, end + 1 lies past
    // its end and substr would throw, hence the min.
    auto rest = [&](std::size_t end) { return end == 0 ? whole : whole.substr(std::min(end + 1, whole.size())); };

    // Splits with the same cut give the same key: each cut is tried once.
    std::optional<std::size_t> tried;
    // Goes from the longest title to the shortest. For "A - B - C" the text is "a b c" and the
    // cuts fall at 3 and 1. A line without " - " skips this loop.
    for (std::size_t n = parts.size() - 1; n >= 1; --n) {
        const std::size_t end = ends[n];
        if (end == 0 || tried == end) continue;
        tried = end;
        const std::string_view title = whole.substr(0, end);
        const std::string_view artist = rest(end);
        if (!_keyLengths.contains({title.size(), artist.size()})) continue;
        std::string key;
        key.reserve(title.size() + 1 + artist.size());
        key.append(title).append("|").append(artist);
        auto hit = _byTitleArtist.find(key);
        if (hit != _byTitleArtist.end()) return hit->second;
    }
    tried.reset();
    // Starts at the full line and ignores the artist, so a song whose artist is written
    // differently can still be found by its title.
    for (std::size_t n = parts.size(); n >= 1; --n) {
        const std::size_t end = ends[n];
        if (end == 0 || tried == end) continue;
        tried = end;
        if (!_titleLengths.contains(end)) continue;
        auto hit = _byTitle.find(std::string(whole.substr(0, end)));
        if (hit != _byTitle.end() && !hit->second.empty()) return hit->second.front();
    }
    return std::nullopt;
}

}  // namespace bramet

/*
 * Turns the library, its filters and its sort order into what the list and its letter rail show.
 * computeLibraryView() filters, sorts, names the rows and works out which row each letter jumps
 * to; LibraryViewCache keeps the last result until the inputs differ. Names are turned into byte
 * keys once, before sorting, so that the comparisons stay cheap. Row order and letterRows belong
 * together: a change to the sorting or the row names changes where the letters lead.
 */
#include "features/library/presentation/library_view.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "core/text/text.hpp"
#include "features/songs/domain/booklet_number.hpp"

namespace bramet {

// An unknown name gives `none`, which leaves the songs in the order they came in.
LibrarySortKey librarySortKeyOf(const std::string& sortBy) {
    if (sortBy == "title") return LibrarySortKey::title;
    if (sortBy == "artist") return LibrarySortKey::artist;
    if (sortBy == "number") return LibrarySortKey::number;
    if (sortBy == "date") return LibrarySortKey::date;
    return LibrarySortKey::none;
}

// '#' is 0, 'A' is 1 and 'Z' is 26. Takes only what railLetterOf() gives; a lower-case letter
// would land outside the rail.
std::size_t railIndexOf(char letter) { return letter == '#' ? 0 : static_cast<std::size_t>(letter - 'A' + 1); }

// "abba" gives 'A' and "3 songs" gives '#'. Accented initials also go under '#', as only plain A
// to Z have a letter of their own. A name that is blank after trimming has none.
std::optional<char> railLetterOf(std::string_view name) {
    // Most names start with a printable ASCII character, never white space:
    // read it without converting the name.
    if (!name.empty() && name.front() > ' ' && name.front() < 0x7F) {
        const char first = name.front();
        if (first >= 'a' && first <= 'z') return static_cast<char>(first - 'a' + 'A');
        if (first >= 'A' && first <= 'Z') return first;
        return '#';
    }
    // Reached by empty names, leading white space and non-ASCII starts, which need real trimming.
    const std::u16string trimmed(text::trim(text::toUtf16(name)));
    if (trimmed.empty()) return std::nullopt;
    const char16_t first = trimmed.front();
    if (first >= u'a' && first <= u'z') return static_cast<char>(first - u'a' + 'A');
    if (first >= u'A' && first <= u'Z') return static_cast<char>(first);
    return '#';
}

namespace {

// A name lower-cased, as the bytes of its UTF-16 code units high byte first:
// comparing these bytes (one memcmp) orders names exactly as comparing their
// code units does, which a 10,000-song sort does some 140,000 times.
std::string unitOrderKey(const std::string& name) {
    // An ASCII name can be lower-cased byte by byte without a conversion. Both branches must write
    // the same layout, since their keys are compared with each other: "Ab" becomes 00 61 00 62,
    // and "é" becomes 00 E9.
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    std::string out;
    if (ascii) {
        out.resize(name.size() * 2);
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            out[2 * i] = '\0';
            out[2 * i + 1] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return out;
    }
    const std::u16string lower = text::toLower(text::toUtf16(name));
    out.resize(lower.size() * 2);
    for (std::size_t i = 0; i < lower.size(); ++i) {
        out[2 * i] = static_cast<char>(lower[i] >> 8);
        out[2 * i + 1] = static_cast<char>(lower[i] & 0xFF);
    }
    return out;
}

// One song's sort keys, made once per computation.
struct Keyed {
    // The song's place in the unsorted list. Sorting moves these small records, and the songs
    // themselves stay put until the order is known.
    std::size_t index;
    std::string title;
    std::string artist;
    std::optional<BookletNumber::SortKey> number;
    Score::TimePoint created;
};

int compareUnits(const std::string& a, const std::string& b) {
    // std::string compares its bytes as unsigned, so E9 sorts after 61 even where char is signed.
    // The result is cut to -1, 0 or 1, so compareBy() can safely negate it.
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

int compareBy(LibrarySortKey key, bool ascending, const Keyed& a, const Keyed& b) {
    // Flips the order for a descending sort. Returns that leave it out, as for songs without an
    // artist or a number, hold in both directions.
    const int dir = ascending ? 1 : -1;
    switch (key) {
        case LibrarySortKey::title:
            return dir * compareUnits(a.title, b.title);
        case LibrarySortKey::artist: {
            // Songs without an artist go last in both directions.
            if (a.artist.empty() != b.artist.empty()) return a.artist.empty() ? 1 : -1;
            const int byArtist = compareUnits(a.artist, b.artist);
            return dir * (byArtist != 0 ? byArtist : compareUnits(a.title, b.title));
        }
        case LibrarySortKey::number: {
            // Unnumbered songs stay after the numbered ones, by title, in both directions.
            if (!a.number || !b.number) {
                if (!a.number && !b.number) return compareUnits(a.title, b.title);
                return !a.number ? 1 : -1;
            }
            const int byNumber = BookletNumber::compareKeys(*a.number, *b.number);
            // The direction covers the title as well: two songs with the same number come in
            // reverse title order when descending.
            return dir * (byNumber != 0 ? byNumber : compareUnits(a.title, b.title));
        }
        case LibrarySortKey::date:
            return dir * ((a.created > b.created) - (a.created < b.created));
        case LibrarySortKey::none:
            return 0;
    }
    return 0;
}

std::vector<Score> sortSongs(std::vector<Score> songs, LibrarySortKey key, bool ascending) {
    if (key == LibrarySortKey::none) return songs;
    std::vector<Keyed> keyed;
    keyed.reserve(songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const Score& s = songs[i];
        // The title key is made for every song because it also breaks ties between equal artists
        // and numbers. The date is the song's own where it has one, else that of the version.
        Keyed k{i, unitOrderKey(s.title()), {}, std::nullopt, s.songCreatedAt().value_or(s.createdAt())};
        if (key == LibrarySortKey::artist && s.artist()) k.artist = unitOrderKey(*s.artist());
        if (key == LibrarySortKey::number && s.bookletNumber()) {
            k.number = BookletNumber::sortKey(text::toUtf16(*s.bookletNumber()));
        }
        keyed.push_back(std::move(k));
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int c = compareBy(key, ascending, a, b);
        if (c != 0) return c < 0;
        // A fixed tie-break, so equal rows never swap between emissions.
        return songs[a.index].uuid() < songs[b.index].uuid();
    });
    std::vector<Score> out;
    out.reserve(songs.size());
    for (const Keyed& k : keyed) out.push_back(std::move(songs[k.index]));
    return out;
}

// First character of the trimmed, lower-cased name, when it is a to z.
std::optional<char16_t> latinInitial(std::string_view name) {
    // Leaves out '#' rows along with blank ones, so that rowForLetter() compares letters only.
    const auto letter = railLetterOf(name);
    if (!letter || *letter == '#') return std::nullopt;
    return static_cast<char16_t>(*letter - 'A' + u'a');
}

}  // namespace

// Finds the first row at or past the letter in the list's direction. With rows B, D, F ascending,
// C gives row 1 and G, which nothing reaches, the last row. '#' has no such fallback: without a
// '#' row it gives nothing.
std::optional<std::size_t> rowForLetter(const std::vector<std::string_view>& rowNames, char letter, bool ascending) {
    if (rowNames.empty()) return std::nullopt;
    if (letter == '#') {
        for (std::size_t i = 0; i < rowNames.size(); ++i) {
            if (railLetterOf(rowNames[i]) == '#') return i;
        }
        return std::nullopt;
    }
    const char16_t wanted = static_cast<char16_t>(letter - 'A' + u'a');
    for (std::size_t i = 0; i < rowNames.size(); ++i) {
        const auto initial = latinInitial(rowNames[i]);
        if (!initial) continue;
        if (ascending ? *initial >= wanted : *initial <= wanted) return i;
    }
    return rowNames.size() - 1;
}

// Estimates a row's offset by giving all rows an equal share of the content height. With an extent
// of 1000, a viewport of 528 and 14 rows, each takes 1400 / 14 = 100, so index 5 lands at 500. The
// clamp keeps late rows within the scrollable range.
double letterJumpOffset(double maxExtent, double viewportHeight, std::size_t rowTotal, std::size_t index) {
    if (rowTotal == 0 || maxExtent <= 0) return 0;
    const double offset = (maxExtent + viewportHeight - 128) / static_cast<double>(rowTotal) * static_cast<double>(index);
    return std::clamp(offset, 0.0, maxExtent);
}

LibraryView computeLibraryView(const LibraryViewInputs& inputs) {
    static const std::vector<Score> kNone;
    // No song list counts as an empty library.
    const std::vector<Score>& all = inputs.songs ? *inputs.songs : kNone;
    LibraryView view;
    view.collectionSize = all.size();
    // Worked out from the whole library before filtering, so a filter that is switched on does not
    // remove the other choices.
    view.offered = availableVersionFilters(all, {{"bass", inputs.names.bass}, {"ukulele", inputs.names.ukulele}},
                                           inputs.names.pdf, inputs.names.tabs, inputs.names.chords);
    auto filtered = applyLibraryFilters(all, inputs.filters, view.offered);
    view.versionMatches = std::move(filtered.versionMatches);
    const LibrarySortKey key = librarySortKeyOf(inputs.sortBy);
    view.sorted = sortSongs(std::move(filtered.songs), key, inputs.ascending);
    // Sorted by artist, the list has one row per artist instead of one per song, so the row names
    // and the letter rows count artists. They are built from the sorted songs, after the filters.
    if (key == LibrarySortKey::artist) {
        view.artists = libraryArtists(view.sorted, inputs.ascending);
        for (const auto& artist : *view.artists) view.rowNames.push_back(artist.name);
    } else {
        view.rowNames.reserve(view.sorted.size());
        for (const auto& song : view.sorted) view.rowNames.push_back(song.title());
    }
    // Each row's letter once: both the rail's active letters and the jump rows read it.
    std::vector<std::optional<char>> letters;
    letters.reserve(view.rowNames.size());
    for (const auto& name : view.rowNames) {
        letters.push_back(railLetterOf(name));
        if (letters.back()) view.activeLetters.insert(*letters.back());
    }
    // Collected from all songs, not just the filtered ones.
    for (const auto& song : all) view.usedTags.insert(song.tagIds().begin(), song.tagIds().end());

    // Every letter's row in one pass over the rows.
    if (!view.rowNames.empty()) {
        auto& rows = view.letterRows;
        for (std::size_t i = 0; i < view.rowNames.size(); ++i) {
            const auto& letter = letters[i];
            if (!letter) continue;
            if (*letter == '#') {
                // Only the first '#' row counts. Without one this entry stays empty, as the fill
                // at the end starts at 1.
                if (!rows[0]) rows[0] = i;
                continue;
            }
            // This row serves every letter not yet served that it reaches.
            const std::size_t at = railIndexOf(*letter);
            if (inputs.ascending) {
                // Walks back towards A until it meets a served letter. Rows B, D, F serve A and B
                // with row 0, C and D with row 1, E and F with row 2. The served letters form one
                // unbroken run from A, so the first one met ends the walk and each letter is set
                // once.
                for (std::size_t l = at; l >= 1 && !rows[l]; --l) rows[l] = i;
            } else {
                // The mirror case: the served letters run unbroken up to the end of the rail, so
                // F, D, B serve F and later with row 0, then D and E, then B and C.
                for (std::size_t l = at; l < kRailLetters.size() && !rows[l]; ++l) rows[l] = i;
            }
        }
        for (std::size_t l = 1; l < kRailLetters.size(); ++l) {
            // Letters that no row reaches lead to the last row, the same answer rowForLetter()
            // gives.
            if (!rows[l]) rows[l] = view.rowNames.size() - 1;
        }
    }
    return view;
}

const LibraryView& LibraryViewCache::get(const LibraryViewInputs& inputs) {
    // The inputs are stored only after the computation, so if that throws, the old view and its
    // inputs still match. The returned reference holds until a get() with other inputs or a put()
    // replaces the view.
    if (!_view || !_inputs || !(*_inputs == inputs)) {
        _view = std::make_shared<const LibraryView>(computeLibraryView(inputs));
        _inputs = inputs;
        ++_computations;
    }
    return *_view;
}

// Takes in a view made elsewhere, which must belong to the given inputs, since get() will return
// it for them unchecked. The replaced pair goes back to the caller, so a large old view is not
// freed in here. It counts as a computation too.
LibraryViewCache::Held LibraryViewCache::put(LibraryViewInputs inputs, std::shared_ptr<const LibraryView> view) {
    Held held{std::exchange(_inputs, std::move(inputs)), std::exchange(_view, std::move(view))};
    ++_computations;
    return held;
}

}  // namespace bramet

/*
 * Builds the site's search and artist addresses and reads page JSON into search results, song
 * contents and playlists. The parses decode the root, walk down to its page data and read members
 * through small helpers. The strict helpers throw on a member of the wrong kind, while an absent
 * or null one just comes back empty. Those exceptions leave the parses as SitePageFormatError with
 * a prefix saying which parse failed. The helpers hand around pointers into the decoded root, so
 * the root has to stay alive until the records are filled.
 */
#include "features/ug_import/domain/parsers/ug_page_data.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/ug_import/domain/models/ug_import_failure.hpp"

namespace bramet {

using nlohmann::json;

namespace {

// A member of the wrong kind: the whole page is unreadable.
class WrongKind : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// JSON null counts as absent, and a non-object gives nullptr too, so callers can walk down without
// testing kinds first. The result points into `object` and dies with it.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The lenient reader: a member of another kind reads as absent here, where the opt readers throw.
const json* objectAt(const json& object, std::string_view key) {
    const json* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

// Absent or null gives nullopt, any other non-string throws. A number under "song_name" therefore
// fails the whole page, not just its item.
std::optional<std::string> optText(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw WrongKind("\"" + std::string(key) + "\" non è un testo");
    return value->get<std::string>();
}

// A fraction such as 3.5 throws, and so does 3.0, which the library parses as a float.
std::optional<std::int64_t> optInt(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) throw WrongKind("\"" + std::string(key) + "\" non è un intero");
    return value->get<std::int64_t>();
}

// Takes integers as well as fractions, so a rating of 5 reads as 5.0.
std::optional<double> optNumber(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_number()) throw WrongKind("\"" + std::string(key) + "\" non è un numero");
    return value->get<double>();
}

// An empty array still gives a non-null pointer, so callers can tell an empty list from an absent
// one.
const json* optList(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (!value) return nullptr;
    if (!value->is_array()) throw WrongKind("\"" + std::string(key) + "\" non è una lista");
    return value;
}

// Strings come out without quotes and other values as their JSON text, so 3 and "3" both give "3".
std::string textForm(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

json decodeRoot(std::string_view text) {
    json root = json::parse(text);  // throws json::parse_error
    if (!root.is_object()) throw WrongKind("Il JSON radice non è un Map");
    return root;
}

// The last step uses member, not objectAt, so the result may be of any kind; callers must test it
// or go on through the helpers that do.
const json* pageData(const json& root) {
    const json* store = objectAt(root, "store");
    const json* page = store ? objectAt(*store, "page") : nullptr;
    return page ? member(*page, "data") : nullptr;
}

bool isKeptType(std::string_view type) {
    return type == "Chords" || type == "Tabs" || type == "Bass Tabs" || type == "Ukulele Chords";
}

// Items that are not objects, or whose type is absent or not kept, are skipped. A member of the
// wrong kind in an item throws instead and loses the whole list.
std::vector<UGSearchResult> parseTabsList(const std::vector<const json*>& items) {
    std::vector<UGSearchResult> results;
    for (const json* item : items) {
        if (!item->is_object()) continue;
        std::optional<std::string> type = optText(*item, "type");
        if (!type) type = optText(*item, "typeLabel");
        if (!type) type = optText(*item, "type_name");
        if (!type || !isKeptType(*type)) continue;
        UGSearchResult r;
        r.id = optInt(*item, "id").value_or(0);
        r.title = optText(*item, "song_name").value_or("Sconosciuto");
        r.artistName = optText(*item, "artist_name").value_or("Sconosciuto");
        r.type = *type;
        if (const json* version = member(*item, "version")) r.version = textForm(*version);
        r.versionDescription = optText(*item, "version_description");
        if (const json* recording = objectAt(*item, "recording")) {
            const json* acoustic = member(*recording, "is_acoustic");
            // Only a number equal to 1 counts; true or "1" leaves the flag false.
            r.isAcoustic = acoustic && acoustic->is_number() && acoustic->get<double>() == 1;
        }
        r.rating = optNumber(*item, "rating");
        if (const auto votes = optInt(*item, "votes")) r.votes = static_cast<int>(*votes);
        r.tabUrl = optText(*item, "tab_url").value_or("");
        // Read only to check their kind, as the page's shape promises.
        optText(*item, "part");
        optText(*item, "tonality_name");
        optText(*item, "difficulty");
        results.push_back(std::move(r));
    }
    return results;
}

// The pointers refer to elements of the list itself, and a null list gives no items.
std::vector<const json*> itemsOf(const json* list) {
    std::vector<const json*> items;
    if (!list) return items;
    for (const auto& item : *list) items.push_back(&item);
    return items;
}

// encodeURIComponent: unreserved characters stay, every other byte of the UTF-8 text is escaped.
std::string percentEncoded(std::string_view text) {
    static constexpr std::string_view kKept = "-_.!~*'()";
    std::string out;
    // The bytes are taken as unsigned because isalnum is undefined for negative values and the
    // shift below must give an index from 0 to 15.
    for (const unsigned char c : text) {
        // isalnum follows the C locale and may accept bytes from 0x80 up; the second test keeps
        // the parts of multi-byte characters escaped.
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else if (kKept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            // High half first: "é" is the bytes C3 A9 and becomes "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Runs a parse and puts the prefix before the message of whatever it throws. Handlers are tried in
// order, so the one for UnsupportedTabTypeException stands first to let it out unchanged for the
// caller to tell apart.
template <typename Parse>
auto wrapped(std::string_view prefix, Parse parse) -> decltype(parse()) {
    try {
        return parse();
    } catch (const UnsupportedTabTypeException&) {
        throw;
    } catch (const std::exception& e) {
        throw SitePageFormatError(std::string(prefix) + e.what());
    }
}

}  // namespace

namespace {

// The type filter chips and what each is called on the site's pages: the
// search page's "type", the artist page's "filter" and the type a result
// carries. The one place a chip meets the site's names.
struct UgTypeFilter {
    std::string_view filter;
    std::string_view code;
    std::string_view artistValue;
    std::string_view resultType;
};

// The last column holds the same names isKeptType lets through. A chip with a new result type
// needs that name added there too, or parseTabsList drops its results.
constexpr UgTypeFilter kUgTypeFilters[] = {
    {"Chords", "300", "chords", "Chords"},
    {"Tab", "200", "tabs", "Tabs"},
    {"Bass", "400", "bass", "Bass Tabs"},
    {"Ukulele", "800", "ukulele", "Ukulele Chords"},
};

// Matches the chip name exactly. The pointer refers to the constant table, so it stays valid.
const UgTypeFilter* ugTypeFilterOf(std::string_view filter) {
    for (const auto& known : kUgTypeFilters) {
        if (known.filter == filter) return &known;
    }
    return nullptr;
}

}  // namespace

std::string UgPageData::typeCode(std::string_view filter) {
    const auto* known = ugTypeFilterOf(filter);
    return known ? std::string(known->code) : std::string();
}

std::string UgPageData::artistFilterValue(std::string_view filter) {
    const auto* known = ugTypeFilterOf(filter);
    return known ? std::string(known->artistValue) : std::string();
}

std::string UgPageData::resultTypeOf(std::string_view filter) {
    const auto* known = ugTypeFilterOf(filter);
    return known ? std::string(known->resultType) : std::string();
}

std::string UgPageData::searchUrl(std::string_view query, int page, const std::optional<std::string>& type) {
    static const text::Regex kApostrophes("['‘’ʼ`´]");
    // Apostrophes go before the trim, so a space that stood behind a leading one is trimmed as
    // well. "Don't Stop " becomes "Dont Stop" and is sent as "Dont%20Stop".
    const std::string cleaned = text::trim(kApostrophes.replaceAll(query, ""));
    std::string url = std::string(kMainOrigin) + "/search.php?page=" + std::to_string(page) +
                      "&search_type=title&value=" + percentEncoded(cleaned);
    if (type) url += "&type=" + typeCode(*type);
    return url;
}

// Looks for the band in data.filters.bands and gives nullopt when that path is missing. With type
// "Tab" and page 2, the band's address gets "?filter=tabs&page=2". The parse is not run through
// wrapped, so a JSON error leaves as the library threw it.
std::optional<std::string> UgPageData::artistUrl(std::string_view searchPage, std::string_view query, int page,
                                                 const std::optional<std::string>& type) {
    const json root = json::parse(searchPage);
    if (!root.is_object()) return std::nullopt;
    const json* data = pageData(root);
    const json* filters = data ? objectAt(*data, "filters") : nullptr;
    const json* bands = filters ? member(*filters, "bands") : nullptr;
    if (!bands || !bands->is_array()) return std::nullopt;
    const std::string wanted = text::toLower(text::trim(query));
    for (const auto& band : *bands) {
        if (!band.is_object()) continue;
        const json* name = member(band, "name");
        // The whole name must match, ignoring case and outer spaces: "queen" finds "Queen" but not
        // "Queens". textForm lets a band name stored as the number 311 match the query "311".
        if (!name || text::toLower(text::trim(textForm(*name))) != wanted) continue;
        const json* url = member(band, "url");
        // The first band with a matching name decides; without an address the search ends here and
        // later bands are not tried.
        if (!url) return std::nullopt;
        std::vector<std::string> parameters;
        if (type) parameters.push_back("filter=" + artistFilterValue(*type));
        // The first page goes without a page parameter, unlike in searchUrl, which writes it for
        // every page.
        if (page >= 2) parameters.push_back("page=" + std::to_string(page));
        std::string address = std::string(kMainOrigin) + textForm(*url);
        if (!parameters.empty()) address += "?" + text::join(parameters, "&");
        return address;
    }
    return std::nullopt;
}

// Only the scheme and host are replaced, so the path and query stay, and http comes out as https.
// The pattern needs the slash after the host; an address without it passes unchanged.
std::string UgPageData::normalizeUrl(std::string_view url) {
    static const text::Regex kAnyHost(R"(https?://[a-z]+\.ultimate-guitar\.com/)");
    return kAnyHost.replaceAll(url, std::string(kTabsOrigin) + "/");
}

// Missing results, or results that are not a list, mean nothing was found and give an empty
// vector. Malformed JSON or a root that is not an object throws.
std::vector<UGSearchResult> UgPageData::parseSearchResults(std::string_view pageData_) {
    return wrapped("Errore nel parsing dei risultati: ", [&] {
        const json root = decodeRoot(pageData_);
        const json* data = pageData(root);
        const json* results = data ? member(*data, "results") : nullptr;
        if (!results || !results->is_array()) return std::vector<UGSearchResult>{};
        return parseTabsList(itemsOf(results));
    });
}

std::vector<UGSearchResult> UgPageData::parseArtistResults(std::string_view pageData_) {
    return wrapped("Errore nel parsing dei risultati dell'artista: ", [&] {
        const json root = decodeRoot(pageData_);
        const json* data = pageData(root);
        if (!data || !data->is_object()) return std::vector<UGSearchResult>{};
        std::vector<const json*> items;
        for (const char* key : {"top_tabs", "latest_tabs", "other_tabs"}) {
            // These lists are read strictly: an absent one adds nothing, but one of another kind
            // fails the page.
            for (const json* item : itemsOf(optList(*data, key))) items.push_back(item);
        }
        std::vector<UGSearchResult> unique;
        std::set<std::int64_t> seen;
        // Duplicates are dropped after parsing, so an item skipped for its type cannot claim an id
        // ahead of a kept one.
        for (auto& result : parseTabsList(items)) {
            // insert reports true only for an id not seen before: 7, 9, 7 leaves 7, 9 in their
            // first order. Items without an id all carry 0, so the first of them stays.
            if (seen.insert(result.id).second) unique.push_back(std::move(result));
        }
        return unique;
    });
}

// The song's details come from "tab", its text from "tab_view.wiki_tab" and the capo from
// "tab_view.meta". Only the text is required; absent details become empty strings or stay unset.
UGTabContent UgPageData::parseTabContent(std::string_view pageData_, std::string_view normalizedUrl) {
    return wrapped("Errore nel parsing del contenuto della tab: ", [&] {
        const json root = decodeRoot(pageData_);
        const json* data = pageData(root);
        // Stands in for a missing "tab" so that the reads below need no null checks; being static,
        // it outlives the pointer to it.
        static const json kEmpty = json::object();
        const json* tab = data ? objectAt(*data, "tab") : nullptr;
        const json* view = data ? objectAt(*data, "tab_view") : nullptr;
        const json* wiki = view ? objectAt(*view, "wiki_tab") : nullptr;
        const json* meta = view ? objectAt(*view, "meta") : nullptr;
        if (!tab) tab = &kEmpty;
        const std::string type = optText(*tab, "type").value_or("");
        // Tested before the content, so that a "Pro" page without text is reported as unsupported
        // and not as empty.
        if (type == "Pro") throw UnsupportedTabTypeException("Pro");
        std::string content = wiki ? optText(*wiki, "content").value_or("") : std::string();
        // The trim serves only this test; the content is stored with its outer spaces and line
        // breaks.
        if (text::trim(content).empty()) {
            throw SitePageFormatError("Contenuto della tab vuoto: UG potrebbe aver cambiato struttura.");
        }
        UGTabContent out;
        out.content = std::move(content);
        out.songName = optText(*tab, "song_name").value_or("");
        out.artistName = optText(*tab, "artist_name").value_or("");
        out.tonalityName = optText(*tab, "tonality_name");
        out.type = type;
        out.pageUrl = std::string(normalizedUrl);
        if (meta) {
            // A number no int holds is no capo.
            if (const auto capo = optInt(*meta, "capo");
                capo && *capo >= std::numeric_limits<int>::min() && *capo <= std::numeric_limits<int>::max()) {
                out.capo = static_cast<int>(*capo);
            }
        }
        out.username = optText(*tab, "username");
        optText(*tab, "difficulty");
        out.isChordPro = false;
        out.hasChords = true;
        return out;
    });
}

// An absent access type counts as public, while any value other than "public" rules the entry out.
bool UGPlaylistEntry::isImportable() const {
    static constexpr std::string_view kTypes[] = {"Chords", "Tabs", "Bass Tabs", "Ukulele Chords"};
    const bool knownType = std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
    return knownType && (!tabAccessType || *tabAccessType == "public") && !tabUrl.empty();
}

UGPlaylist UgPageData::parseSharedPlaylist(std::string_view pageData_) {
    try {
        const json root = decodeRoot(pageData_);
        const json* data = pageData(root);
        const json* playlist = data ? objectAt(*data, "songbook") : nullptr;
        if (!playlist) throw SitePageFormatError("Nessuna playlist nella pagina");
        // The playlist's own "tabs" are used only when "songbookTabs" is absent or null; an empty
        // "songbookTabs" still wins and gives no entries.
        const json* list = optList(*data, "songbookTabs");
        if (!list) list = optList(*playlist, "tabs");
        UGPlaylist out;
        for (const json* item : itemsOf(list)) {
            if (!item->is_object()) continue;
            const json* tab = objectAt(*item, "tab");
            // An item either holds its song under "tab" or is the song itself. Both branches are
            // lvalues of one type, so the reference binds without copying.
            const json& entry = tab ? *tab : *item;
            UGPlaylistEntry e;
            e.songName = optText(entry, "song_name").value_or("");
            e.artistName = optText(entry, "artist_name").value_or("");
            e.type = optText(entry, "type").value_or("");
            e.tabUrl = optText(entry, "tab_url").value_or("");
            e.tabAccessType = optText(entry, "tab_access_type");
            optInt(entry, "id");
            optText(entry, "version_description");
            // Entries that cannot be imported and repeated songs are kept too; isImportable tells
            // the former apart.
            out.entries.push_back(std::move(e));
        }
        optText(*playlist, "description");
        out.name = text::trim(optText(*playlist, "name").value_or(""));
        return out;
    } catch (const SitePageFormatError&) {
        // Rethrown as it is, so the missing playlist message reaches the caller without the prefix
        // added below.
        throw;
    } catch (const std::exception& e) {
        throw SitePageFormatError(std::string("Errore nel parsing della playlist: ") + e.what());
    }
}

}  // namespace bramet

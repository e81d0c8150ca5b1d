// A stand-in for the song sites, on 127.0.0.1: one port per site, serving the
// small hand-written pages the tests use (tests/fixtures/song_sites) and a
// few failure routes. Prints the BRAMET_SONG_SITES_URL value that points the
// app at it, then serves until interrupted.
//
//   build/tools/song_site_fake [--port-base 4810]
//   BRAMET_SONG_SITES_URL=... make run
//
// Accordi e Spartiti: "/?s=vita" lists songs ("/?s=" anything else finds
// nothing; "errore503", "errore429" and "lento" fail, the last by never
// answering). Song pages live at "/accordi/italiani/<artist>/<song>/"; the
// songs "errore-404", "errore-403", "errore-503", "lento" (never answers),
// "latin1" (an ISO-8859-1 page) and "enorme" (a 9 MB body) fail on purpose.
//
// Ultimate Guitar: "/search.php?value=yellow" lists the versions of Yellow
// (with "&type=200", the Tab chip, only its tab); "errore503" and
// "errore403" fail, anything else finds nothing. The versions live at
// "/tab/coldplay/yellow-…" (chords with capo 2, a tab with staves, and a
// page sold as Pro). Pages for trying the loader by hand, at
// "/tab/prove/<name>" (paste https://tabs.ultimate-guitar.com/tab/prove/<name>):
// "subito" (data at once), "timer" (data set 1.5 s later), "fetch" (data only
// through a background request), "bot" (a "Just a moment..." page), "404"
// (a 404 page that publishes data a second later), "403", "503", "mai"
// (never publishes), "pro" (a Pro song), "vuota" (a blank song). Shared
// playlists: "/playlist/v2/annidata" (entries inside "tab") and
// "/playlist/v2/piatta" (entries as they are). Shared playlist links, in the
// app form "/playlist/shared/<token>" and the site form
// "/user/playlist/shared?h=<token>": "domenica" (three songs, a Pro entry and
// a video), "guasta" (its second song fails with 503), anything else 404.
//
// Chordie and Classic Country: see their handlers below.
//
// Worship Together: the search page "/search-results/" writes its hits with a
// script a moment after loading, reading the query from the fragment:
// "river" finds three songs, "nulla" none, "silenzio" never writes and
// "altrove" sends the page to example.org (the app stops it there). Songs:
// "/songs/river-song/" (chords, key and BPM), "/songs/quiet-water/" (lyrics
// only), "/songs/still-waters/" (chords, no key or BPM), "/songs/empty/"
// (neither chords nor text); anything else 404.
//
// Music services (one port for all of them, each host listed in the printed
// value): YouTube, SoundCloud, Deezer and Spotify oEmbed, Spotify track
// pages, the Apple lookup, and short links (Deezer "/s/…", any other single
// segment) that redirect to a track. Every song they name is "La vita
// nuova" by Lucio Mare, which the Accordi e Spartiti stand-in finds.

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path pagesDir() {
    if (const char* dir = std::getenv("BRAMET_SONG_SITE_PAGES")) return dir;
    return std::filesystem::path(BRAMET_SONG_SITE_PAGES);
}

std::optional<std::string> readPage(const std::string& site, const std::string& name) {
    std::ifstream in(pagesDir() / site / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<SoupServerMessage*>& hung() {
    static std::vector<SoupServerMessage*> messages;
    return messages;
}

void reply(SoupServerMessage* message, int status, const std::string& body,
           const char* type = "text/html; charset=utf-8") {
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

void hang(SoupServerMessage* message) {
    g_object_ref(message);
    soup_server_message_pause(message);
    hung().push_back(message);
}

void accordiSpartiti(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer) {
    const std::string route = path;
    std::cerr << "accordi_e_spartiti " << soup_server_message_get_method(message) << " " << route << "\n";
    if (route == "/") {
        const char* s = query ? static_cast<const char*>(g_hash_table_lookup(query, "s")) : nullptr;
        std::string asked = s ? s : "";
        for (auto& c : asked) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (asked == "errore503") return reply(message, 503, "<h1>Servizio non disponibile</h1>");
        if (asked == "errore429") return reply(message, 429, "<h1>Troppe richieste</h1>");
        if (asked == "lento") return hang(message);
        const auto page = asked.find("vita") != std::string::npos ? readPage("accordi_e_spartiti", "search_vita.html")
                                                                  : readPage("accordi_e_spartiti", "search_empty.html");
        return reply(message, 200, page.value_or(""));
    }
    // "/accordi/<kind>/<artist>/<song>/"
    std::vector<std::string> parts;
    std::string part;
    for (char c : route) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.size() != 4 || parts[0] != "accordi") return reply(message, 404, "<h1>Pagina non trovata</h1>");
    const std::string& song = parts[3];
    if (song == "errore-404") return reply(message, 404, "<h1>Pagina non trovata</h1>");
    if (song == "errore-403") return reply(message, 403, "<h1>Accesso negato</h1>");
    if (song == "errore-503") return reply(message, 503, "<h1>Servizio non disponibile</h1>");
    if (song == "lento") return hang(message);
    if (song == "enorme") return reply(message, 200, std::string(9 * 1024 * 1024, 'x'));
    if (song == "latin1") {
        return reply(message, 200, readPage("accordi_e_spartiti", "song_latin1.html").value_or(""),
                     "text/html; charset=iso-8859-1");
    }
    std::string file = "song_" + song + ".html";
    for (auto& c : file) {
        if (c == '-') c = '_';
    }
    if (const auto page = readPage("accordi_e_spartiti", file)) return reply(message, 200, *page);
    return reply(message, 404, "<h1>Pagina non trovata</h1>");
}

std::string attributeEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

// A page that publishes `data` ("store" → "page" → "data") in its ".js-store".
std::string storePage(const std::string& title, const std::string& data, const std::string& extra = "") {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><div class=\"js-store\" data-content=\"" +
           attributeEscaped(R"({"store":{"page":{"data":)" + data + "}}}") + "\"></div>" + extra + "</body></html>";
}

const char* kTrySong =
    R"({"tab":{"type":"Chords","song_name":"Prova","artist_name":"Banda di prova","username":"fake"},)"
    R"("tab_view":{"wiki_tab":{"content":"[Verse]\n[ch]C[/ch]      [ch]G[/ch]\nUna riga di prova\n"},"meta":{"capo":1}}})";

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string playlist(bool nested) {
    const std::string a = R"({"song_name":"Yellow","artist_name":"Coldplay","type":"Chords",)"
                          R"("tab_url":"https://tabs.ultimate-guitar.com/tab/coldplay/yellow-chords-101","tab_access_type":"public"})";
    const std::string b = R"({"song_name":"Yellow","artist_name":"Coldplay","type":"Pro",)"
                          R"("tab_url":"https://tabs.ultimate-guitar.com/tab/coldplay/yellow-bass-104","tab_access_type":"pro"})";
    if (nested) {
        return R"({"songbook":{"name":"Domenica"},"songbookTabs":[{"tab":)" + a + R"(},{"tab":)" + b + "}]}";
    }
    return R"({"songbook":{"name":"Domenica","tabs":[)" + a + "," + b + "]}}";
}

std::string sharedEntry(const std::string& song, const std::string& artist, const std::string& type,
                        const std::string& path, const std::string& access = "public") {
    return R"({"tab":{"song_name":")" + song + R"(","artist_name":")" + artist + R"(","type":")" + type +
           R"(","tab_url":"https://tabs.ultimate-guitar.com)" + path + R"(","tab_access_type":")" + access + R"("}})";
}

// The shared playlists of both link forms, by token: "domenica" (songs, a Pro
// entry and a video that cannot be imported), "guasta" (its second song
// fails with 503), "sparita" (gone: 404).
std::optional<std::string> sharedPlaylist(const std::string& token) {
    if (token == "domenica") {
        return R"({"songbook":{"name":"Concerto di domenica"},"songbookTabs":[)" +
               sharedEntry("Yellow", "Coldplay", "Chords", "/tab/coldplay/yellow-chords-101") + "," +
               sharedEntry("Prova", "Banda di prova", "Chords", "/tab/prove/subito") + "," +
               sharedEntry("Yellow", "Coldplay", "Pro", "/tab/coldplay/yellow-bass-104", "pro") + "," +
               sharedEntry("Yellow", "Coldplay", "Tabs", "/tab/coldplay/yellow-tabs-102") + "," +
               sharedEntry("Yellow (live)", "Coldplay", "Video", "/tab/coldplay/yellow-video-105") + "]}";
    }
    if (token == "guasta") {
        return R"({"songbook":{"name":"Prove guaste"},"songbookTabs":[)" +
               sharedEntry("Prova", "Banda di prova", "Chords", "/tab/prove/subito") + "," +
               sharedEntry("Rotta", "Banda di prova", "Chords", "/tab/prove/503") + "," +
               sharedEntry("Yellow", "Coldplay", "Chords", "/tab/coldplay/yellow-chords-101") + "]}";
    }
    return std::nullopt;
}

void ultimateGuitar(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer) {
    const std::string route = path;
    std::cerr << "ultimate_guitar " << soup_server_message_get_method(message) << " " << route << "\n";
    auto param = [query](const char* key) {
        const char* value = query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
        return std::string(value ? value : "");
    };
    if (route == "/search.php") {
        const std::string value = lower(param("value"));
        if (value == "errore503") return reply(message, 503, "<h1>503 Service Unavailable</h1>");
        if (value == "errore403") return reply(message, 403, "<h1>Forbidden</h1>");
        if (value.find("yellow") == std::string::npos) {
            return reply(message, 200, readPage("ultimate_guitar", "search_empty.html").value_or(""));
        }
        const char* file = param("type") == "200" ? "search_yellow_tabs.html" : "search_yellow.html";
        return reply(message, 200, readPage("ultimate_guitar", file).value_or(""));
    }
    if (route == "/tab/coldplay/yellow-chords-101") return reply(message, 200, readPage("ultimate_guitar", "tab_yellow_chords.html").value_or(""));
    if (route == "/tab/coldplay/yellow-tabs-102") return reply(message, 200, readPage("ultimate_guitar", "tab_yellow_tabs.html").value_or(""));
    if (route == "/tab/coldplay/yellow-bass-104") return reply(message, 200, readPage("ultimate_guitar", "tab_yellow_bass.html").value_or(""));
    if (route == "/api/prova") return reply(message, 200, R"({"store":{"page":{"data":)" + std::string(kTrySong) + "}}}", "application/json");
    const std::string sharedPrefix = "/playlist/shared/";
    const bool appForm = route.rfind(sharedPrefix, 0) == 0;
    if (appForm || route == "/user/playlist/shared") {
        const std::string token = appForm ? route.substr(sharedPrefix.size()) : param("h");
        if (const auto data = sharedPlaylist(token)) return reply(message, 200, storePage("Playlist", *data));
        return reply(message, 404, "<h1>Page not found</h1>");
    }
    if (route == "/playlist/v2/annidata") return reply(message, 200, storePage("Playlist", playlist(true)));
    if (route == "/playlist/v2/piatta") return reply(message, 200, storePage("Playlist", playlist(false)));
    const std::string prefix = "/tab/prove/";
    if (route.rfind(prefix, 0) != 0) return reply(message, 404, "<h1>Page not found</h1>");
    const std::string name = route.substr(prefix.size());
    const std::string title = "Prova Chords by Banda di prova";
    if (name == "subito") return reply(message, 200, storePage(title, kTrySong));
    if (name == "timer" || name == "404") {
        const std::string data = attributeEscaped(R"({"store":{"page":{"data":)" + std::string(kTrySong) + "}}}");
        std::string script = "<div class=\"js-store\"></div><textarea id=\"later\" hidden>" + data +
                             "</textarea><script>setTimeout(function(){document.querySelector('.js-store')"
                             ".setAttribute('data-content', document.getElementById('later').value);}, " +
                             std::string(name == "timer" ? "1500" : "1000") + ");</script>";
        return reply(message, name == "404" ? 404 : 200,
                     "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + script + "</body></html>");
    }
    if (name == "fetch") {
        return reply(message, 200, "<!DOCTYPE html><html><head><title>" + title +
                                       "</title></head><body><script>fetch('/api/prova').then(function(r){return r.json();});"
                                       "</script></body></html>");
    }
    if (name == "bot") {
        return reply(message, 200, "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>"
                                   "Checking your browser before accessing the site.</body></html>");
    }
    if (name == "403") return reply(message, 403, "<h1>Forbidden</h1>");
    if (name == "503") return reply(message, 503, "<h1>503 Service Unavailable</h1>");
    if (name == "mai") return reply(message, 200, "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>...</body></html>");
    if (name == "pro") {
        return reply(message, 200, storePage(title, R"({"tab":{"type":"Pro","song_name":"Prova"},"tab_view":{"wiki_tab":{"content":""}}})"));
    }
    if (name == "vuota") {
        return reply(message, 200, storePage(title, R"({"tab":{"type":"Chords","song_name":"Prova"},"tab_view":{"wiki_tab":{"content":"  "}}})"));
    }
    return reply(message, 404, "<h1>Page not found</h1>");
}

// Chordie: "/result.php?q=river" lists songs on its first page (anything
// else finds nothing, "errore503" fails). Songs: "/source-songs/1001/", the removed
// "/source-songs/1002/" (451 and the site's notice) and
// "/chord.pere/www.example.org/riverbank-blues.html".
void chordie(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer) {
    const std::string route = path;
    std::cerr << "chordie " << soup_server_message_get_method(message) << " " << route << "\n";
    if (route == "/result.php") {
        const char* q = query ? static_cast<const char*>(g_hash_table_lookup(query, "q")) : nullptr;
        const std::string asked = lower(q ? q : "");
        if (asked == "errore503") return reply(message, 503, "<h1>Service Unavailable</h1>");
        const char* from = query ? static_cast<const char*>(g_hash_table_lookup(query, "from")) : nullptr;
        const bool firstPage = from == nullptr || std::string(from) == "0";
        const char* file =
            firstPage && asked.find("river") != std::string::npos ? "search_river.html" : "search_empty.html";
        return reply(message, 200, readPage("chordie", file).value_or(""));
    }
    if (route == "/source-songs/1001/") return reply(message, 200, readPage("chordie", "song_shady_river.html").value_or(""));
    if (route == "/source-songs/1002/") return reply(message, 451, readPage("chordie", "song_removed.html").value_or(""));
    if (route == "/chord.pere/www.example.org/riverbank-blues.html") {
        return reply(message, 200, readPage("chordie", "song_riverbank_blues.html").value_or(""));
    }
    return reply(message, 404, "<h1>Page not found</h1>");
}

// Classic Country: the sitemap "/V5nxhVw7.xml" lists the shipped index's
// songs and 41 new pages: "fake_song_00_lyrics_chords" to "..._38_...", a
// "gone_lyrics" that answers 404 and a "withdrawn_lyrics" that answers 410.
// Song pages come from the fixtures when there is one, else are made up
// from the page name.
void classicCountry(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    const std::string route = path;
    std::cerr << "classic_country " << soup_server_message_get_method(message) << " " << route << "\n";
    const std::string origin = "https://www.classic-country-song-lyrics.com/";
    if (route == "/V5nxhVw7.xml") {
        std::vector<std::string> pages = {"red_river_valley_lyrics_chords", "wildwood_flower_lyrics_chords",
                                          "gone_lyrics", "withdrawn_lyrics"};
        for (int i = 0; i < 39; ++i) {
            pages.push_back("fake_song_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "_lyrics_chords");
        }
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset>\n";
        for (const auto& page : pages) xml += "<url><loc>" + origin + page + ".html</loc></url>\n";
        return reply(message, 200, xml + "</urlset>\n", "application/xml");
    }
    std::string name = route.size() > 6 && route.ends_with(".html") ? route.substr(1, route.size() - 6) : "";
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!plain || lower(name).find("lyric") == std::string::npos) return reply(message, 404, "<h1>Not Found</h1>");
    if (name == "gone_lyrics") return reply(message, 404, "<h1>Not Found</h1>");
    if (name == "withdrawn_lyrics") return reply(message, 410, "<h1>Gone</h1>");
    if (const auto page = readPage("classic_country", name + ".html")) return reply(message, 200, *page);
    // "shall_we_gather_lyrics_chords" → "Shall We Gather"
    std::string title;
    bool start = true;
    for (char c : name.substr(0, lower(name).find("_lyric"))) {
        if (c == '_' || c == '-') {
            title += ' ';
            start = true;
        } else {
            title += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            start = false;
        }
    }
    return reply(message, 200,
                 "<html><head><title>" + title + " Lyrics and Chords | Stand-in Band | Classic Country</title></head>"
                 "<body><pre>" + title + "\nWritten by Nobody Known\n\nG                C\nA song the stand-in "
                 "site made up\nD7               G\nso there is something to read\n</pre></body></html>");
}

void worshipTogether(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    const std::string route = path;
    std::cerr << "worship_together " << soup_server_message_get_method(message) << " " << route << "\n";
    if (route == "/search-results/" || route == "/search-results") {
        return reply(message, 200, readPage("worship_together", "search_results.html").value_or(""));
    }
    const std::pair<const char*, const char*> songs[] = {{"/songs/river-song/", "song_river_song.html"},
                                                         {"/songs/quiet-water/", "song_lyrics_only.html"},
                                                         {"/songs/still-waters/", "song_still_waters.html"},
                                                         {"/songs/empty/", "song_empty.html"}};
    for (const auto& [songPath, file] : songs) {
        if (route == songPath) return reply(message, 200, readPage("worship_together", file).value_or(""));
    }
    return reply(message, 404, "<h1>Page not found</h1>");
}

void musicServices(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer) {
    const std::string route = path;
    std::cerr << "music " << soup_server_message_get_method(message) << " " << route << "\n";
    auto param = [query](const char* key) {
        const char* value = query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
        return std::string(value ? value : "");
    };
    if (route == "/oembed") {
        const std::string url = param("url");
        if (url.find("youtube.com") != std::string::npos) {
            return reply(message, 200, R"j({"title":"Lucio Mare - La vita nuova (Official Video)","author_name":"Lucio Mare - Topic"})j",
                         "application/json");
        }
        if (url.find("soundcloud.com") != std::string::npos) {
            return reply(message, 200, R"j({"title":"La vita nuova by Lucio Mare","author_name":"Lucio Mare"})j", "application/json");
        }
        if (url.find("deezer.com") != std::string::npos) {
            return reply(message, 200, R"j({"title":"La vita nuova (feat. Coro)","author_name":"Lucio Mare"})j", "application/json");
        }
        return reply(message, 200, R"j({"title":"La vita nuova - Remastered 2015"})j", "application/json");
    }
    if (route == "/lookup") {
        return reply(message, 200, R"j({"results":[{"trackName":"La vita nuova","artistName":"Lucio Mare"}]})j",
                     "application/json");
    }
    if (route.rfind("/track/", 0) == 0) {
        return reply(message, 200,
                     R"(<html><head><meta property="og:title" content="La vita nuova">)"
                     R"(<meta property="og:description" content="Lucio Mare &#183; Song &#183; 2015"></head></html>)");
    }
    const std::string target = route.rfind("/s/", 0) == 0 ? "https://www.deezer.com/track/3135556"
                                                          : "https://soundcloud.com/lucio-mare/la-vita-nuova";
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location", target.c_str());
    return reply(message, 302, "");
}

struct Site {
    const char* id;
    SoupServerCallback handler;
    // Further ids served on the same port (the music services' hosts).
    std::vector<const char*> alsoAs = {};
};

}  // namespace

int main(int argc, char** argv) {
    int portBase = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port-base") == 0 && i + 1 < argc) {
            portBase = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << "usage: song_site_fake [--port-base N]\n"
                         "Serves stand-in song site pages on 127.0.0.1 (one port per site, from N up,\n"
                         "or free ports) and prints the BRAMET_SONG_SITES_URL value for the app.\n"
                         "Ultimate Guitar: search \"yellow\" (or \"errore503\", \"errore403\"); paste\n"
                         "https://tabs.ultimate-guitar.com/tab/prove/NAME with NAME one of subito, timer,\n"
                         "fetch, bot, 404, 403, 503, mai, pro, vuota; playlists at\n"
                         "https://www.ultimate-guitar.com/playlist/v2/annidata and .../piatta;\n"
                         "shared playlists https://www.ultimate-guitar.com/playlist/shared/TOKEN or\n"
                         ".../user/playlist/shared?h=TOKEN with TOKEN domenica or guasta (else 404).\n"
                         "Accordi e Spartiti: search \"vita\" (or errore503, errore429, lento).\n"
                         "Chordie: search \"river\" (or errore503); the hit \"Taken Down River\" was removed.\n"
                         "Classic Country: search \"river\" on the shipped index; the weekly refresh reads\n"
                         "a sitemap of 41 new pages (one answers 404, one 410).\n"
                         "WorshipTogether: search \"river song\" (or nulla, silenzio, altrove); its songs\n"
                         "River Song (key and BPM), Quiet Water (lyrics only), Still Waters.\n"
                         "Music links (drop one on the window, or bramet --share LINK): any YouTube video,\n"
                         "Spotify, Apple Music, SoundCloud or Deezer track names La vita nuova by Lucio Mare.\n";
            return 0;
        }
    }
    const Site sites[] = {{"ultimate_guitar", ultimateGuitar}, {"accordi_e_spartiti", accordiSpartiti},
                          {"classic_country", classicCountry}, {"chordie", chordie},
                          {"worship_together", worshipTogether},
                          {"www.youtube.com", musicServices,
                           {"open.spotify.com", "itunes.apple.com", "soundcloud.com", "on.soundcloud.com",
                            "api.deezer.com", "link.deezer.com", "deezer.page.link"}}};
    std::vector<SoupServer*> servers;
    std::string value;
    int next = portBase;
    for (const auto& site : sites) {
        SoupServer* server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server, nullptr, site.handler, nullptr, nullptr);
        GError* error = nullptr;
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(portBase ? next++ : 0));
        g_object_unref(loopback);
        if (!soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error)) {
            std::cerr << "cannot listen for " << site.id << ": " << error->message << "\n";
            return 1;
        }
        g_object_unref(address);
        GSList* uris = soup_server_get_uris(server);
        const int port = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        if (!value.empty()) value += ",";
        value += std::string(site.id) + "=http://127.0.0.1:" + std::to_string(port);
        for (const char* id : site.alsoAs) value += "," + std::string(id) + "=http://127.0.0.1:" + std::to_string(port);
        servers.push_back(server);
    }
    std::cout << "BRAMET_SONG_SITES_URL=" << value << std::endl;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}

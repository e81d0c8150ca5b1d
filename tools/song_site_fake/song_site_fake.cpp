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

#include <libsoup/soup.h>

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

struct Site {
    const char* id;
    SoupServerCallback handler;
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
                         "or free ports) and prints the BRAMET_SONG_SITES_URL value for the app.\n";
            return 0;
        }
    }
    const Site sites[] = {{"accordi_e_spartiti", accordiSpartiti}};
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
        servers.push_back(server);
    }
    std::cout << "BRAMET_SONG_SITES_URL=" << value << std::endl;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}

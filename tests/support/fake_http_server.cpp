#include "support/fake_http_server.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <stdexcept>

namespace bramet::test {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(g_ascii_tolower(c));
    return out;
}

}  // namespace

FakeReply FakeReply::json(std::string body) {
    FakeReply reply;
    reply.body = std::move(body);
    return reply;
}

FakeReply FakeReply::jpeg() {
    FakeReply reply;
    reply.body = FakeHttpServer::tinyJpeg();
    reply.contentType = "image/jpeg";
    return reply;
}

FakeReply FakeReply::withStatus(int code, FakeHeaders headers) {
    FakeReply reply;
    reply.status = code;
    reply.contentType = "text/plain";
    reply.headers = std::move(headers);
    return reply;
}

FakeReply FakeReply::never() {
    FakeReply reply;
    reply.hang = true;
    return reply;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) return value;
    }
    return std::nullopt;
}

std::string RecordedRequest::queryValue(const std::string& key) const {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

FakeHttpServer::FakeHttpServer() : _server(soup_server_new(nullptr, nullptr)) {
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    bool listening = soup_server_listen(_server, address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    if (!listening) {
        std::string message = error != nullptr ? error->message : "listen failed";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("fake server: " + message);
    }
    GSList* uris = soup_server_get_uris(_server);
    _port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    soup_server_add_handler(
        _server, nullptr,
        [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query, gpointer self) {
            onRequest(server, message, path, query, self);
        },
        this, nullptr);
}

FakeHttpServer::~FakeHttpServer() {
    for (auto* message : _hung) {
        soup_server_message_set_status(message, 503, nullptr);
        soup_server_message_unpause(message);
        g_object_unref(message);
    }
    soup_server_disconnect(_server);
    g_object_unref(_server);
}

std::string FakeHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(_port);
}

void FakeHttpServer::script(const std::string& path, std::vector<FakeReply> replies) {
    auto queue = std::make_shared<std::vector<FakeReply>>(std::move(replies));
    auto next = std::make_shared<std::size_t>(0);
    _routes[path] = [queue, next](const RecordedRequest&) {
        if (queue->empty()) return FakeReply::withStatus(404);
        auto index = std::min(*next, queue->size() - 1);
        ++*next;
        return (*queue)[index];
    };
}

void FakeHttpServer::route(const std::string& path, Handler handler) {
    _routes[path] = std::move(handler);
}

int FakeHttpServer::countFor(const std::string& path) const {
    int count = 0;
    for (const auto& request : _requests) count += request.path == path ? 1 : 0;
    return count;
}

void FakeHttpServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, void* query, void* self) {
    auto* server = static_cast<FakeHttpServer*>(self);
    RecordedRequest request;
    request.path = path;
    if (query != nullptr) {
        GHashTableIter iter;
        gpointer key = nullptr;
        gpointer value = nullptr;
        g_hash_table_iter_init(&iter, static_cast<GHashTable*>(query));
        while (g_hash_table_iter_next(&iter, &key, &value)) {
            request.query[static_cast<const char*>(key)] = value != nullptr ? static_cast<const char*>(value) : "";
        }
    }
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) request.headers.emplace_back(name, value);
    server->_requests.push_back(request);
    server->answer(message, request.path);
}

void FakeHttpServer::answer(SoupServerMessage* message, const std::string& path) {
    auto route = _routes.find(path);
    FakeReply reply = route == _routes.end() ? FakeReply::withStatus(404) : route->second(_requests.back());
    if (reply.hang) {
        soup_server_message_pause(message);
        _hung.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
        return;
    }
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : reply.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY, reply.body.data(),
                                     reply.body.size());
}

std::string FakeHttpServer::tinyJpeg() {
    // A 1x1 grey baseline JPEG.
    static const unsigned char bytes[] = {
        0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
        0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08, 0x07, 0x07, 0x07, 0x09,
        0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12, 0x13, 0x0F, 0x14, 0x1D, 0x1A, 0x1F,
        0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20, 0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x37, 0x29,
        0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27, 0x39, 0x3D, 0x38, 0x32, 0x3C, 0x2E, 0x33, 0x34, 0x32, 0xFF,
        0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09,
        0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x2A, 0x9F, 0xFF, 0xD9};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace bramet::test

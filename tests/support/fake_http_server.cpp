/*
 * Runs an HTTP or HTTPS server on a loopback port for tests, records the requests it gets and
 * answers them from replies set per path. The constructor starts listening and installs one
 * handler; onRequest copies each message into a RecordedRequest, and answer then looks up the
 * route. A reply may be a normal response, one that hangs, or one whose body breaks off or stalls.
 * The handler runs from the GLib main context, so that context has to be iterated for requests to
 * be answered. Hung messages and stalled connections are held until the destructor.
 */
#include "support/fake_http_server.hpp"

#include <libsoup/soup.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace bramet::test {

namespace {

// g_ascii_tolower ignores the locale, so header names compare alike under every language setting.
std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(g_ascii_tolower(c));
    return out;
}

std::string pemOf(const std::function<int(BIO*)>& write) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    // The data pointer leads into the BIO's own buffer, so the bytes are copied into pem before
    // BIO_free.
    long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

// A fresh self-signed certificate for 127.0.0.1 with its key, as PEM.
std::string selfSignedLoopbackPem() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 counts versions from zero: 2 means version 3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour ago (3600 s) to one day ahead (86400 s), which leaves room for a clock
    // that is slightly off.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, so a client finds no known authority behind the
    // certificate.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // Clients match a numeric host against IP entries here. X509_add_ext adds a copy, so this one
    // is freed afterwards.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, altName, -1);
    X509_EXTENSION_free(altName);
    // Signed last, because the signature covers every field and extension set above.
    X509_sign(cert, key, EVP_sha256());
    std::string pem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert); }) +
                      pemOf([&](BIO* bio) {
                          // No cipher is given, so the key is written unencrypted and loads
                          // without a passphrase.
                          return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
                      });
    X509_free(cert);
    EVP_PKEY_free(key);
    return pem;
}

SoupServer* newServer(FakeTransport transport) {
    if (transport == FakeTransport::plain) return soup_server_new(nullptr, nullptr);
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(selfSignedLoopbackPem().c_str(), -1, &error);
    if (certificate == nullptr) {
        std::string message = error != nullptr ? error->message : "no certificate";
        g_clear_error(&error);
        throw std::runtime_error("fake server: " + message);
    }
    SoupServer* server = soup_server_new("tls-certificate", certificate, nullptr);
    // The server keeps its own reference to the certificate, so this one can be dropped.
    g_object_unref(certificate);
    return server;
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

// answer pauses such a message instead of replying; it ends when the server is destroyed.
FakeReply FakeReply::never() {
    FakeReply reply;
    reply.hang = true;
    return reply;
}

// Names match without regard to case, and the first match wins if a header is repeated.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) return value;
    }
    return std::nullopt;
}

// A missing key and a key with an empty value both give an empty string.
std::string RecordedRequest::queryValue(const std::string& key) const {
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

FakeHttpServer::FakeHttpServer(FakeTransport transport)
    : _server(newServer(transport)), _tls(transport == FakeTransport::untrustedTls) {
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port, so several servers can run at once; the real number
    // is read back below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    bool listening = soup_server_listen(
        _server, address, _tls ? SOUP_SERVER_LISTEN_HTTPS : static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    if (!listening) {
        std::string message = error != nullptr ? error->message : "listen failed";
        if (error != nullptr) g_error_free(error);
        throw std::runtime_error("fake server: " + message);
    }
    GSList* uris = soup_server_get_uris(_server);
    _port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // The null path makes this the handler for all paths. libsoup keeps the raw this pointer, so
    // the object must stay at its address until the destructor.
    soup_server_add_handler(
        _server, nullptr,
        [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query, gpointer self) {
            onRequest(server, message, path, query, self);
        },
        this, nullptr);
}

FakeHttpServer::~FakeHttpServer() {
    // These connections were taken away from libsoup, so closing and releasing them falls to this
    // class.
    for (auto* stream : _stalled) {
        g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
        g_object_unref(stream);
    }
    // Hung clients get a 503 before the server disconnects, and the reference taken in answer is
    // given back.
    for (auto* message : _hung) {
        soup_server_message_set_status(message, 503, nullptr);
        soup_server_message_unpause(message);
        g_object_unref(message);
    }
    soup_server_disconnect(_server);
    g_object_unref(_server);
}

std::string FakeHttpServer::baseUrl() const {
    return (_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(_port);
}

// Gives the replies in turn and repeats the last: with two replies, requests one, two and three
// get index 0, 1 and 1. An empty list answers 404. The list and counter are shared pointers, so
// copies of the handler advance together.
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

// Replaces any route or script the path had before.
void FakeHttpServer::route(const std::string& path, Handler handler) {
    _routes[path] = std::move(handler);
}

// Counts by path alone, whatever the method or query, and includes requests that hung or got a
// 404.
int FakeHttpServer::countFor(const std::string& path) const {
    int count = 0;
    for (const auto& request : _requests) count += request.path == path ? 1 : 0;
    return count;
}

void FakeHttpServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, void* query, void* self) {
    auto* server = static_cast<FakeHttpServer*>(self);
    RecordedRequest request;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    // The length is used rather than a terminating zero, so bodies with zero bytes arrive whole.
    if (SoupMessageBody* body = soup_server_message_get_request_body(message); body != nullptr && body->data) {
        request.body.assign(body->data, static_cast<std::size_t>(body->length));
    }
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
    // Recorded before answering, because answer hands the last recorded request to the route.
    server->_requests.push_back(request);
    server->answer(message, request.path);
}

void FakeHttpServer::answer(SoupServerMessage* message, const std::string& path) {
    auto route = _routes.find(path);
    FakeReply reply = route == _routes.end() ? FakeReply::withStatus(404) : route->second(_requests.back());
    if (reply.hang) {
        soup_server_message_pause(message);
        // The extra reference keeps the paused message alive until the destructor finishes it.
        _hung.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
        return;
    }
    if (reply.fault != FakeReply::BodyFault::none) {
        // Written by hand on the stolen connection: a head that promises the
        // whole body, then only part of it.
        GIOStream* connection = soup_server_message_steal_connection(message);
        std::string raw = "HTTP/1.1 " + std::to_string(reply.status) + " OK\r\nContent-Type: " + reply.contentType +
                          "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) raw += name + ": " + value + "\r\n";
        // Content-Length above names the full size, but only faultAfter bytes follow: for a body
        // of 10 and a faultAfter of 4 the client is promised 10 and gets 4. The minimum caps it at
        // the whole body.
        raw += "\r\n" + reply.body.substr(0, std::min(reply.faultAfter, reply.body.size()));
        g_output_stream_write_all(g_io_stream_get_output_stream(connection), raw.data(), raw.size(), nullptr, nullptr,
                                  nullptr);
        // A stalled connection stays open, so the client waits for the rest; otherwise it closes
        // and the client sees the body end early.
        if (reply.fault == FakeReply::BodyFault::stall) {
            _stalled.push_back(connection);
        } else {
            g_io_stream_close(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        return;
    }
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    // Set before the response, whose contentType replaces any Content-Type among these. A name
    // given twice keeps its last value.
    for (const auto& [name, value] : reply.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    // Copied, since reply is a local that is gone before libsoup has sent the body.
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
    // The size is passed because the bytes contain zeros, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace bramet::test

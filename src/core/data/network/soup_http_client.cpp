#include "core/data/network/soup_http_client.hpp"

#include "core/text/text.hpp"

#include <libsoup/soup.h>

#include <memory>

namespace bramet {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    auto wanted = text::toLower(name);
    for (const auto& [key, value] : headers) {
        if (text::toLower(key) == wanted) return value;
    }
    return std::nullopt;
}

std::string_view HttpError::typeName() const {
    switch (_kind) {
        case HttpErrorKind::timeout: return "TimeoutException";
        case HttpErrorKind::socket: return "SocketException";
        case HttpErrorKind::client: return "ClientException";
    }
    return "ClientException";
}

Task<HttpResponse> HttpClient::post(HttpRequest, std::string, std::string) {
    Completer<HttpResponse> refused;
    refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "this client does not send content")));
    return refused.task();
}

Task<HttpResponse> HttpClient::put(HttpRequest, std::string, std::string) {
    Completer<HttpResponse> refused;
    refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "this client does not send content")));
    return refused.task();
}

bool isHttpUrl(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    std::string scheme = g_uri_get_scheme(uri) ? text::toLower(g_uri_get_scheme(uri)) : "";
    bool hasHost = g_uri_get_host(uri) != nullptr && *g_uri_get_host(uri) != '\0';
    g_uri_unref(uri);
    return hasHost && (scheme == "http" || scheme == "https");
}

namespace {

constexpr gsize readChunk = 64 * 1024;
constexpr int maxRedirects = 5;

// One exchange in flight. Owned by the GIO callback chain: freed by the
// callback that ends it, never by the timer, because a cancelled operation
// still calls back once.
struct Exchange {
    Completer<HttpResponse> completer;
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    GInputStream* stream = nullptr;
    guint timer = 0;
    bool timedOut = false;
    std::size_t cap = 0;
    HttpResponse response;

    ~Exchange() {
        if (timer != 0) g_source_remove(timer);
        if (stream != nullptr) g_object_unref(stream);
        g_object_unref(cancellable);
        g_object_unref(message);
        g_object_unref(session);
    }
};

bool isSocketError(const GError* error) {
    if (error->domain == G_RESOLVER_ERROR) return true;
    if (error->domain != G_IO_ERROR) return false;
    switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_CONNECTION_CLOSED:
        case G_IO_ERROR_NOT_CONNECTED:
        case G_IO_ERROR_PROXY_FAILED:
            return true;
        default:
            return false;
    }
}

void failExchange(std::unique_ptr<Exchange> exchange, GError* error) {
    HttpErrorKind kind = HttpErrorKind::client;
    std::string message = error != nullptr ? error->message : "request failed";
    if (exchange->timedOut || (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))) {
        kind = HttpErrorKind::timeout;
        message = "request timed out";
    } else if (error != nullptr && isSocketError(error)) {
        kind = HttpErrorKind::socket;
    }
    if (error != nullptr) g_error_free(error);
    auto completer = exchange->completer;
    exchange.reset();
    completer.fail(std::make_exception_ptr(HttpError(kind, message)));
}

void finishExchange(std::unique_ptr<Exchange> exchange) {
    auto& response = exchange->response;
    response.status = static_cast<int>(soup_message_get_status(exchange->message));
    SoupMessageHeaders* headers = soup_message_get_response_headers(exchange->message);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) response.headers.emplace_back(name, value);
    auto completer = exchange->completer;
    auto result = std::move(response);
    exchange.reset();
    completer.complete(std::move(result));
}

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (bytes == nullptr) {
        failExchange(std::move(exchange), error);
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size == 0) {
        g_bytes_unref(bytes);
        finishExchange(std::move(exchange));
        return;
    }
    if (!exchange->response.bodyTooLarge) {
        if (exchange->response.body.size() + size > exchange->cap) {
            exchange->response.bodyTooLarge = true;
            exchange->response.body.clear();
            exchange->response.body.shrink_to_fit();
        } else {
            exchange->response.body.append(chunk, size);
        }
    }
    g_bytes_unref(bytes);
    if (exchange->response.bodyTooLarge) {
        // Nothing more is kept; the rest is not worth reading.
        finishExchange(std::move(exchange));
        return;
    }
    Exchange* raw = exchange.release();
    g_input_stream_read_bytes_async(raw->stream, readChunk, G_PRIORITY_DEFAULT, raw->cancellable, onRead, raw);
}

void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (stream == nullptr) {
        failExchange(std::move(exchange), error);
        return;
    }
    exchange->stream = stream;
    Exchange* raw = exchange.release();
    g_input_stream_read_bytes_async(raw->stream, readChunk, G_PRIORITY_DEFAULT, raw->cancellable, onRead, raw);
}

gboolean onTimeout(gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    exchange->timer = 0;
    exchange->timedOut = true;
    g_cancellable_cancel(exchange->cancellable);
    return G_SOURCE_REMOVE;
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

SoupHttpClient::SoupHttpClient() = default;

SoupHttpClient::~SoupHttpClient() {
    if (_session != nullptr) g_object_unref(_session);
}

SoupSession* SoupHttpClient::session() {
    // Made at the first request: a client built at start-up (the cover
    // lookups) does not load the HTTP library until something is fetched.
    if (_session == nullptr) _session = soup_session_new();
    return _session;
}

Task<HttpResponse> SoupHttpClient::sendOnce(std::string url, const HttpRequest& request,
                                            std::chrono::milliseconds timeout, const Content* content) {
    GError* parseError = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &parseError);
    if (uri == nullptr || !isHttpUrl(url)) {
        std::string message = parseError != nullptr ? parseError->message : "not an http address";
        if (parseError != nullptr) g_error_free(parseError);
        if (uri != nullptr) g_uri_unref(uri);
        Completer<HttpResponse> refused;
        refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "bad address: " + message)));
        return refused.task();
    }
    SoupMessage* message = soup_message_new_from_uri(content != nullptr ? content->method : "GET", uri);
    g_uri_unref(uri);
    if (content != nullptr) {
        GBytes* bytes = g_bytes_new(content->body.data(), content->body.size());
        soup_message_set_request_body_from_bytes(message, content->type.c_str(), bytes);
        g_bytes_unref(bytes);
    }
    // Redirects are followed by get(), which checks each target first.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());

    auto* exchange = new Exchange();
    exchange->session = SOUP_SESSION(g_object_ref(session()));
    exchange->message = message;
    exchange->cancellable = g_cancellable_new();
    exchange->cap = request.maxBodyBytes;
    exchange->response.url = url;
    auto task = exchange->completer.task();
    auto ms = timeout.count() < 0 ? 0 : static_cast<guint>(timeout.count());
    exchange->timer = g_timeout_add(ms, onTimeout, exchange);
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, exchange->cancellable, onSent, exchange);
    return task;
}

Task<HttpResponse> SoupHttpClient::get(HttpRequest request) {
    auto start = std::chrono::steady_clock::now();
    std::string url = request.url;
    for (int hop = 0;; ++hop) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        auto left = request.timeout - spent;
        if (left <= std::chrono::milliseconds(0)) throw HttpError(HttpErrorKind::timeout, "request timed out");
        HttpResponse response = co_await sendOnce(url, request, left);
        if (!isRedirect(response.status) || hop >= maxRedirects) co_return response;
        auto location = response.header("Location");
        if (!location) co_return response;
        char* resolved = g_uri_resolve_relative(url.c_str(), location->c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
        if (resolved == nullptr) co_return response;
        std::string next = resolved;
        g_free(resolved);
        bool allowed = request.allowRedirect ? request.allowRedirect(next) : isHttpUrl(next);
        if (!allowed || !isHttpUrl(next)) co_return response;
        url = std::move(next);
    }
}

Task<HttpResponse> SoupHttpClient::post(HttpRequest request, std::string body, std::string contentType) {
    Content content{std::move(body), std::move(contentType)};
    co_return co_await sendOnce(request.url, request, request.timeout, &content);
}

Task<HttpResponse> SoupHttpClient::put(HttpRequest request, std::string body, std::string contentType) {
    Content content{std::move(body), std::move(contentType), "PUT"};
    co_return co_await sendOnce(request.url, request, request.timeout, &content);
}

}  // namespace bramet

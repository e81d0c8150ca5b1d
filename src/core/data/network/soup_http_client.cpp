/*
 * Sends HTTP requests through libsoup and hands back tasks that finish from main loop callbacks.
 * The state of one request is a heap object passed as a raw pointer along the callbacks: onSent()
 * reads the head, then readNext() and onRead() alternate until the body ends. A download with a
 * 2xx status goes through onPartOpened(), onWritten(), onPartClosed() and onMoved() as well. A
 * callback takes ownership on entry and gives it up only to the next asynchronous call, so one
 * operation is pending at a time; it ends in finishExchange() or failExchange().
 */
#include "core/data/network/soup_http_client.hpp"

#include "core/text/text.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <mutex>

#include <unistd.h>

namespace bramet {

// Compares both names in lower case. Of a repeated header only the first value is returned.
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

// The default for clients without uploads. The task has already failed when it is returned, so the
// caller meets the error by awaiting, as with a failed transfer.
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

Task<HttpResponse> HttpClient::remove(HttpRequest) {
    Completer<HttpResponse> refused;
    refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "this client does not delete")));
    return refused.task();
}

Task<HttpResponse> HttpClient::putFile(HttpRequest, std::string, std::uint64_t, std::string) {
    Completer<HttpResponse> refused;
    refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "this client does not send content")));
    return refused.task();
}

Task<HttpResponse> HttpClient::download(HttpRequest, std::string) {
    Completer<HttpResponse> refused;
    refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "this client does not download")));
    return refused.task();
}

// Needs an absolute address with a non-empty host. Upper-case schemes pass; a file scheme, a
// relative path or an empty host does not.
bool isHttpUrl(std::string_view url) {
    // The copy supplies the terminating zero that a string_view need not have.
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return false;
    std::string scheme = g_uri_get_scheme(uri) ? text::toLower(g_uri_get_scheme(uri)) : "";
    bool hasHost = g_uri_get_host(uri) != nullptr && *g_uri_get_host(uri) != '\0';
    g_uri_unref(uri);
    return hasHost && (scheme == "http" || scheme == "https");
}

namespace {

// Upper limit of one read, and so of the piece a download holds in memory while writing it.
constexpr gsize readChunk = 64 * 1024;
// Hops count from 0, so get() sends at most six requests: the first one and five redirects.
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
    // Id of the running GLib timeout, 0 when there is none. It must be zeroed once the source is
    // gone, or the destructor would remove a source that no longer exists.
    guint timer = 0;
    // Set before cancelling, so that failExchange() can tell a timeout from the plain "cancelled"
    // error that GIO reports.
    bool timedOut = false;
    // Largest body kept in memory, in bytes. It does not apply to a body streamed to a file.
    std::size_t cap = 0;
    HttpResponse response;

    // download(): the body goes to `part`, renamed to `target` at the end.
    std::string target;
    // Longest wait for one read of a streamed body, in milliseconds.
    guint idleMs = 0;
    // Non-null from the moment the part file is asked for until it is moved or turns out not to
    // exist; the destructor deletes whatever is still set here.
    GFile* part = nullptr;
    GOutputStream* sink = nullptr;
    // The piece being written. GIO does not copy the buffer, so it has to stay alive until
    // onWritten().
    GBytes* pending = nullptr;
    // The failure is the local file's, not the transport's.
    bool fileFailed = false;

    // True for each download() call, even when the answer is an error status; `sink` tells whether
    // the body really goes to a file.
    bool downloading() const { return !target.empty(); }

    ~Exchange() {
        // The timer holds a raw pointer to this object, so it must not outlive it.
        if (timer != 0) g_source_remove(timer);
        if (pending != nullptr) g_bytes_unref(pending);
        if (sink != nullptr) g_object_unref(sink);  // closes the file if still open
        if (part != nullptr) {
            // Only a failed download still holds its part: it goes.
            g_file_delete_async(part, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
            g_object_unref(part);
        }
        if (stream != nullptr) g_object_unref(stream);
        // sendOnce() sets these three before the first callback can run, hence no null checks.
        g_object_unref(cancellable);
        g_object_unref(message);
        g_object_unref(session);
    }
};

// Needs a non-null error. Name resolution failures all count; errors of other domains, such as
// TLS, do not and end up as the client kind.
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

// Takes over both the exchange and the error, which may be null. A timeout outranks the rest: if
// the timer fired, the caller gets the timeout kind whatever the cancelled operation reported,
// even if a file step failed.
void failExchange(std::unique_ptr<Exchange> exchange, GError* error) {
    HttpErrorKind kind = HttpErrorKind::client;
    std::string message = error != nullptr ? error->message : "request failed";
    const bool fileFailed = exchange->fileFailed && !exchange->timedOut;
    if (exchange->timedOut || (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))) {
        kind = HttpErrorKind::timeout;
        message = "request timed out";
    } else if (error != nullptr && isSocketError(error)) {
        kind = HttpErrorKind::socket;
    }
    if (error != nullptr) g_error_free(error);
    // The exchange goes before the task fails, so whatever runs on the failure finds the stream
    // released and the deletion of the part file already requested.
    auto completer = exchange->completer;
    exchange.reset();
    if (fileFailed) {
        completer.fail(std::make_exception_ptr(HttpFileError("download not written: " + message)));
    } else {
        completer.fail(std::make_exception_ptr(HttpError(kind, message)));
    }
}

// The result is moved out first because the exchange that holds it is destroyed before the task
// completes.
void finishExchange(std::unique_ptr<Exchange> exchange) {
    auto completer = exchange->completer;
    auto result = std::move(exchange->response);
    exchange.reset();
    completer.complete(std::move(result));
}

// Copies the status and headers out of the message, whose strings live only as long as it does. A
// header sent twice gives two entries.
void readHead(Exchange& exchange) {
    auto& response = exchange.response;
    response.status = static_cast<int>(soup_message_get_status(exchange.message));
    SoupMessageHeaders* headers = soup_message_get_response_headers(exchange.message);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) response.headers.emplace_back(name, value);
}

// Does not free the exchange: cancelling makes the pending operation call back with an error, and
// that callback ends it.
gboolean onTimeout(gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    // Returning G_SOURCE_REMOVE destroys the source, so the id must be forgotten here.
    exchange->timer = 0;
    exchange->timedOut = true;
    g_cancellable_cancel(exchange->cancellable);
    return G_SOURCE_REMOVE;
}

// Declared ahead because readNext() and onRead() refer to each other.
void onRead(GObject* source, GAsyncResult* result, gpointer data);

// Ownership passes to onRead(). A body kept in memory gets no new timer here: the one from
// sendOnce() keeps running over the head and the whole body.
void readNext(std::unique_ptr<Exchange> exchange) {
    Exchange* raw = exchange.release();
    if (raw->downloading() && raw->sink != nullptr) {
        // Each piece of a streamed body gets its own silence limit.
        if (raw->timer != 0) g_source_remove(raw->timer);
        raw->timer = g_timeout_add(raw->idleMs, onTimeout, raw);
    }
    g_input_stream_read_bytes_async(raw->stream, readChunk, G_PRIORITY_DEFAULT, raw->cancellable, onRead, raw);
}

void onMoved(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    if (!g_file_move_finish(G_FILE(source), result, &error)) {
        exchange->fileFailed = true;
        failExchange(std::move(exchange), error);
        return;
    }
    // The part now bears the target's name. Clearing the pointer keeps the destructor from asking
    // for a deletion.
    g_object_unref(exchange->part);
    exchange->part = nullptr;
    finishExchange(std::move(exchange));
}

// The move waits for a successful close, since closing can still report a write error; the target
// is replaced only by a file that was written completely.
void onPartClosed(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    if (!g_output_stream_close_finish(G_OUTPUT_STREAM(source), result, &error)) {
        exchange->fileFailed = true;
        failExchange(std::move(exchange), error);
        return;
    }
    GFile* target = g_file_new_for_path(exchange->target.c_str());
    Exchange* raw = exchange.release();
    // The part lies in the target's folder, so this is normally a plain rename. An existing target
    // is overwritten.
    g_file_move_async(raw->part, target, G_FILE_COPY_OVERWRITE, G_PRIORITY_DEFAULT, raw->cancellable, nullptr,
                      nullptr, onMoved, raw);
    g_object_unref(target);
}

// Either the whole piece was written or there is an error. The next read starts only now, so a
// slow disk slows the reading instead of piling up data in memory.
void onWritten(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, &error)) {
        exchange->fileFailed = true;
        failExchange(std::move(exchange), error);
        return;
    }
    g_bytes_unref(exchange->pending);
    exchange->pending = nullptr;
    readNext(std::move(exchange));
}

// Handles one piece of the body: null means failure, zero bytes mean the end, anything else is
// written or appended.
void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    // The silence limit covers waiting for the network only; the time spent writing to disk must
    // not count.
    if (exchange->downloading() && exchange->sink != nullptr && exchange->timer != 0) {
        g_source_remove(exchange->timer);
        exchange->timer = 0;
    }
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (bytes == nullptr) {
        failExchange(std::move(exchange), error);
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // From here the reference to `bytes` belongs to `pending`, except at the end of the body. A
    // download answered with an error status has no sink and takes the in-memory path below.
    if (exchange->downloading() && exchange->sink != nullptr) {
        Exchange* raw = exchange.release();
        if (size == 0) {
            g_bytes_unref(bytes);
            g_output_stream_close_async(raw->sink, G_PRIORITY_DEFAULT, raw->cancellable, onPartClosed, raw);
            return;
        }
        raw->pending = bytes;
        g_output_stream_write_all_async(raw->sink, chunk, size, G_PRIORITY_DEFAULT, raw->cancellable, onWritten,
                                        raw);
        return;
    }
    if (size == 0) {
        g_bytes_unref(bytes);
        finishExchange(std::move(exchange));
        return;
    }
    if (!exchange->response.bodyTooLarge) {
        // With a cap of 100 and 60 bytes held, a piece of 50 makes 110 and drops the body; a piece
        // of 40 makes exactly 100 and is kept. Too large is not a failure: the task completes with
        // status, headers and an empty body.
        if (exchange->response.body.size() + size > exchange->cap) {
            exchange->response.bodyTooLarge = true;
            exchange->response.body.clear();
            // clear() alone would keep the memory allocated.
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
    readNext(std::move(exchange));
}

void onPartOpened(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    GFileOutputStream* sink = g_file_replace_finish(G_FILE(source), result, &error);
    if (sink == nullptr) {
        // Nothing was created: there is no part to remove.
        g_object_unref(exchange->part);
        exchange->part = nullptr;
        exchange->fileFailed = true;
        failExchange(std::move(exchange), error);
        return;
    }
    // Takes over the reference returned by the finish call; the destructor drops it.
    exchange->sink = G_OUTPUT_STREAM(sink);
    readNext(std::move(exchange));
}

// The process id keeps two processes apart, the counter two downloads in this one. For target
// "a.jpg" in process 1234 the first call gives "a.jpg.part1234-1".
std::string partPathFor(const std::string& target) {
    static unsigned counter = 0;
    return target + ".part" + std::to_string(static_cast<unsigned>(getpid())) + "-" + std::to_string(++counter);
}

// Runs when the response head has arrived; the body has yet to be read from the stream.
void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (stream == nullptr) {
        failExchange(std::move(exchange), error);
        return;
    }
    exchange->stream = stream;
    readHead(*exchange);
    const int status = exchange->response.status;
    // Only a 2xx answer touches the disk. Other answers are read into the response body, and an
    // existing target stays as it is.
    if (exchange->downloading() && status >= 200 && status <= 299) {
        // The head is in: from now on only silence ends the transfer.
        if (exchange->timer != 0) g_source_remove(exchange->timer);
        exchange->timer = 0;
        exchange->part = g_file_new_for_path(partPathFor(exchange->target).c_str());
        Exchange* raw = exchange.release();
        // No etag check and no backup; the part is created readable by the current user only. No
        // timer runs until the first read.
        g_file_replace_async(raw->part, nullptr, FALSE, G_FILE_CREATE_PRIVATE, G_PRIORITY_DEFAULT, raw->cancellable,
                             onPartOpened, raw);
        return;
    }
    // The timer from sendOnce() is still running, so the request timeout covers this body too.
    readNext(std::move(exchange));
}

void onFileOpened(GObject* source, GAsyncResult* result, gpointer data) {
    auto* completer = static_cast<Completer<GInputStream*>*>(data);
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read_finish(G_FILE(source), result, &error);
    if (stream == nullptr) {
        std::string message = error != nullptr ? error->message : "cannot open";
        if (error != nullptr) g_error_free(error);
        completer->fail(std::make_exception_ptr(HttpFileError("upload not readable: " + message)));
    } else {
        // The stream's reference passes to whoever awaits the task, who must release it.
        completer->complete(G_INPUT_STREAM(stream));
    }
    delete completer;
}

// Opens a file for reading off the main thread (GIO's worker threads).
Task<GInputStream*> openForReading(const std::string& path) {
    // On the heap because it has to outlive this call; onFileOpened() deletes it on success and
    // failure alike.
    auto* completer = new Completer<GInputStream*>();
    auto task = completer->task();
    GFile* file = g_file_new_for_path(path.c_str());
    g_file_read_async(file, G_PRIORITY_DEFAULT, nullptr, onFileOpened, completer);
    g_object_unref(file);
    return task;
}

// Other 3xx codes, such as 304, are ordinary answers and go to the caller.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

void SoupHttpClient::warmUp() {
    // One run per process; a caller arriving while it runs waits for it.
    static std::once_flag once;
    std::call_once(once, [] {
        // Each default is made once per process and kept by GIO: asking for it
        // here loads the modules behind it, which the first request then finds.
        g_proxy_resolver_get_default();
        // The resolver and the backend are borrowed from GIO and not released here, whereas the
        // database below comes with a reference of its own.
        GTlsBackend* tls = g_tls_backend_get_default();
        if (tls != nullptr && g_tls_backend_supports_tls(tls)) {
            if (GTlsDatabase* database = g_tls_backend_get_default_database(tls)) g_object_unref(database);
        }
        // Taking a class reference runs the type's one-time registration and class set-up without
        // creating an object.
        g_type_class_unref(g_type_class_ref(SOUP_TYPE_SESSION));
        g_type_class_unref(g_type_class_ref(SOUP_TYPE_MESSAGE));
    });
}

SoupHttpClient::SoupHttpClient() = default;

// Requests in flight hold their own reference to the session, so they can outlive the client.
SoupHttpClient::~SoupHttpClient() {
    if (_session != nullptr) g_object_unref(_session);
}

SoupSession* SoupHttpClient::session() {
    // Made at the first request: a client built at start-up (the cover
    // lookups) does not load the HTTP library until something is fetched.
    if (_session == nullptr) _session = soup_session_new();
    return _session;
}

// A plain function, not a coroutine: the send has started when it returns, and `request`,
// `content` and `target` are not used afterwards. putFile() relies on this when it drops its
// stream reference. A bad address gives a failed task, not an exception at the call.
Task<HttpResponse> SoupHttpClient::sendOnce(std::string url, const HttpRequest& request,
                                            std::chrono::milliseconds timeout, const Content* content,
                                            const std::string* target) {
    GError* parseError = nullptr;
    GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &parseError);
    // The parser accepts other schemes, so `uri` can be valid and still be refused here; that is
    // why it is released below.
    if (uri == nullptr || !isHttpUrl(url)) {
        std::string message = parseError != nullptr ? parseError->message : "not an http address";
        if (parseError != nullptr) g_error_free(parseError);
        if (uri != nullptr) g_uri_unref(uri);
        Completer<HttpResponse> refused;
        refused.fail(std::make_exception_ptr(HttpError(HttpErrorKind::client, "bad address: " + message)));
        return refused.task();
    }
    // No content means GET.
    SoupMessage* message = soup_message_new_from_uri(content != nullptr ? content->method : "GET", uri);
    g_uri_unref(uri);
    // Streamed content comes first, then bytes in memory, which g_bytes_new() copies. DELETE has
    // neither and is sent without a body.
    if (content != nullptr && content->stream != nullptr) {
        soup_message_set_request_body(message, content->type.c_str(), G_INPUT_STREAM(content->stream),
                                      static_cast<gssize>(content->length));
    } else if (content != nullptr && content->hasBody) {
        GBytes* bytes = g_bytes_new(content->body.data(), content->body.size());
        soup_message_set_request_body_from_bytes(message, content->type.c_str(), bytes);
        g_bytes_unref(bytes);
    }
    // Redirects are followed by get(), which checks each target first.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    // Set after the body, so a Content-Type in the request replaces the one given with the
    // content. Of a repeated name the last value stays.
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());

    auto* exchange = new Exchange();
    exchange->session = SOUP_SESSION(g_object_ref(session()));
    exchange->message = message;
    exchange->cancellable = g_cancellable_new();
    exchange->cap = request.maxBodyBytes;
    // The address of this hop; after redirects the response carries the last one requested.
    exchange->response.url = url;
    if (target != nullptr) {
        exchange->target = *target;
        exchange->idleMs = request.bodyIdleTimeout.count() < 0 ? 0 : static_cast<guint>(request.bodyIdleTimeout.count());
    }
    // Taken before sending, because afterwards the exchange belongs to the callbacks.
    auto task = exchange->completer.task();
    auto ms = timeout.count() < 0 ? 0 : static_cast<guint>(timeout.count());
    // Bounds the exchange up to its end, or for a successful download up to the head.
    exchange->timer = g_timeout_add(ms, onTimeout, exchange);
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, exchange->cancellable, onSent, exchange);
    return task;
}

// Follows redirects by hand. A redirect that cannot or may not be followed is returned as the
// response, not raised as an error.
Task<HttpResponse> SoupHttpClient::get(HttpRequest request) {
    auto start = std::chrono::steady_clock::now();
    std::string url = request.url;
    for (int hop = 0;; ++hop) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // All hops share one timeout: of 10 s, a first hop of 4 s leaves 6 s for the next.
        auto left = request.timeout - spent;
        if (left <= std::chrono::milliseconds(0)) throw HttpError(HttpErrorKind::timeout, "request timed out");
        HttpResponse response = co_await sendOnce(url, request, left);
        // At hop 5 the answer is returned even if it redirects once more.
        if (!isRedirect(response.status) || hop >= maxRedirects) co_return response;
        auto location = response.header("Location");
        if (!location) co_return response;
        // Location may be relative: "c" seen from path "/a/b" becomes "/a/c".
        char* resolved = g_uri_resolve_relative(url.c_str(), location->c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
        if (resolved == nullptr) co_return response;
        std::string next = resolved;
        g_free(resolved);
        bool allowed = request.allowRedirect ? request.allowRedirect(next) : isHttpUrl(next);
        // The caller's rule can narrow the choice but not widen it beyond http and https.
        if (!allowed || !isHttpUrl(next)) co_return response;
        url = std::move(next);
    }
}

// Sends once; a redirect answer comes back to the caller as it is.
Task<HttpResponse> SoupHttpClient::post(HttpRequest request, std::string body, std::string contentType) {
    Content content{std::move(body), std::move(contentType)};
    co_return co_await sendOnce(request.url, request, request.timeout, &content);
}

Task<HttpResponse> SoupHttpClient::put(HttpRequest request, std::string body, std::string contentType) {
    Content content{std::move(body), std::move(contentType), "PUT"};
    co_return co_await sendOnce(request.url, request, request.timeout, &content);
}

Task<HttpResponse> SoupHttpClient::remove(HttpRequest request) {
    // `hasBody` is false, so neither a body nor a content type is set.
    Content content{{}, {}, "DELETE", false};
    co_return co_await sendOnce(request.url, request, request.timeout, &content);
}

Task<HttpResponse> SoupHttpClient::putFile(HttpRequest request, std::string path, std::uint64_t length,
                                           std::string contentType) {
    auto opening = openForReading(path);
    // A file that cannot be opened throws here, before anything is sent. The time spent opening
    // does not count towards the request timeout.
    GInputStream* stream = co_await opening;
    Content content{{}, std::move(contentType), "PUT", true, stream, length};
    auto sending = sendOnce(request.url, request, request.timeout, &content);
    // The message holds its own reference while it sends.
    g_object_unref(stream);
    co_return co_await sending;
}

// Does not follow redirects: such an answer comes back as a normal response and no file is
// written.
Task<HttpResponse> SoupHttpClient::download(HttpRequest request, std::string target) {
    co_return co_await sendOnce(request.url, request, request.timeout, nullptr, &target);
}

}  // namespace bramet

#pragma once

// The HTTP client shared by every online feature: one request per call,
// answered on the main loop without blocking it.

#include "core/utils/task.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    // Longest wait for the whole answer, body included.
    std::chrono::milliseconds timeout{15000};
    // Bodies above this are not kept (see HttpResponse::bodyTooLarge): a
    // misbehaving server cannot fill the memory.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    // Redirects are followed (at most 5) only to addresses this accepts; the
    // default accepts http and https. A refused redirect comes back as the
    // 3xx answer itself.
    std::function<bool(std::string_view url)> allowRedirect;
    // download() only: once the head has arrived, `timeout` no longer
    // applies; the body may instead stay silent this long between pieces.
    std::chrono::milliseconds bodyIdleTimeout{30000};
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    // The body passed maxBodyBytes; `body` is then empty.
    bool bodyTooLarge = false;
    // The address that answered, after redirects.
    std::string url;

    // First header of that name, compared without case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class HttpErrorKind {
    timeout,  // no complete answer within the request's time-out
    socket,   // no connection: refused, unreachable, name not resolved
    client,   // anything else of the transport (TLS, protocol, bad address)
};

class HttpError : public std::runtime_error {
public:
    HttpError(HttpErrorKind kind, const std::string& message) : std::runtime_error(message), _kind(kind) {}
    HttpErrorKind kind() const { return _kind; }
    // A short name of the kind for log lines ("TimeoutException", ...).
    std::string_view typeName() const;

private:
    HttpErrorKind _kind;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Fails with HttpError on transport failures; any status is an answer.
    virtual Task<HttpResponse> get(HttpRequest request) = 0;
    // Sends `body` as the request's content; redirects are not followed.
    // Clients that only read fail it with an HttpError.
    virtual Task<HttpResponse> post(HttpRequest request, std::string body, std::string contentType);
    // As post, with the PUT method (a document stored under the request's address).
    virtual Task<HttpResponse> put(HttpRequest request, std::string body, std::string contentType);
    // DELETE of the resource at the request's address.
    virtual Task<HttpResponse> remove(HttpRequest request);
    // PUT whose content is streamed from the file at `path` as it is sent:
    // `length` bytes are declared and sent, so a file of any size never sits
    // in memory. The time-out covers sending and the answer. A file that
    // cannot be opened fails with HttpFileError.
    virtual Task<HttpResponse> putFile(HttpRequest request, std::string path, std::uint64_t length,
                                       std::string contentType);
    // GET whose 2xx body streams into a temporary file beside `target`,
    // renamed to `target` once complete (no size cap); the response's body
    // is then empty. On any failure the temporary file is removed and
    // `target` is left as it was. Other statuses come back with their body
    // read as by get(). Redirects are not followed. The time-out covers the
    // head only, then bodyIdleTimeout applies. Local file failures fail with
    // HttpFileError; the target's folder must exist.
    virtual Task<HttpResponse> download(HttpRequest request, std::string target);
};

// A local file of a streamed transfer could not be read or written.
class HttpFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True for an absolute http or https address.
bool isHttpUrl(std::string_view url);

}  // namespace bramet

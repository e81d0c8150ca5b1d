#pragma once

// HttpClient over libsoup 3 on the default GLib main context. Main thread
// only. Certificate checks stay on (libsoup's default TLS database).

#include "core/data/network/http_client.hpp"

typedef struct _SoupSession SoupSession;

namespace bramet {

class SoupHttpClient : public HttpClient {
public:
    SoupHttpClient();
    ~SoupHttpClient() override;

    // Loads and sets up what the first request would otherwise load while
    // it is handled (GIO's modules, the proxy resolver, the TLS backend and
    // its certificates, the HTTP session's classes), once per process, on
    // the calling thread; a caller on another thread meanwhile waits for it.
    static void warmUp();
    SoupHttpClient(const SoupHttpClient&) = delete;
    SoupHttpClient& operator=(const SoupHttpClient&) = delete;

    Task<HttpResponse> get(HttpRequest request) override;
    Task<HttpResponse> post(HttpRequest request, std::string body, std::string contentType) override;
    Task<HttpResponse> put(HttpRequest request, std::string body, std::string contentType) override;
    Task<HttpResponse> remove(HttpRequest request) override;
    Task<HttpResponse> putFile(HttpRequest request, std::string path, std::uint64_t length,
                               std::string contentType) override;
    Task<HttpResponse> download(HttpRequest request, std::string target) override;

private:
    struct Content {
        std::string body;
        std::string type;
        const char* method = "POST";
        bool hasBody = true;
        // Streamed content (putFile) instead of `body`.
        void* stream = nullptr;  // GInputStream*
        std::uint64_t length = 0;
    };
    // `target`: download() into that file.
    Task<HttpResponse> sendOnce(std::string url, const HttpRequest& request, std::chrono::milliseconds timeout,
                                const Content* content = nullptr, const std::string* target = nullptr);

    SoupSession* session();

    SoupSession* _session = nullptr;
};

}  // namespace bramet

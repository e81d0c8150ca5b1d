#pragma once

// The feedback channel over HTTP: a stand-in for the hosted document store,
// used when the build names a collector (BRAMET_FEEDBACK_BASE_URL). It signs
// in anonymously (POST <base>/session gives {"token": "..."}), then PUTs the
// report's document as JSON to <base>/<collection>/<id> with that token. A
// refusal names its code as {"error": {"code": "..."}} (or the status says
// it: 401 unauthenticated, 403 permission-denied); a stale session is
// renewed once and the write tried again. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/data/network/http_client.hpp"
#include "features/feedback/domain/feedback_service.hpp"

namespace bramet {

// The collector's address from the environment; empty when none is named.
std::string feedbackBaseUrlSetting();

class HttpFeedbackBackend : public FeedbackBackend {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    // `baseUrl` is an http or https address (no trailing slash needed).
    HttpFeedbackBackend(std::shared_ptr<HttpClient> client, std::string baseUrl, std::string collection = "feedback",
                        std::chrono::milliseconds timeout = kTimeout);

    Task<void> send(const FeedbackReport& report) override;

    // Whether an anonymous session is held (it outlives one send).
    bool hasSession() const { return _token.has_value(); }

private:
    Task<void> ensureSession();
    Task<void> renewSession();
    Task<void> signIn();
    Task<void> write(std::string id, std::string document);
    std::string url(const std::string& path) const;

    std::shared_ptr<HttpClient> _client;
    std::string _baseUrl;
    std::string _collection;
    std::chrono::milliseconds _timeout;
    std::optional<std::string> _token;
};

}  // namespace bramet

/*
 * Sends a report as one authorised PUT, signing in first when no token is held. The steps are
 * passed to sendRenewingAnonymousSession, which decides when to renew the token and repeat the
 * write. They share _token: signIn sets it, write reads it at each attempt, and it stays for later
 * sends. Answers outside 2xx become a FeedbackServiceError, whose code drives that renewal.
 */
#include "features/feedback/data/http_feedback_backend.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace bramet {

namespace {

bool isFeedbackSuccess(int status) { return status >= 200 && status < 300; }

// The collector's error code: from the answer's body when it names one, else from the status.
FeedbackServiceError refusal(const HttpResponse& response) {
    // A body that is not JSON leaves both texts empty, and the status fills them in. The code
    // matters beyond display: a bare 401 becomes "unauthenticated", which isStaleSessionError
    // accepts, while a bare 500 becomes "unavailable" and is not retried.
    std::string code;
    std::string message;
    try {
        auto body = nlohmann::json::parse(response.body);
        const auto& error = body.contains("error") && body["error"].is_object() ? body["error"] : body;
        if (error.contains("code") && error["code"].is_string()) code = error["code"].get<std::string>();
        if (error.contains("message") && error["message"].is_string()) message = error["message"].get<std::string>();
    } catch (const nlohmann::json::exception&) {
    }
    if (code.empty()) {
        if (response.status == 401) code = "unauthenticated";
        else if (response.status == 403) code = "permission-denied";
        else if (response.status == 404) code = "not-found";
        else if (response.status == 429) code = "resource-exhausted";
        else if (response.status >= 500) code = "unavailable";
        else code = "unknown";
    }
    if (message.empty()) message = "the collector answered " + std::to_string(response.status);
    return FeedbackServiceError(code, message);
}

}  // namespace

std::string feedbackBaseUrlSetting() {
    const char* value = std::getenv("BRAMET_FEEDBACK_BASE_URL");
    return value ? std::string(value) : std::string();
}

// Trailing slashes are stripped because url() adds its own separator.
HttpFeedbackBackend::HttpFeedbackBackend(std::shared_ptr<HttpClient> client, std::string baseUrl,
                                         std::string collection, std::chrono::milliseconds timeout)
    : _client(std::move(client)), _baseUrl(std::move(baseUrl)), _collection(std::move(collection)), _timeout(timeout) {
    while (!_baseUrl.empty() && _baseUrl.back() == '/') _baseUrl.pop_back();
}

std::string HttpFeedbackBackend::url(const std::string& path) const { return _baseUrl + "/" + path; }

Task<void> HttpFeedbackBackend::signIn() {
    HttpRequest request{.url = url("session"), .headers = {{"Accept", "application/json"}}, .timeout = _timeout};
    // Locals, not temporaries, in the awaited call: g++ 12 destroys such temporaries twice.
    std::string body = "{}";
    std::string type = "application/json";
    Task<HttpResponse> posting = _client->post(std::move(request), std::move(body), std::move(type));
    HttpResponse response = co_await posting;
    if (!isFeedbackSuccess(response.status)) throw refusal(response);
    std::string token;
    try {
        auto body = nlohmann::json::parse(response.body);
        if (body.contains("token") && body["token"].is_string()) token = body["token"].get<std::string>();
    } catch (const nlohmann::json::exception&) {
    }
    // Thrown before _token is assigned, so an unusable answer never counts as a session.
    if (token.empty()) throw FeedbackServiceError("internal", "the collector gave no session token");
    _token = token;
}

Task<void> HttpFeedbackBackend::ensureSession() {
    if (_token) co_return;
    Task<void> signing = signIn();
    co_await signing;
}

Task<void> HttpFeedbackBackend::renewSession() {
    // Cleared before signing in, so if that fails no stale token remains and the next send starts
    // with a fresh sign-in.
    _token.reset();
    Task<void> signing = signIn();
    co_await signing;
}

// Both texts are taken by value, which keeps them in the coroutine's frame while the request is
// under way.
Task<void> HttpFeedbackBackend::write(std::string id, std::string document) {
    // This code counts as stale, so inside send a missing token leads to a renewal too.
    if (!_token) throw FeedbackServiceError("unauthenticated", "no session");
    HttpRequest request{.url = url(_collection + "/" + id),
                        .headers = {{"Authorization", "Bearer " + *_token}, {"Accept", "application/json"}},
                        .timeout = _timeout};
    std::string type = "application/json";
    Task<HttpResponse> putting = _client->put(std::move(request), std::move(document), std::move(type));
    HttpResponse response = co_await putting;
    if (!isFeedbackSuccess(response.status)) throw refusal(response);
}

Task<void> HttpFeedbackBackend::send(const FeedbackReport& report) {
    // The id is a UUID we made, so it is safe in the path as it is.
    std::string id = report.id;
    // Serialised once, so a repeated write puts the same document under the same id. The report
    // reference is not needed after this point.
    std::string document = report.toMap().dump();
    try {
        FeedbackStep ensure = [this] { return ensureSession(); };
        FeedbackStep renew = [this] { return renewSession(); };
        // The steps capture this, so the backend has to stay alive until the send has finished.
        FeedbackStep put = [this, id, document] { return write(id, document); };
        Task<void> sending = sendRenewingAnonymousSession(std::move(ensure), std::move(renew), std::move(put));
        co_await sending;
    } catch (...) {
        // Wrapped only here, outside the retry, because isStaleSessionError has to see the bare
        // FeedbackServiceError.
        throw FeedbackSendException(std::current_exception());
    }
}

}  // namespace bramet

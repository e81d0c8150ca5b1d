/*
 * Builds a report from raw input, passes it to the backend and holds the retry rule that a backend
 * can run its own steps through. submit calls build and then awaits the backend's send. The retry
 * works on plain steps and judges failures by their error code alone, so it knows nothing of the
 * transport.
 */
#include "features/feedback/domain/feedback_service.hpp"

#include <array>
#include <string_view>

#include "core/text/text.hpp"

namespace bramet {

namespace {

std::string causeText(const std::exception_ptr& cause) {
    try {
        // Rethrowing is the way to look inside an exception_ptr; a null one must not be rethrown
        // and ends at the fallback text.
        if (cause) std::rethrow_exception(cause);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
    return "unknown error";
}

}  // namespace

// The base is initialised before the member, so the text is read from cause before it is moved
// away.
FeedbackSendException::FeedbackSendException(std::exception_ptr cause)
    : std::runtime_error("FeedbackSendException: " + causeText(cause)), _cause(std::move(cause)) {}

bool isStaleSessionError(std::exception_ptr error) {
    static constexpr std::array<std::string_view, 6> kStale = {"permission-denied",  "unauthenticated",
                                                               "user-token-expired", "user-not-found",
                                                               "user-disabled",      "invalid-user-token"};
    try {
        if (error) std::rethrow_exception(error);
    } catch (const FeedbackServiceError& e) {
        for (auto code : kStale) {
            if (e.code() == code) return true;
        }
    } catch (...) {
    }
    // Errors of other types and a null pointer count as not stale, so a network failure is not
    // answered with a new session.
    return false;
}

Task<void> sendRenewingAnonymousSession(FeedbackStep ensureSession, FeedbackStep renewSession, FeedbackStep send) {
    // Outside the try, so a refused sign-in goes straight to the caller and starts no renewal.
    Task<void> ensuring = ensureSession();
    co_await ensuring;
    std::exception_ptr first;
    try {
        Task<void> sending = send();
        co_await sending;
        co_return;
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block.
        first = std::current_exception();
    }
    if (!isStaleSessionError(first)) std::rethrow_exception(first);
    Task<void> renewing = renewSession();
    co_await renewing;
    // No handler surrounds this attempt, so a second stale error reaches the caller and the loop
    // cannot go on.
    Task<void> retrying = send();
    co_await retrying;
}

FeedbackService::FeedbackService(std::shared_ptr<FeedbackBackend> backend, IdGenerator newId, Clock now)
    : _backend(std::move(backend)), _newId(std::move(newId)), _now(std::move(now)) {}

FeedbackReport FeedbackService::build(const std::string& message, FeedbackKind kind,
                                      const FeedbackEnvironment& environment,
                                      const std::string& contactEmail) const {
    // Trimmed before the check and the cut, so outer blanks neither pass as a message nor use up
    // the 4000 units. A blank message fails before an id is made.
    std::string text = text::trim(message);
    if (text.empty()) throw FeedbackArgumentError("message", "non puo essere vuoto");
    std::string email = text::trim(contactEmail);
    FeedbackReport report;
    report.id = _newId();
    report.kind = kind;
    report.message = text::cutUtf16(text, kFeedbackMessageMaxUnits);
    report.appVersion = environment.appVersion;
    report.buildNumber = environment.buildNumber;
    report.platform = "linux";
    report.osVersion = environment.osVersion;
    report.deviceModel = environment.deviceModel;
    report.locale = environment.locale;
    report.createdAt = _now();
    if (!email.empty()) report.contactEmail = email;
    return report;
}

Task<FeedbackReport> FeedbackService::submit(std::string message, FeedbackKind kind, FeedbackEnvironment environment,
                                             std::string contactEmail) {
    FeedbackReport report = build(message, kind, environment, contactEmail);
    // The backend takes the report by reference; it lives in this coroutine's frame until the send
    // is done.
    Task<void> sending = _backend->send(report);
    co_await sending;
    co_return report;
}

}  // namespace bramet

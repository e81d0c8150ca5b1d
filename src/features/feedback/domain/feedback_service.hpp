#pragma once

// Building a report and handing it to the channel that carries it to the
// maker, with one renewal of a stale anonymous session. Runs on the thread
// that finishes the backend's tasks (the main loop in the app).

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/feedback/domain/feedback_report.hpp"

namespace bramet {

// The longest message sent, in UTF-16 units; a longer one is cut there.
inline constexpr std::size_t kFeedbackMessageMaxUnits = 4000;

// An error of the collector (the hosted store or its stand-in) with its code
// text, such as "permission-denied".
class FeedbackServiceError : public std::runtime_error {
public:
    FeedbackServiceError(std::string code, const std::string& message)
        : std::runtime_error("[" + code + "] " + message), _code(std::move(code)) {}
    const std::string& code() const { return _code; }

private:
    std::string _code;
};

// A send that failed; carries the cause.
class FeedbackSendException : public std::runtime_error {
public:
    explicit FeedbackSendException(std::exception_ptr cause);
    std::exception_ptr cause() const { return _cause; }

private:
    std::exception_ptr _cause;
};

// An input that cannot be sent (an empty message).
class FeedbackArgumentError : public std::invalid_argument {
public:
    FeedbackArgumentError(std::string name, const std::string& message)
        : std::invalid_argument("Invalid argument (" + name + "): " + message), _name(std::move(name)) {}
    const std::string& name() const { return _name; }

private:
    std::string _name;
};

// A collector error whose code says the session went stale or was refused:
// "permission-denied", "unauthenticated", "user-token-expired",
// "user-not-found", "user-disabled", "invalid-user-token".
bool isStaleSessionError(std::exception_ptr error);

using FeedbackStep = std::function<Task<void>()>;

// Makes sure a session exists, sends, and on a stale-session error renews the
// session once and sends once more. Every other error goes to the caller.
Task<void> sendRenewingAnonymousSession(FeedbackStep ensureSession, FeedbackStep renewSession, FeedbackStep send);

class FeedbackBackend {
public:
    virtual ~FeedbackBackend() = default;
    // Fails with FeedbackSendException.
    virtual Task<void> send(const FeedbackReport& report) = 0;
};

class FeedbackService {
public:
    using IdGenerator = std::function<std::string()>;
    using Clock = std::function<DateTime()>;

    FeedbackService(std::shared_ptr<FeedbackBackend> backend, IdGenerator newId, Clock now);

    // Builds the report (trimmed message cut at 4000 UTF-16 units, trimmed
    // address or none), sends it and gives it. A blank message fails with
    // FeedbackArgumentError on "message"; a failed send with the backend's error.
    Task<FeedbackReport> submit(std::string message, FeedbackKind kind, FeedbackEnvironment environment,
                                std::string contactEmail);

    // The report submit would send, without sending it.
    FeedbackReport build(const std::string& message, FeedbackKind kind, const FeedbackEnvironment& environment,
                         const std::string& contactEmail) const;

private:
    std::shared_ptr<FeedbackBackend> _backend;
    IdGenerator _newId;
    Clock _now;
};

}  // namespace bramet

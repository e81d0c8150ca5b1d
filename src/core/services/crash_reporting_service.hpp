#pragma once

// Crash reporting: fatal reports of errors nothing caught and non-fatal ones
// that features file for failures they handled, handed to a hosted service.
// Reports carry type names and short codes and the stack, never the text of
// an error message. This build registers no hosted service, so start-up
// always ends with the unavailable service, which records nothing, has no
// switch and never fails. Main thread only.

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/utils/task.hpp"

namespace bramet {

// A fatal report: "Unhandled " and the error's type name.
class SanitizedCrashException : public std::runtime_error {
public:
    explicit SanitizedCrashException(const std::string& typeName)
        : std::runtime_error("Unhandled " + typeName), _typeName(typeName) {}
    const std::string& typeName() const { return _typeName; }

private:
    std::string _typeName;
};

// A handled report: the feature's dotted reason and a short detail code.
class SanitizedHandledException : public std::runtime_error {
public:
    SanitizedHandledException(const std::string& reason, const std::string& detail)
        : std::runtime_error(reason + " [" + detail + "]") {}
};

// The connection to the hosted crash-reporting service. No build ships one
// yet; tests give an in-memory fake.
class FirebaseCrashReportingBackend {
public:
    virtual ~FirebaseCrashReportingBackend() = default;
    virtual Task<> recordError(const std::runtime_error& report, std::string stackTrace, bool fatal) = 0;
    virtual Task<> setCollectionEnabled(bool enabled) = 0;
    virtual Task<> deleteUnsentReports() = 0;
    virtual bool isCollectionEnabled() = 0;
};

class CrashReportingService {
public:
    // Starts the hosted service when `startHosted` gives one (none on this
    // build: the warning "crash_reporting_unavailable" and the unavailable
    // service). Never fails.
    using HostedStarter = std::function<Task<std::shared_ptr<FirebaseCrashReportingBackend>>()>;
    static Task<std::shared_ptr<CrashReportingService>> initializeFirebase(HostedStarter startHosted = {});
    static std::shared_ptr<CrashReportingService> unavailable();

    CrashReportingService(std::shared_ptr<FirebaseCrashReportingBackend> backend, bool available, bool enabled);
    ~CrashReportingService();
    CrashReportingService(const CrashReportingService&) = delete;
    CrashReportingService& operator=(const CrashReportingService&) = delete;

    bool available() const { return _available; }
    bool isEnabled() const { return _backend && _available && _enabled; }

    // The toolkit's hook (an exception escaping a main-loop callback) and the
    // hook for failed tasks nobody awaited; only with a backend.
    void installGlobalHandlers();
    // A handled failure: reason and detail codes, never message texts.
    void recordHandledError(const std::string& reason, const std::string& detail, const std::string& stackTrace);
    // Switching either way deletes the reports not yet sent; a failed step
    // puts the old flag back and fails with the step's error.
    Task<> setEnabled(bool enabled);

    // What the two hooks do with one error (public for tests).
    void onToolkitError(std::exception_ptr error);
    void onUnawaitedError(std::exception_ptr error);

private:
    void recordSafely(Task<> recording);
    void recordFatal(std::exception_ptr error);

    std::shared_ptr<FirebaseCrashReportingBackend> _backend;
    bool _available;
    bool _enabled;
    bool _installed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The type name of a captured error ("std::out_of_range"; "unknown" for
// anything that is no class).
std::string errorTypeName(const std::exception_ptr& error);
// The current call stack, one frame a line.
std::string currentStackTrace();

inline const Provider<CrashReportingService> crashReportingServiceProvider{
    "crashReportingService", [](ProviderScope&) { return CrashReportingService::unavailable(); }};

// The collection switch as the user sees it.
class CrashReportingEnabledNotifier {
public:
    explicit CrashReportingEnabledNotifier(std::shared_ptr<CrashReportingService> service);
    ~CrashReportingEnabledNotifier();
    Observable<AsyncValue<bool>>& state() { return _state; }
    Task<> setEnabled(bool enabled);
    // Reads the service again (the factory reset).
    void refresh();

private:
    std::shared_ptr<CrashReportingService> _service;
    Observable<AsyncValue<bool>> _state;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

inline const Provider<CrashReportingEnabledNotifier> crashReportingEnabledProvider{
    "crashReportingEnabled", [](ProviderScope& scope) {
        return std::make_shared<CrashReportingEnabledNotifier>(scope.share(crashReportingServiceProvider));
    }};

}  // namespace bramet

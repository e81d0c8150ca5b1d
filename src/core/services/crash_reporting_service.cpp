/*
 * Reduces errors to type names or short codes and hands them to a backend. The two hooks set by
 * `installGlobalHandlers()` lead through `recordFatal()`, handled failures come in through
 * `recordHandledError()`, and both end in `recordSafely()`. The notifier wraps the service's
 * switch and publishes its progress as loading, data or error. Service and notifier each own an
 * `_alive` token; hooks and resumed coroutines test a weak copy of it before they touch members.
 */
#include "core/services/crash_reporting_service.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

#include <glibmm/exceptionhandler.h>

#include "core/logging/app_logger.hpp"

namespace bramet {

namespace {

constexpr std::string_view kCrashReportingServiceTag = "CrashReporting";

// The ABI call returns a malloc'd buffer, hence `free`, which also accepts null.
// "St12out_of_range" becomes "std::out_of_range"; a name that can't be decoded is returned as it
// came.
std::string demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && readable ? readable : name;
    std::free(readable);
    return out;
}

// The console line the app prints for an error nothing caught.
void printUncaught(std::string_view where, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        AppLogger::error(std::string("Uncaught exception ") + std::string(where), e, "System");
    } catch (...) {
        AppLogger::error(std::string("Uncaught exception of unknown type ") + std::string(where), "System");
    }
}

}  // namespace

std::string errorTypeName(const std::exception_ptr& error) {
    if (!error) return "unknown";
    try {
        // Rethrowing makes the error the current exception, so the ABI can give its type without a
        // catch clause for each class.
        std::rethrow_exception(error);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : "unknown";
    }
}

std::string currentStackTrace() {
    void* frames[64];
    int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string out;
    // Frame 0 is this function, so it is skipped and the caller is printed as #0. At most 64
    // frames are captured; null symbols give an empty string.
    for (int i = 1; i < count && symbols; ++i) {
        out += "#" + std::to_string(i - 1) + " " + symbols[i] + "\n";
    }
    // The array and its strings are one allocation, so a single `free` releases them all.
    std::free(symbols);
    return out;
}

Task<std::shared_ptr<CrashReportingService>> CrashReportingService::initializeFirebase(HostedStarter startHosted) {
    try {
        // A missing starter, a starter that throws and a null instance all land in the empty catch
        // below and go on to the warning and the unavailable service.
        if (!startHosted) throw std::runtime_error("no hosted crash-reporting service on this build");
        auto backend = co_await startHosted();
        if (!backend) throw std::runtime_error("the hosted service gave no instance");
        // Read before the next line moves `backend` away.
        bool enabled = backend->isCollectionEnabled();
        co_return std::make_shared<CrashReportingService>(std::move(backend), true, enabled);
    } catch (...) {
    }
    AppLogger::warning("crash_reporting_unavailable", kCrashReportingServiceTag);
    co_return unavailable();
}

std::shared_ptr<CrashReportingService> CrashReportingService::unavailable() {
    return std::make_shared<CrashReportingService>(nullptr, false, false);
}

CrashReportingService::CrashReportingService(std::shared_ptr<FirebaseCrashReportingBackend> backend, bool available,
                                             bool enabled)
    : _backend(std::move(backend)), _available(available), _enabled(enabled) {}

// The task hook is taken back here. The toolkit handler stays registered, and passes errors on
// once the token is gone.
CrashReportingService::~CrashReportingService() {
    *_alive = false;
    if (_installed) setUnobservedTaskErrorHook({});
}

void CrashReportingService::recordSafely(Task<> recording) {
    // Started, never awaited by the caller; whatever fails stays here.
    if (!recording.valid()) return;
    recording.onDone([recording] { (void)recording.failed(); });
}

// Callers check `isEnabled()` first, which guarantees a backend. The trace is taken at this point,
// so it shows the way to the hook, not the place of the throw.
void CrashReportingService::recordFatal(std::exception_ptr error) {
    try {
        SanitizedCrashException report(errorTypeName(error));
        recordSafely(_backend->recordError(report, currentStackTrace(), true));
    } catch (...) {
    }
}

void CrashReportingService::installGlobalHandlers() {
    if (!_backend || _installed) return;
    _installed = true;
    std::weak_ptr<bool> alive = _alive;
    // glibmm calls this while the exception is being handled, which is what lets `throw;` and
    // `std::current_exception()` work.
    Glib::add_exception_handler([this, alive] {
        if (alive.expired()) throw;  // the next handler prints it
        onToolkitError(std::current_exception());
    });
    setUnobservedTaskErrorHook([this, alive](std::exception_ptr error) {
        if (!alive.expired()) onUnawaitedError(std::move(error));
    });
}

void CrashReportingService::onToolkitError(std::exception_ptr error) {
    // Printed whether collection is on or off, because this handler ends the exception and no
    // later one will see it.
    printUncaught("in a main loop callback", error);
    if (isEnabled()) recordFatal(std::move(error));
}

void CrashReportingService::onUnawaitedError(std::exception_ptr error) {
    // Off, the error is left to the default handling, which prints it; on, it
    // is recorded instead.
    if (!isEnabled()) {
        printUncaught("in a task nobody awaited", error);
        return;
    }
    recordFatal(std::move(error));
}

void CrashReportingService::recordHandledError(const std::string& reason, const std::string& detail,
                                               const std::string& stackTrace) {
    if (!_backend || !isEnabled()) return;
    try {
        SanitizedHandledException report(reason, detail);
        recordSafely(_backend->recordError(report, stackTrace, false));
    } catch (...) {
    }
}

Task<> CrashReportingService::setEnabled(bool enabled) {
    if (!_backend || !_available) co_return;
    bool previous = _enabled;
    // Flipped before the first wait, so errors that arrive during the switch already follow the
    // new choice.
    _enabled = enabled;
    auto backend = _backend;
    std::weak_ptr<bool> alive = _alive;
    try {
        if (enabled) {
            // The order matters both ways. Switching on clears old reports before collection
            // starts; switching off stops collection first, so no new report follows the deletion.
            co_await backend->deleteUnsentReports();
            co_await backend->setCollectionEnabled(true);
        } else {
            co_await backend->setCollectionEnabled(false);
            co_await backend->deleteUnsentReports();
        }
    } catch (...) {
        if (!alive.expired()) _enabled = previous;
        throw;
    }
}

CrashReportingEnabledNotifier::CrashReportingEnabledNotifier(std::shared_ptr<CrashReportingService> service)
    : _service(std::move(service)), _state(AsyncValue<bool>::data(_service && _service->isEnabled())) {}

CrashReportingEnabledNotifier::~CrashReportingEnabledNotifier() {
    *_alive = false;
}

void CrashReportingEnabledNotifier::refresh() {
    _state.set(AsyncValue<bool>::data(_service && _service->isEnabled()));
}

Task<> CrashReportingEnabledNotifier::setEnabled(bool enabled) {
    if (!_service) co_return;
    // Loading carries the previous value along, so the switch has something to show meanwhile.
    _state.set(AsyncValue<bool>::loading(_state.get().value()));
    std::weak_ptr<bool> alive = _alive;
    auto service = _service;
    std::string failure;
    try {
        co_await service->setEnabled(enabled);
    } catch (const std::exception& e) {
        failure = e.what();
        if (failure.empty()) failure = "switch failed";
    } catch (...) {
        failure = "switch failed";
    }
    if (alive.expired()) co_return;
    if (failure.empty()) {
        _state.set(AsyncValue<bool>::data(service->isEnabled()));
    } else {
        // The value comes from the service, which has put its old flag back by now, so the error
        // state shows the setting in force.
        _state.set(AsyncValue<bool>::error(failure, service->isEnabled()));
    }
}

}  // namespace bramet

/*
 * Wires the feedback channel into the provider scope: a service over HTTP when the environment
 * names a usable collector, and a reader that gathers the installation's details on a worker. The
 * two are independent; a caller passes the details it has read to the service's submit.
 */
#include "features/feedback/presentation/feedback_providers.hpp"

#include <sys/utsname.h>

#include <glib.h>

#include "core/data/network/soup_http_client.hpp"
#include "core/logging/app_logger.hpp"
#include "core/providers/worker_task.hpp"
#include "core/utils/app_version.hpp"
#include "core/utils/uuid.hpp"
#include "features/feedback/data/http_feedback_backend.hpp"

namespace bramet {

const Provider<FeedbackService> feedbackServiceProvider{
    "feedbackService", [](ProviderScope&) -> std::shared_ptr<FeedbackService> {
        const std::string baseUrl = feedbackBaseUrlSetting();
        // A null service means the channel is not available, so users of the provider have to
        // check for it. An unset address gives no log line, a malformed one gives a warning.
        if (baseUrl.empty()) return nullptr;
        if (!isHttpUrl(baseUrl)) {
            AppLogger::warning("feedback unavailable: the collector address is not an http or https address",
                               "Feedback");
            return nullptr;
        }
        auto backend = std::make_shared<HttpFeedbackBackend>(std::make_shared<SoupHttpClient>(), baseUrl);
        return std::make_shared<FeedbackService>(backend, [] { return newUuid(); },
                                                 [] { return DateTime::nowLocal(); });
    }};

const Provider<FeedbackEnvironmentReader> feedbackEnvironmentProvider{
    "feedbackEnvironment", [](ProviderScope&) {
        return std::make_shared<FeedbackEnvironmentReader>(
            [](std::string locale) { return readPlatformFeedbackEnvironment(std::move(locale)); });
    }};

Task<FeedbackEnvironment> readPlatformFeedbackEnvironment(std::string locale) {
    // The system's name comes from /etc/os-release: a file read, so not on the main loop.
    return runOnWorkerThread([locale] {
        FeedbackEnvironment environment;
        environment.appVersion = std::string(appVersionText());
        environment.buildNumber = "1";
        environment.platform = "linux";
        std::string os;
        // GLib returns an allocated string or null, so it is copied and then freed.
        if (gchar* pretty = g_get_os_info(G_OS_INFO_KEY_PRETTY_NAME)) {
            os = pretty;
            g_free(pretty);
        }
        struct utsname names {};
        // With the name "Distro 12" and release "6.1.0" the text is "Distro 12 (Linux 6.1.0)";
        // without a name it is "(Linux 6.1.0)", and with neither it falls back to "Linux".
        if (uname(&names) == 0) os += (os.empty() ? "" : " ") + std::string("(Linux ") + names.release + ")";
        environment.osVersion = os.empty() ? "Linux" : os;
        environment.deviceModel = "linux desktop";
        environment.locale = locale;
        return environment;
    });
}

}  // namespace bramet

/*
 * Answers stop requests synchronously and ties the service's final stop to its shared pointer's
 * deleter.
 */
#include "features/search/presentation/voice_input_service.hpp"

namespace bramet {

void SilentVoiceInputService::stop(std::function<void()> done) {
    if (done) done();
}

const Provider<VoiceInputService> voiceInputServiceProvider{
    "voiceInputService", [](ProviderScope&) {
        return std::shared_ptr<VoiceInputService>(new SilentVoiceInputService, [](VoiceInputService* service) {
            // Passes no callback, so stop() must accept an empty `done`.
            service->stop();
            delete service;
        });
    }};

}  // namespace bramet

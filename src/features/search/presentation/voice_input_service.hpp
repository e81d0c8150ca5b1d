#pragma once

// Voice input of the search screen. This desktop has no speech recogniser,
// so the screen shows no microphone control and never starts listening; the
// service exists so that whatever asks it to stop (the screen's scope going
// away) is answered at once. Main thread only.

#include <functional>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class VoiceInputService {
public:
    virtual ~VoiceInputService() = default;
    // Tells the recogniser to stop; `done` runs once it has been told. Never
    // fails: a recogniser that refuses is ignored.
    virtual void stop(std::function<void()> done = nullptr) = 0;
};

// No recogniser on this system: stopping has nothing to stop.
class SilentVoiceInputService : public VoiceInputService {
public:
    void stop(std::function<void()> done = nullptr) override;
};

// App-wide, made on first read; stopped when the scope lets it go.
extern const Provider<VoiceInputService> voiceInputServiceProvider;

}  // namespace bramet

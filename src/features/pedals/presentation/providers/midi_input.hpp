#pragma once

// The app's one client of the MIDI channel "app.bramet/midi": every trigger
// the platform hears comes out as a MidiPress to every subscriber. The
// platform listens only while someone subscribes ("listen" on the first
// subscriber, "cancel" when the last leaves). Without a platform side the
// presses simply never come. Main thread only.

#include <functional>
#include <map>
#include <memory>

#include "core/platform/platform_channels.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/pedals/domain/midi_trigger.hpp"

namespace bramet {

inline constexpr const char* kMidiChannel = "app.bramet/midi";

class MidiInput {
public:
    using Listener = std::function<void(const MidiPress&)>;

    // Ends its subscription when destroyed.
    class Subscription {
    public:
        Subscription(std::weak_ptr<MidiInput*> input, int id) : _input(std::move(input)), _id(id) {}
        ~Subscription();
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        std::weak_ptr<MidiInput*> _input;
        int _id;
    };

    explicit MidiInput(PlatformChannels& channels);
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    [[nodiscard]] std::unique_ptr<Subscription> subscribe(Listener listener);
    // While a press is handed out: true for the first subscriber that acts
    // on it, false for every later one (outside a delivery: true). One press turns one page, however
    // many screens hear it (the page it turns to may be listening too).
    bool claimPress();
    std::size_t subscriberCount() const { return _listeners.size(); }

    // An "onMidi" call from the platform: its "data" bytes parsed, one press
    // per trigger. Untrusted: any other shape is ignored.
    engine::MethodResponse receive(const engine::MethodCall& call);

private:
    void unsubscribe(int id);
    void startListening();
    void stopListening();

    PlatformChannels& _channels;
    std::map<int, Listener> _listeners;
    int _nextId = 1;
    bool _claimed = false;
    bool _delivering = false;
    std::shared_ptr<MidiInput*> _self;
};

extern const Provider<MidiInput> midiInputProvider;

}  // namespace bramet

/*
 * Turns MIDI messages from the platform channel into presses and hands them to the subscribers.
 * The first subscription installs the channel handler and sends "listen"; when the last token is
 * destroyed, the handler goes and "cancel" is sent. An incoming call runs through receive, which
 * checks its shape, parses the bytes and calls the listeners one trigger at a time, while
 * claimPress lets one of them take the press.
 */
#include "features/pedals/presentation/providers/midi_input.hpp"

#include <cstdint>
#include <vector>

#include "core/logging/app_logger.hpp"

namespace bramet {

const Provider<MidiInput> midiInputProvider{
    "midiInput", [](ProviderScope& scope) { return std::make_shared<MidiInput>(scope.get(platformChannelsProvider)); }};

MidiInput::Subscription::~Subscription() {
    // The token can outlive the input: the lock then fails and there is nothing left to
    // unsubscribe from.
    if (auto input = _input.lock()) (*input)->unsubscribe(_id);
}

MidiInput::MidiInput(PlatformChannels& channels) : _channels(channels), _self(std::make_shared<MidiInput*>(this)) {}

MidiInput::~MidiInput() {
    if (!_listeners.empty()) _channels.setIncomingHandler(kMidiChannel, {});
}

std::unique_ptr<MidiInput::Subscription> MidiInput::subscribe(Listener listener) {
    const int id = _nextId++;
    _listeners.emplace(id, std::move(listener));
    // Each id is new, so emplace adds an entry and a size of 1 means the list was empty; a second
    // subscriber sends no further "listen".
    if (_listeners.size() == 1) startListening();
    return std::make_unique<Subscription>(_self, id);
}

void MidiInput::unsubscribe(int id) {
    // erase gives 0 for an unknown id, so a repeated call sends no second "cancel".
    if (_listeners.erase(id) && _listeners.empty()) stopListening();
}

void MidiInput::startListening() {
    std::weak_ptr<MidiInput*> self = _self;
    // Installed before "listen" goes out, so the first message finds it in place. It holds the
    // input weakly and still replies once the input is gone.
    _channels.setIncomingHandler(kMidiChannel, [self](const engine::MethodCall& call, engine::MethodReply reply) {
        auto input = self.lock();
        reply(input ? (*input)->receive(call) : engine::MethodResponse::success());
    });
    _channels.invoke(kMidiChannel, {"listen", nullptr}, [](engine::MethodResponse response) {
        if (response.isSuccess()) return;
        const std::string why = response.kind == engine::MethodResponse::Kind::notImplemented
                                    ? std::string("MissingPluginException(No implementation found for method listen on "
                                                  "channel app.bramet/midi)")
                                    : response.errorCode + ": " + response.errorMessage;
        AppLogger::debug("MIDI non disponibile: " + why);
    });
}

bool MidiInput::claimPress() {
    if (!_delivering) return true;
    if (_claimed) return false;
    _claimed = true;
    return true;
}

void MidiInput::stopListening() {
    _channels.setIncomingHandler(kMidiChannel, {});
    _channels.invoke(kMidiChannel, {"cancel", nullptr}, [](engine::MethodResponse) {});
}

engine::MethodResponse MidiInput::receive(const engine::MethodCall& call) {
    if (call.method != "onMidi") return engine::MethodResponse::success();
    const auto& args = call.arguments;
    if (!args.is_object()) return engine::MethodResponse::success();
    auto data = args.find("data");
    if (data == args.end()) return engine::MethodResponse::success();
    // Bytes come as a JSON array of numbers 0-255, or as binary.
    std::vector<std::uint8_t> bytes;
    if (data->is_binary()) {
        bytes.assign(data->get_binary().begin(), data->get_binary().end());
    } else if (data->is_array()) {
        for (const auto& b : *data) {
            // Checked before the cast, which would turn 256 into 0. One bad element drops the
            // whole message.
            if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
                return engine::MethodResponse::success();
            }
            bytes.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
        }
    } else {
        return engine::MethodResponse::success();
    }
    std::string device;
    if (auto d = args.find("device"); d != args.end() && !d->is_null()) {
        if (!d->is_string()) return engine::MethodResponse::error("bad-arguments", "device is not text");
        device = d->get<std::string>();
    }
    for (const auto& trigger : parseMidiPresses(bytes)) {
        const MidiPress press{trigger, device};
        // Reset for each trigger, so two presses in one message can each be claimed once.
        _claimed = false;
        _delivering = true;
        // A listener may subscribe or leave while it runs: walk a copy.
        auto listeners = _listeners;
        for (auto& [id, listener] : listeners) {
            // A listener removed earlier in this round is still in the copy but must not run; one
            // added in this round first hears the next trigger.
            if (_listeners.count(id)) listener(press);
        }
        _delivering = false;
    }
    return engine::MethodResponse::success();
}

}  // namespace bramet

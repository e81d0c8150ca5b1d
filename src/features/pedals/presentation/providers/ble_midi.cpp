/*
 * Translates between the app's tasks and signals and the messages of one platform channel. Most
 * outgoing requests go through call(), which turns a failure into a null value that each method
 * then reads as its own fallback. The chooser talks to the channel directly, because its answer is
 * parsed into a pedal. Messages from the platform arrive at receive(), which passes the address on
 * through one of the two signals.
 */
#include "features/pedals/presentation/providers/ble_midi.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

#include "core/logging/app_logger.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/timer_source.hpp"

namespace bramet {

namespace {

constexpr std::chrono::seconds kConnectFor{20};

// Only makes text for the debug log; callers never see which kind of failure it was.
std::string failureText(const std::string& method, const engine::MethodResponse& response) {
    if (response.kind == engine::MethodResponse::Kind::notImplemented) {
        return "MissingPluginException(No implementation found for method " + method + " on channel " +
               kBleMidiChannel + ")";
    }
    return "PlatformException(" + response.errorCode + ", " + response.errorMessage + ")";
}

// Starting from an explicit array keeps an empty input as [], where a default JSON value would be
// sent as null.
nlohmann::json addressList(const std::vector<std::string>& addresses) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : addresses) list.push_back(a);
    return list;
}

}  // namespace

const Provider<BleMidi> bleMidiProvider{"bleMidi", [](ProviderScope& scope) {
    return std::make_shared<BleMidi>(scope.get(platformChannelsProvider), scope.get(timerSourceProvider));
}};

BleMidi::BleMidi(PlatformChannels& channels, TimerSource& timers)
    : _channels(channels), _timers(timers), _self(std::make_shared<BleMidi*>(this)) {
    // The handler holds only a weak pointer, so a message that still reaches it after this object
    // is gone gets a plain success and touches nothing.
    std::weak_ptr<BleMidi*> self = _self;
    _channels.setIncomingHandler(kBleMidiChannel, [self](const engine::MethodCall& call, engine::MethodReply reply) {
        auto ble = self.lock();
        reply(ble ? (*ble)->receive(call) : engine::MethodResponse::success());
    });
}

// Uses the channels once more, so they must outlive this object.
BleMidi::~BleMidi() { _channels.setIncomingHandler(kBleMidiChannel, {}); }

// Unknown methods are answered with success and ignored; a known one whose argument isn't text
// gets an error and emits nothing. The signal's listeners run before the reply is returned.
engine::MethodResponse BleMidi::receive(const engine::MethodCall& call) {
    const bool appeared = call.method == "onAppeared";
    if (!appeared && call.method != "onDisconnected") return engine::MethodResponse::success();
    if (!call.arguments.is_string()) return engine::MethodResponse::error("bad-arguments", "address is not text");
    const std::string address = call.arguments.get<std::string>();
    (appeared ? _appearances : _disconnections).emit(address);
    return engine::MethodResponse::success();
}

// Completes with null on failure, which looks the same as a successful answer that carries null.
// Callers therefore have to check the type before they use the value.
Task<nlohmann::json> BleMidi::call(std::string method, nlohmann::json argument) {
    Completer<nlohmann::json> done;
    // The method name is copied, not moved, because the callback needs it for the log.
    _channels.invoke(kBleMidiChannel, {method, std::move(argument)},
                     [done, method](engine::MethodResponse response) mutable {
                         if (response.isSuccess()) {
                             done.complete(std::move(response.value));
                             return;
                         }
                         AppLogger::debug("Bluetooth MIDI: " + method + " non riuscito: " +
                                          failureText(method, response));
                         done.complete(nullptr);
                     });
    return done.task();
}

Task<bool> BleMidi::isSupported() {
    // Temporaries stay out of co_await expressions: g++ 12 may destroy them twice.
    auto asking = call("isSupported", nullptr);
    const nlohmann::json answer = co_await asking;
    // get<bool>() throws on anything but a boolean, and a failed call gives null, so the type is
    // tested first.
    co_return answer.is_boolean() && answer.get<bool>();
}

// The time limit only ends the caller's wait; no message goes to the platform when it runs out.
Task<bool> BleMidi::connect(std::string address) {
    // Whichever comes first, the answer or the time limit; the other is dropped.
    Completer<bool> done;
    // The handle is shared so that the answer's callback, which may run long after this function
    // has returned, can still cancel the timer.
    auto timer = std::shared_ptr<TimerHandle>(_timers.startOneShot(kConnectFor, [done]() mutable {
        done.complete(false);
    }));
    auto answer = call("connect", address);
    answer.onDone([done, answer, timer]() mutable {
        timer->cancel();
        const nlohmann::json& value = answer.result();
        done.complete(value.is_boolean() && value.get<bool>());
    });
    return done.task();
}

// The answer is awaited but not looked at, so the task ends the same way whether the platform
// succeeded or failed. The list calls below work alike.
Task<void> BleMidi::disconnect(std::string address) {
    auto answer = call("disconnect", address);
    co_await answer;
}

Task<void> BleMidi::observe(std::vector<std::string> addresses) {
    auto answer = call("observe", addressList(addresses));
    co_await answer;
}

Task<void> BleMidi::unobserve(std::vector<std::string> addresses) {
    auto answer = call("unobserve", addressList(addresses));
    co_await answer;
}

// An empty list is sent as well, and means that no pedal is remembered.
Task<void> BleMidi::prune(std::vector<std::string> addresses) {
    auto answer = call("prune", addressList(addresses));
    co_await answer;
}

// Unlike connect(), this has no time limit: the task stays open until the platform answers.
Task<std::optional<BleMidiPedal>> BleMidi::choose(std::string language) {
    Completer<std::optional<BleMidiPedal>> done;
    _channels.invoke(kBleMidiChannel, {"choose", {{"language", language}}}, [done](engine::MethodResponse response) mutable {
        if (!response.isSuccess()) {
            AppLogger::debug("Selettore Bluetooth MIDI non disponibile: " + failureText("choose", response));
            done.complete(std::nullopt);
            return;
        }
        done.complete(BleMidiPedal::fromJson(response.value));
    });
    return done.task();
}

}  // namespace bramet

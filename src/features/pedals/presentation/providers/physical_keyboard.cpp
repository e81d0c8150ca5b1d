/*
 * Sends small questions to the platform's keyboard channel and turns its answers into plain
 * values. The two yes/no calls share askBool, while lastKeyDevice passes its answer through
 * deviceOf, which throws on wrongly typed fields. Failed or malformed answers end in a debug line
 * and a false or empty value, so the caller's callback runs for those too.
 */
#include "features/pedals/presentation/providers/physical_keyboard.hpp"

#include "core/logging/app_logger.hpp"

namespace bramet {

const Provider<PhysicalKeyboard> physicalKeyboardProvider{"physicalKeyboard", [](ProviderScope& scope) {
    return std::make_shared<PhysicalKeyboard>(scope.get(platformChannelsProvider));
}};

namespace {

std::string keyboardFailureText(const engine::MethodResponse& response, const char* method) {
    if (response.kind == engine::MethodResponse::Kind::notImplemented) {
        return std::string("MissingPluginException(No implementation found for method ") + method +
               " on channel app.bramet/keyboard)";
    }
    return "PlatformException(" + response.errorCode + ", " + response.errorMessage + ")";
}

// method and failure are kept as bare pointers until the answer comes, so they must outlive the
// call; string literals do.
void askBool(PlatformChannels& channels, const char* method, const char* failure,
             std::function<void(bool)> done) {
    channels.invoke(kKeyboardChannel, {method, nullptr},
                    [method, failure, done = std::move(done)](engine::MethodResponse response) {
                        // Null is accepted as a quiet false. A value such as the number 1 is
                        // logged as "not a boolean" and also gives false.
                        if (!response.isSuccess() || !(response.value.is_null() || response.value.is_boolean())) {
                            AppLogger::debug(failure + (response.isSuccess() ? std::string("not a boolean")
                                                                             : keyboardFailureText(response, method)));
                            done(false);
                            return;
                        }
                        done(response.value.is_boolean() && response.value.get<bool>());
                    });
}

}  // namespace

// Tells a missing device from a malformed one: no object, or a missing, null or empty id, gives
// none, while an id or name of the wrong type throws. The name is checked before the empty id, so
// a numeric name throws even when the id is "".
std::optional<KeyDevice> PhysicalKeyboard::deviceOf(const nlohmann::json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto id = answer.find("id");
    if (id == answer.end() || id->is_null()) return std::nullopt;
    if (!id->is_string()) throw std::invalid_argument("id is not text");
    auto name = answer.find("name");
    if (name != answer.end() && !name->is_null() && !name->is_string()) throw std::invalid_argument("name is not text");
    if (id->get<std::string>().empty()) return std::nullopt;
    auto main = answer.find("main");
    // A missing or null name becomes "", and "main" counts only when it is a real boolean true.
    return KeyDevice{id->get<std::string>(), name != answer.end() && name->is_string() ? name->get<std::string>() : "",
                     main != answer.end() && main->is_boolean() && main->get<bool>()};
}

void PhysicalKeyboard::lastKeyDevice(std::function<void(std::optional<KeyDevice>)> done) const {
    _channels.invoke(kKeyboardChannel, {"lastKeyDevice", nullptr},
                     [done = std::move(done)](engine::MethodResponse response) {
                         std::optional<KeyDevice> device;
                         // A failed response and a malformed answer both end in the one catch
                         // below. done is called after it, outside the try, so it runs once per
                         // answer and an exception of its own is not logged as a platform failure.
                         try {
                             if (!response.isSuccess()) throw std::runtime_error(keyboardFailureText(response, "lastKeyDevice"));
                             device = deviceOf(response.value);
                         } catch (const std::exception& e) {
                             AppLogger::debug(std::string("Dispositivo del tasto non rilevabile: ") + e.what());
                             device.reset();
                         }
                         done(device);
                     });
}

void PhysicalKeyboard::isConnected(std::function<void(bool)> done) const {
    askBool(_channels, "hasHardKeyboard", "Tastiera fisica non rilevabile: ", std::move(done));
}

void PhysicalKeyboard::openSettings(std::function<void(bool)> done) const {
    askBool(_channels, "openKeyboardSettings", "Impostazioni della tastiera non apribili: ", std::move(done));
}

}  // namespace bramet

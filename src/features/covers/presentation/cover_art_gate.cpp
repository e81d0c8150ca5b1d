/*
 * Tells whether automatic fetching is on: at once when the settings are no longer loading,
 * otherwise through completers queued behind a single signal connection. The first value that is
 * not loading answers them all, and destruction answers those left with false.
 */
#include "features/covers/presentation/cover_art_gate.hpp"

namespace bramet {

AutoFetchGate::~AutoFetchGate() {
    _connection.disconnect();
    for (auto& waiting : _waiting) waiting.complete(false);
}

bool AutoFetchGate::allows(const AsyncValue<AppSettings>& settings) {
    if (!settings.hasData()) return false;
    const AppSettings& value = *settings.value();
    return value.showCovers && value.autoFetchCovers;
}

Task<bool> AutoFetchGate::allowed() {
    Completer<bool> answer;
    if (!_settings.get().isLoading()) {
        answer.complete(allows(_settings.get()));
        return answer.task();
    }
    _waiting.push_back(answer);
    if (!_connection.connected()) {
        _connection = _settings.signalChanged().connect([this](const AsyncValue<AppSettings>& value) {
            if (value.isLoading()) return;
            _connection.disconnect();
            // Emptied before anyone is answered: a resumed waiter may call allowed again, which
            // must not change the list being walked.
            auto waiting = std::move(_waiting);
            _waiting.clear();
            for (auto& w : waiting) w.complete(allows(value));
        });
    }
    return answer.task();
}

}  // namespace bramet

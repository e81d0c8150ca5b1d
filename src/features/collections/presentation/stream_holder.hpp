#pragma once

// An app-wide holder fed by one repository stream: loading until the first
// emission, then each value or error as it arrives (an error keeps the last
// value). Subscribes on construction, for its whole life. Main thread only.

#include <functional>
#include <utility>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

template <typename T>
class StreamHolder {
public:
    using Subscribe = std::function<StreamSubscription(StreamListener<T>)>;

    explicit StreamHolder(const Subscribe& subscribe) {
        _subscription = subscribe([this](Outcome<T> outcome) {
            if (outcome.ok()) {
                _state.set(AsyncValue<T>::data(std::move(outcome.value())));
            } else {
                _state.set(AsyncValue<T>::failure(outcome.error(), _state.get().value()));
            }
        });
    }
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    Observable<AsyncValue<T>>& state() { return _state; }
    const AsyncValue<T>& value() const { return _state.get(); }

private:
    Observable<AsyncValue<T>> _state{AsyncValue<T>::loading()};
    StreamSubscription _subscription;
};

}  // namespace bramet

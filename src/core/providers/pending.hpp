#pragma once

// A result that arrives later, once: what a sheet or dialog gives when it
// closes. The first complete() wins; later ones are ignored. Copies share the
// same result. Main thread only.
//
//   showPicker(...).then(*this, [this](const std::optional<Key>& key) { ... });
//
// then(owner, slot) drops the slot when `owner` (a widget or other
// sigc::trackable) dies first, so a closed screen is never called back.

#include <sigc++/adaptors/track_obj.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace bramet {

template <typename T>
class Pending {
public:
    using Slot = std::function<void(const T&)>;

    Pending() : _state(std::make_shared<State>()) {}

    // A pending value that is complete already.
    static Pending completed(T value) {
        Pending p;
        p.complete(std::move(value));
        return p;
    }

    // Returns false when the result was set before.
    bool complete(T value) const {
        if (_state->result) return false;
        _state->result.emplace(std::move(value));
        // Slots may add slots or drop the last copy of this Pending.
        auto state = _state;
        state->done.emit(*state->result);
        state->done.clear();
        return true;
    }

    bool isComplete() const { return _state->result.has_value(); }
    const std::optional<T>& result() const { return _state->result; }

    // Calls `slot` with the result: at once when it is known, else when it
    // arrives, unless `owner` died before.
    void then(sigc::trackable& owner, Slot slot) const {
        if (_state->result) {
            slot(*_state->result);
            return;
        }
        _state->done.connect(sigc::track_obj(std::move(slot), owner));
    }
    // For callers that outlive the result by construction (tests, holders).
    void then(Slot slot) const {
        if (_state->result) {
            slot(*_state->result);
            return;
        }
        _state->done.connect(std::move(slot));
    }

private:
    struct State {
        std::optional<T> result;
        sigc::signal<void(const T&)> done;
    };
    std::shared_ptr<State> _state;
};

}  // namespace bramet

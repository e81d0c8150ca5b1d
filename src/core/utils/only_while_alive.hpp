#pragma once

#include <memory>
#include <type_traits>

#include "core/utils/task.hpp"

namespace bramet {

// `task`'s outcome, handed on only while `owner` lives. Once the owner is gone
// the returned task never finishes, so no coroutine waiting on it resumes into
// an object that was freed meanwhile (a timer or a reply arriving after the
// service that asked for it was torn down). Such a waiter's frame stays
// suspended: acceptable, since it happens only once its owner is gone.
template <typename T>
Task<T> onlyWhileAlive(Task<T> task, std::weak_ptr<const void> owner) {
    Completer<T> gate;
    task.onDone([task, gate, owner]() mutable {
        const bool failed = task.failed();  // an error read here is not an unobserved one
        if (owner.expired()) return;
        if (failed) {
            try {
                task.result();
            } catch (...) {
                gate.fail(std::current_exception());
            }
        } else if constexpr (std::is_void_v<T>) {
            gate.complete();
        } else {
            gate.complete(task.result());
        }
    });
    return gate.task();
}

}  // namespace bramet

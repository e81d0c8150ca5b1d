#pragma once

// A small eager coroutine task for work that waits on the main loop (network
// requests, timers) without blocking it.
//
//     Task<int> lookup() { auto response = co_await client.get(request); co_return response.status; }
//
// - A task starts running at once, up to its first wait; `co_await` on it
//   gives its value or rethrows its error. Several coroutines may await one
//   task (a shared pending lookup), and a finished task can be awaited again.
// - `Completer<T>` finishes a task from a callback (a GLib async operation).
// - `co_await std::move(task)` hands the value on without a copy when the
//   awaiting coroutine is the task's only holder.
// - Continuations are resumed inline by whoever finishes the task, so
//   everything stays on the thread that finishes it: the main thread in this
//   app. Not thread-safe.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace bramet {

// Called with the error of a task that failed and was dropped without anyone
// reading its result (an asynchronous error nobody awaited). None by default:
// such errors then go unseen. Crash reporting installs one.
using UnobservedTaskErrorHook = std::function<void(std::exception_ptr)>;

namespace detail {

inline UnobservedTaskErrorHook& unobservedTaskErrorHook() {
    static UnobservedTaskErrorHook hook;
    return hook;
}

template <typename T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct TaskState {
    std::optional<TaskValue<T>> value;
    std::exception_ptr error;
    bool done = false;
    bool observed = false;
    std::vector<std::coroutine_handle<>> waiters;
    std::vector<std::function<void()>> callbacks;

    TaskState() = default;
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;
    ~TaskState() {
        if (error && !observed && unobservedTaskErrorHook()) unobservedTaskErrorHook()(error);
    }

    // Resumes the waiters, then runs the callbacks. `self` is let go of
    // before anyone is resumed: a coroutine's last step hands over the
    // frame's own reference, so a waiter that is then the state's only
    // holder can take the value instead of copying it.
    static void finish(std::shared_ptr<TaskState> self) {
        self->done = true;
        auto resumeList = std::move(self->waiters);
        auto callbackList = std::move(self->callbacks);
        self->waiters.clear();
        self->callbacks.clear();
        self.reset();
        for (auto handle : resumeList) handle.resume();
        for (auto& callback : callbackList) callback();
    }
};

}  // namespace detail

template <typename T>
class Completer;

template <typename T = void>
class Task {
public:
    using State = detail::TaskState<T>;

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();

        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            template <typename P>
            void await_suspend(std::coroutine_handle<P> handle) noexcept {
                // The frame goes first: a resumed waiter may drop the last
                // reference to anything this coroutine held.
                auto keep = std::move(handle.promise().state);
                handle.destroy();
                State::finish(std::move(keep));
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    struct ValuePromise : PromiseBase {
        template <typename U>
        void return_value(U&& value) {
            this->state->value.emplace(std::forward<U>(value));
        }
    };
    struct VoidPromise : PromiseBase {
        void return_void() { this->state->value.emplace(); }
    };
    using promise_type = std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : _state(std::move(state)) {}

    bool valid() const { return _state != nullptr; }
    bool done() const { return _state && _state->done; }
    bool failed() const {
        if (done() && _state->error) _state->observed = true;
        return done() && _state->error != nullptr;
    }

    // The value of a finished task; rethrows its error.
    decltype(auto) result() const {
        _state->observed = true;
        if (_state->error) std::rethrow_exception(_state->error);
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*_state->value);
    }

    // Runs `callback` once the task has finished (at once when it has).
    void onDone(std::function<void()> callback) const {
        if (_state->done) {
            callback();
        } else {
            _state->callbacks.push_back(std::move(callback));
        }
    }

    // `co_await std::move(task)` takes the task's state: when no one else
    // holds it then (no other copy of the task, no completer) the value is
    // moved out instead of copied, so a large result handed up a chain of
    // coroutines is not copied at each step.
    struct Awaiter {
        std::shared_ptr<State> state;
        bool taking = false;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() {
            state->observed = true;
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) {
                if (taking && state.use_count() == 1) return std::move(*state->value);
                return *state->value;
            }
        }
    };
    Awaiter operator co_await() const& { return Awaiter{_state}; }
    Awaiter operator co_await() && { return Awaiter{std::move(_state), true}; }

private:
    std::shared_ptr<State> _state;
};

// Replaces the hook for errors nobody awaited; returns the previous one.
inline UnobservedTaskErrorHook setUnobservedTaskErrorHook(UnobservedTaskErrorHook hook) {
    auto previous = std::move(detail::unobservedTaskErrorHook());
    detail::unobservedTaskErrorHook() = std::move(hook);
    return previous;
}

// Finishes a task from outside a coroutine. Finishing twice is ignored, so a
// time-out and a late answer cannot both complete one request.
template <typename T = void>
class Completer {
public:
    Completer() : _state(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> task() const { return Task<T>(_state); }
    bool finished() const { return !_state || _state->done; }

    template <typename... U>
    void complete(U&&... value) {
        if (_state->done) return;
        _state->value.emplace(std::forward<U>(value)...);
        detail::TaskState<T>::finish(_state);
    }
    // Completes the task and lets go of it before anyone is resumed, so a
    // waiter that is then its only holder takes the value without a copy.
    // The completer is spent afterwards: only `finished()` may be asked.
    template <typename... U>
    void completeAndRelease(U&&... value) {
        if (!_state || _state->done) return;
        _state->value.emplace(std::forward<U>(value)...);
        detail::TaskState<T>::finish(std::move(_state));
    }
    void fail(std::exception_ptr error) {
        if (_state->done) return;
        _state->error = std::move(error);
        detail::TaskState<T>::finish(_state);
    }

private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

// A task that has already finished with `value`.
template <typename T>
Task<std::decay_t<T>> readyTask(T&& value) {
    Completer<std::decay_t<T>> completer;
    completer.complete(std::forward<T>(value));
    return completer.task();
}

inline Task<void> readyTask() {
    Completer<void> completer;
    completer.complete();
    return completer.task();
}

}  // namespace bramet

#pragma once

// The first 50 songs of the current collection, read once so the home
// screen can paint before the whole library has loaded. Lives only while a
// screen holds it: holding a new one reads again. Main thread only.

#include <memory>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/presentation/score_list_controller.hpp"

namespace bramet {

class LibraryFirstPage {
public:
    explicit LibraryFirstPage(ScoreRepository& repository);
    ~LibraryFirstPage() { *_alive = false; }
    LibraryFirstPage(const LibraryFirstPage&) = delete;
    LibraryFirstPage& operator=(const LibraryFirstPage&) = delete;

    Observable<AsyncValue<LibraryList>>& state() { return _state; }
    const AsyncValue<LibraryList>& value() const { return _state.get(); }

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    Observable<AsyncValue<LibraryList>> _state{AsyncValue<LibraryList>::loading()};
};

// Hands out the first page: the one being watched, or a fresh read when
// nobody watches one any more.
class LibraryFirstPageSource {
public:
    explicit LibraryFirstPageSource(ScoreRepository& repository) : _repository(repository) {}
    std::shared_ptr<LibraryFirstPage> watch();

private:
    ScoreRepository& _repository;
    std::weak_ptr<LibraryFirstPage> _watched;
};

}  // namespace bramet

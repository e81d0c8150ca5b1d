/*
 * Holds the library filters in one observable that the provider shares across a scope: readers
 * take value() or watch state(), and writers replace the whole set.
 */
#pragma once

#include "core/providers/observable.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/library_filters.hpp"

namespace bramet {

// The run's library filters: start empty, replaced whole, never stored.
class LibraryFiltersNotifier {
public:
    Observable<LibraryFilters>& state() { return _state; }
    const LibraryFilters& value() const { return _state.get(); }
    void set(LibraryFilters next) { _state.set(std::move(next)); }
    // Gives back the stored value after the reset, so the caller can go on with the empty filters
    // without a second read.
    const LibraryFilters& clear() {
        _state.set(LibraryFilters::empty());
        return _state.get();
    }

private:
    Observable<LibraryFilters> _state{LibraryFilters::empty()};
};

inline const Provider<LibraryFiltersNotifier> libraryFiltersProvider{
    "libraryFilters", [](ProviderScope&) { return std::make_shared<LibraryFiltersNotifier>(); }};

}  // namespace bramet

/*
 * Requests the library's first page once, on construction, and publishes it as data or as an error
 * message; a reply that finds `_alive` false is dropped.
 */
#include "features/scores/presentation/library/library_first_page.hpp"

namespace bramet {

LibraryFirstPage::LibraryFirstPage(ScoreRepository& repository) {
    repository.getLibraryFirstPage([alive = _alive, this](Outcome<std::vector<Score>> outcome) {
        if (!*alive) return;
        if (outcome.ok()) {
            _state.set(AsyncValue<LibraryList>::data(
                std::make_shared<const std::vector<Score>>(std::move(outcome.value()))));
        } else {
            _state.set(AsyncValue<LibraryList>::error(outcome.errorMessage()));
        }
    });
}

}  // namespace bramet

/*
 * Runs one repository read per page and publishes its outcome in the page's state, while the
 * source shares that page among its current holders through a weak pointer.
 */
#include "features/songs/presentation/library_first_page.hpp"

namespace bramet {

LibraryFirstPage::LibraryFirstPage(ScoreRepository& repository) {
    // The lambda shares the flag, so an answer arriving after the page is destroyed is dropped.
    repository.getLibraryFirstPage([alive = _alive, this](Outcome<std::vector<Score>> outcome) {
        if (!*alive) return;
        if (outcome.ok()) {
            _state.set(AsyncValue<LibraryList>::data(
                std::make_shared<const std::vector<Score>>(std::move(outcome.value()))));
        } else {
            _state.set(AsyncValue<LibraryList>::failure(outcome.error()));
        }
    });
}

std::shared_ptr<LibraryFirstPage> LibraryFirstPageSource::watch() {
    if (auto page = _watched.lock()) return page;
    auto page = std::make_shared<LibraryFirstPage>(_repository);
    _watched = page;
    return page;
}

}  // namespace bramet

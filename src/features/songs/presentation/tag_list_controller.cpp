/*
 * Mirrors the repository's tag watch into the observable state and forwards writes to the
 * repository without touching that state, so a successful done alone does not mean the list has
 * changed.
 */
#include "features/songs/presentation/tag_list_controller.hpp"

#include "core/utils/uuid.hpp"

namespace bramet {

TagListController::TagListController(TagRepository& repository) : _repository(repository) {
    _watch = _repository.watchTags([this](Outcome<std::vector<Tag>> outcome) {
        if (outcome.ok()) {
            _state.set(AsyncValue<TagList>::data(std::make_shared<const std::vector<Tag>>(std::move(outcome.value()))));
        } else {
            // Keeps the last list beside the error, so the tags do not vanish.
            _state.set(AsyncValue<TagList>::failure(outcome.error(), _state.get().value()));
        }
    });
}

void TagListController::createTag(std::string name, int colorIndex, RepositoryDone<Tag> done) {
    Tag tag{newUuid(), std::move(name), colorIndex};
    // The callback keeps its own copy, since a save answers no tag, only success or an error.
    _repository.saveTag(tag, [tag, done = std::move(done)](Outcome<std::monostate> o) {
        if (!o.ok()) {
            done(Outcome<Tag>(o.error()));
            return;
        }
        done(Outcome<Tag>(tag));
    });
}

void TagListController::updateTag(Tag tag, RepositoryDone<std::monostate> done) {
    _repository.saveTag(std::move(tag), std::move(done));
}

void TagListController::deleteTag(std::string uuid, RepositoryDone<std::monostate> done) {
    _repository.deleteTag(std::move(uuid), std::move(done));
}

}  // namespace bramet

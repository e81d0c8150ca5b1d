#pragma once

// The live tags ("labels" to the user) with their three writes. The list
// changes only through the tag stream: a write shows once the stream
// re-emits. Main thread only.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/providers/async_value.hpp"
#include "core/providers/observable.hpp"
#include "features/songs/data/score_repository.hpp"
#include "features/songs/data/tag_repository.hpp"

namespace bramet {

using TagList = std::shared_ptr<const std::vector<Tag>>;

class TagListController {
public:
    explicit TagListController(TagRepository& repository);
    TagListController(const TagListController&) = delete;
    TagListController& operator=(const TagListController&) = delete;

    Observable<AsyncValue<TagList>>& state() { return _state; }
    const AsyncValue<TagList>& value() const { return _state.get(); }

    // A new tag with a random uuid; answers it once saved.
    void createTag(std::string name, int colorIndex, RepositoryDone<Tag> done);
    void updateTag(Tag tag, RepositoryDone<std::monostate> done);
    void deleteTag(std::string uuid, RepositoryDone<std::monostate> done);

private:
    TagRepository& _repository;
    Observable<AsyncValue<TagList>> _state{AsyncValue<TagList>::loading()};
    WatchHandle _watch;
};

}  // namespace bramet

#pragma once

// The ink of each version, kept as one stroke list per version. Calls are
// made on the main loop; answers and stream values arrive on the main loop.

#include <string>
#include <variant>

#include "features/annotations/domain/annotation_stroke.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

class AnnotationRepository {
public:
    virtual ~AnnotationRepository() = default;

    // The version's strokes now and after every change of the annotations
    // or the versions; an empty list when there are none or they cannot be read.
    virtual StreamSubscription watch(std::string scoreUuid, StreamListener<StrokeList> listener) = 0;
    // Replaces the version's strokes (never merges); an empty list removes
    // them. A version not in the library stores nothing and is no error.
    virtual void save(std::string scoreUuid, StrokeList strokes, RepositoryDone<std::monostate> done) = 0;
};

}  // namespace bramet

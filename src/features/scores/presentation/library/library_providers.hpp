#pragma once

// The library and tag holders in the app's scope. Main thread only.

#include "core/providers/provider_scope.hpp"
#include "features/scores/presentation/library/score_list_controller.hpp"
#include "features/scores/presentation/library/tag_list_controller.hpp"

namespace bramet {

extern const Provider<LibraryRefreshing> libraryRefreshingProvider;
extern const Provider<ScoreListController> scoreListControllerProvider;
extern const Provider<TagListController> tagListControllerProvider;

}  // namespace bramet

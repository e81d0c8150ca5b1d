#pragma once

// The library and tag holders in the app's scope. Main thread only.

#include "core/providers/provider_scope.hpp"
#include "features/songs/presentation/library_first_page.hpp"
#include "features/songs/presentation/library_read_start.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"

namespace bramet {

extern const Provider<LibraryRefreshing> libraryRefreshingProvider;
// Start-up holds it while the first screen paints from the first page.
extern const Provider<LibraryReadStart> libraryReadStartProvider;
extern const Provider<ScoreListController> scoreListControllerProvider;
extern const Provider<TagListController> tagListControllerProvider;
// watch() gives the first page of the current collection while it is held.
extern const Provider<LibraryFirstPageSource> libraryFirstPageProvider;

}  // namespace bramet

#pragma once

// The cover fetching holders in the app's scope. Main thread only.

#include "core/data/services/cover_art_retry_store.hpp"
#include "core/data/services/cover_art_service.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/data/cover_art_retry_coordinator.hpp"
#include "features/songs/data/duration_backfill.hpp"
#include "features/covers/presentation/batch_cover_fetch_notifier.hpp"
#include "features/covers/presentation/cover_art_fetch.hpp"
#include "features/covers/presentation/cover_art_gate.hpp"
#include "features/songs/presentation/cover_art_requests.hpp"

namespace bramet {

// The MusicBrainz service rooted in the app-data folder.
extern const Provider<CoverArtService> coverArtServiceProvider;
extern const Provider<CoverArtRetryStore> coverArtRetryStoreProvider;
extern const Provider<CoverArtScoreAccess> coverArtScoreAccessProvider;
extern const Provider<CoverArtRetryCoordinator> coverArtRetryCoordinatorProvider;
// None when the cover service offers no durations.
extern const Provider<DurationBackfill> durationBackfillProvider;
extern const Provider<AutoFetchGate> autoFetchGateProvider;
extern const Provider<CoverArtFetchFamily> coverArtFetchProvider;
extern const Provider<BatchCoverFetchNotifier> batchCoverFetchProvider;

}  // namespace bramet

#pragma once

// The cover fetching holders in the app's scope. Main thread only.

#include "core/data/services/cover_art_retry_store.hpp"
#include "core/data/services/cover_art_service.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/scores/data/cover_art_retry_coordinator.hpp"
#include "features/scores/data/duration_backfill.hpp"
#include "features/scores/presentation/library/cover_art/batch_cover_fetch_notifier.hpp"
#include "features/scores/presentation/library/cover_art/cover_art_fetch.hpp"
#include "features/scores/presentation/library/cover_art/cover_art_gate.hpp"
#include "features/scores/presentation/library/cover_art/cover_art_requests.hpp"

namespace bramet {

// The MusicBrainz service rooted in the app-data folder.
extern const Provider<CoverArtService> coverArtServiceProvider;
extern const Provider<CoverArtRetryStore> coverArtRetryStoreProvider;
extern const Provider<CoverArtScoreAccess> coverArtScoreAccessProvider;
extern const Provider<CoverArtRetryCoordinator> coverArtRetryCoordinatorProvider;
// None when the cover service offers no durations.
extern const Provider<DurationBackfill> durationBackfillProvider;
extern const Provider<CoverArtAutoFetchRequests> coverArtAutoFetchRequestProvider;
extern const Provider<AutoFetchGate> autoFetchGateProvider;
extern const Provider<CoverArtFetchFamily> coverArtFetchProvider;
extern const Provider<BatchCoverFetchNotifier> batchCoverFetchProvider;

}  // namespace bramet

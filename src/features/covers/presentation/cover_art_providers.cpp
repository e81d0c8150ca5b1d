/*
 * Wires the cover objects together: each provider pairs a name with a factory that takes its parts
 * from the scope. The coordinator joins score access, retry store and cover service, and both the
 * fetch family and the batch notifier are built on it. Factories use get where a reference is
 * wanted and share where a shared pointer is.
 */
#include "features/covers/presentation/cover_art_providers.hpp"

#include "core/data/services/music_brainz_cover_art_service.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/songs/data/score_repository_cover_access.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/providers/app_data_folder_provider.hpp"

namespace bramet {

// Offered under the base type, so users depend on CoverArtService alone; the duration backfill
// below casts it back to the concrete class.
const Provider<CoverArtService> coverArtServiceProvider{
    "coverArtService", [](ProviderScope& scope) -> std::shared_ptr<CoverArtService> {
        return std::make_shared<MusicBrainzCoverArtService>(appDataFolderOf(scope));
    }};

const Provider<CoverArtRetryStore> coverArtRetryStoreProvider{
    "coverArtRetryStore", [](ProviderScope& s) -> std::shared_ptr<CoverArtRetryStore> {
        return std::make_shared<KeyValueCoverArtRetryStore>(s.share(preferencesStoreProvider));
    }};

const Provider<CoverArtScoreAccess> coverArtScoreAccessProvider{
    "coverArtScoreAccess", [](ProviderScope& s) -> std::shared_ptr<CoverArtScoreAccess> {
        return std::make_shared<ScoreRepositoryCoverAccess>(s.get(scoreRepositoryProvider));
    }};

const Provider<CoverArtRetryCoordinator> coverArtRetryCoordinatorProvider{
    "coverArtRetryCoordinator", [](ProviderScope& s) {
        return std::make_shared<CoverArtRetryCoordinator>(s.get(coverArtScoreAccessProvider),
                                                          s.get(coverArtRetryStoreProvider),
                                                          s.get(coverArtServiceProvider));
    }};

const Provider<DurationBackfill> durationBackfillProvider{
    "durationBackfill", [](ProviderScope& s) -> std::shared_ptr<DurationBackfill> {
        // fetchDurationSec is called on the concrete class, hence the cast. Any other service
        // makes it null and the provider yields null, which users must test for before running a
        // backfill.
        auto service = std::dynamic_pointer_cast<MusicBrainzCoverArtService>(s.share(coverArtServiceProvider));
        if (!service) return nullptr;
        return std::make_shared<DurationBackfill>(
            [service](std::optional<std::string> artist, std::string title) {
                return service->fetchDurationSec(std::move(artist), std::move(title));
            },
            s.get(coverArtScoreAccessProvider), s.share(preferencesStoreProvider));
    }};

// The gate keeps a reference to the notifier's observable, so the settings notifier must outlive
// it.
const Provider<AutoFetchGate> autoFetchGateProvider{
    "autoFetchGate", [](ProviderScope& s) { return std::make_shared<AutoFetchGate>(s.get(appSettingsProvider).state()); }};

// The family stores all four as references, so they must outlive it.
const Provider<CoverArtFetchFamily> coverArtFetchProvider{
    "coverArtFetch", [](ProviderScope& s) {
        return std::make_shared<CoverArtFetchFamily>(s.get(coverArtScoreAccessProvider),
                                                     s.get(coverArtRetryCoordinatorProvider),
                                                     s.get(coverArtAutoFetchRequestProvider), s.get(autoFetchGateProvider));
    }};

// Takes the repository itself, since the batch lists its candidates with getScoresWithoutCover. No
// gate is passed: the notifier does not consult the automatic fetch setting.
const Provider<BatchCoverFetchNotifier> batchCoverFetchProvider{
    "batchCoverFetch", [](ProviderScope& s) {
        return std::make_shared<BatchCoverFetchNotifier>(s.get(scoreRepositoryProvider),
                                                         s.get(coverArtRetryCoordinatorProvider));
    }};

}  // namespace bramet

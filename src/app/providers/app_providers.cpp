/*
 * Declares how the app's storage objects are built and which of them share an instance. Most
 * repositories take the database from appDatabaseProvider, which has no default of its own and
 * must be supplied by the scope. The viewer's read database is optional and null by default, and
 * its users have to cope with that. Score and song repositories are interface views of one SQLite
 * object, while settings changes also flow on to analytics.
 */
#include "core/providers/app_providers.hpp"

#include "core/providers/analytics_providers.hpp"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/data/database/app_database.hpp"
#include "core/data/services/app_file_cleanup_service.hpp"
#include "core/providers/app_data_folder_provider.hpp"
#include "core/providers/glib_timer_source.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/annotations/data/sqlite_annotation_repository.hpp"
#include "features/songs/data/listen_cue_repository.hpp"
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/settings/data/sqlite_app_settings_repository.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"

namespace bramet {

// The user id keeps the folders of several users apart in a shared temporary directory: with /tmp
// and user id 1000 the result is /tmp/bramet-1000. The path is only composed here, not created.
std::filesystem::path privateTemporaryFolder() {
    return std::filesystem::temp_directory_path() / ("bramet-" + std::to_string(getuid()));
}

// Building the default throws, so a scope has to bring its own database before a repository that
// depends on it is requested. Because the error is a ProviderError, callers can tell a root
// without a library from other failures.
const Provider<AppDatabase> appDatabaseProvider{"appDatabase", [](ProviderScope&) -> std::shared_ptr<AppDatabase> {
                                                    throw ProviderError(
                                                        "AppDatabase deve essere inizializzato nel main");
                                                }};

// Null by default, meaning there is no separate read database. Code that asks for it must test the
// pointer before use.
const Provider<AppDatabase> viewerReadDatabaseProvider{
    "viewerReadDatabase", [](ProviderScope&) { return std::shared_ptr<AppDatabase>(); }};

const Provider<AppFileCleanupService> appFileCleanupServiceProvider{
    "appFileCleanupService", [](ProviderScope& scope) {
        // The data folder is resolved once, when the service is built, and the lambda returns that
        // copy. The temporary folder is passed as a function and is worked out when the service
        // calls it.
        return std::make_shared<AppFileCleanupService>([folder = appDataFolderOf(scope)] { return folder; },
                                                       &privateTemporaryFolder);
    }};

const Provider<SqliteScoreRepository> sqliteScoreRepositoryProvider{
    "sqliteScoreRepository", [](ProviderScope& s) {
        SqliteScoreRepository::Options options;
        options.fileCleanup = s.share(appFileCleanupServiceProvider);
        // Passed as a raw pointer that may be null. The repository gets no ownership through it,
        // so the database has to be kept alive by whoever supplied it to the scope.
        options.viewerReads = s.share(viewerReadDatabaseProvider).get();
        return std::make_shared<SqliteScoreRepository>(s.get(appDatabaseProvider), std::move(options));
    }};

const Provider<ScoreRepository> scoreRepositoryProvider{
    "scoreRepository", [](ProviderScope& s) -> std::shared_ptr<ScoreRepository> {
        // Returns the same object under its interface type, so callers of either provider share
        // one repository and whatever state it holds.
        return s.share(sqliteScoreRepositoryProvider);
    }};

const Provider<SongRepository> songRepositoryProvider{
    "songRepository", [](ProviderScope& s) -> std::shared_ptr<SongRepository> {
        // One more view of the same object: song, score and SQLite score providers all lead to a
        // single instance within a scope, unless one of them is replaced.
        return s.share(scoreRepositoryProvider);
    }};

const Provider<ScoreSettingsRepository> scoreSettingsRepositoryProvider{
    "scoreSettingsRepository", [](ProviderScope& s) -> std::shared_ptr<ScoreSettingsRepository> {
        return std::make_shared<SqliteScoreSettingsRepository>(s.get(appDatabaseProvider));
    }};

const Provider<ScoreSettingsRepository> viewerScoreSettingsReaderProvider{
    "viewerScoreSettingsReader", [](ProviderScope& s) -> std::shared_ptr<ScoreSettingsRepository> {
        auto viewer = s.share(viewerReadDatabaseProvider);
        // Without a viewer database the reader itself is null, so callers must check it and cannot
        // assume that a fallback to the main database takes place here.
        if (!viewer) return nullptr;
        return std::make_shared<SqliteScoreSettingsRepository>(*viewer);
    }};

const Provider<TagRepository> tagRepositoryProvider{
    "tagRepository", [](ProviderScope& s) -> std::shared_ptr<TagRepository> {
        return std::make_shared<SqliteTagRepository>(s.get(appDatabaseProvider));
    }};

const Provider<ListenCueRepository> listenCueRepositoryProvider{
    "listenCueRepository",
    [](ProviderScope& s) { return std::make_shared<ListenCueRepository>(s.get(appDatabaseProvider)); }};

const Provider<AnnotationRepository> annotationRepositoryProvider{
    "annotationRepository", [](ProviderScope& s) -> std::shared_ptr<AnnotationRepository> {
        return std::make_shared<SqliteAnnotationRepository>(s.get(appDatabaseProvider));
    }};

const Provider<CustomChordShapeRepository> customChordShapeRepositoryProvider{
    "customChordShapeRepository", [](ProviderScope& s) -> std::shared_ptr<CustomChordShapeRepository> {
        return std::make_shared<SqliteCustomChordShapeRepository>(s.get(appDatabaseProvider));
    }};

const Provider<ChordVoicingPreferenceRepository> chordVoicingPreferenceRepositoryProvider{
    "chordVoicingPreferenceRepository", [](ProviderScope& s) -> std::shared_ptr<ChordVoicingPreferenceRepository> {
        return std::make_shared<SqliteChordVoicingPreferenceRepository>(s.get(appDatabaseProvider));
    }};

const Provider<AppSettingsRepository> appSettingsRepositoryProvider{
    "appSettingsRepository", [](ProviderScope& s) -> std::shared_ptr<AppSettingsRepository> {
        return std::make_shared<SqliteAppSettingsRepository>(s.get(appDatabaseProvider));
    }};

// Users depend on the TimerSource interface only, so a scope can put another source in place of
// the GLib one.
const Provider<TimerSource> timerSourceProvider{
    "timerSource", [](ProviderScope&) -> std::shared_ptr<TimerSource> { return std::make_shared<GlibTimerSource>(); }};

const Provider<AppSettingsNotifier> appSettingsProvider{"appSettings", [](ProviderScope& s) {
                                                            // The analytics service is looked up once, when the
                                                            // notifier is built, and the callback holds on to
                                                            // it; the callback therefore does not need the scope
                                                            // later.
                                                            auto analytics = analyticsOf(&s);
                                                            return std::make_shared<AppSettingsNotifier>(
                                                                s.share(appSettingsRepositoryProvider),
                                                                s.get(timerSourceProvider), &DateTime::nowLocal,
                                                                [analytics](SettingKey key, std::string_view value) {
                                                                    settingChanged(*analytics, key, value);
                                                                });
                                                        }};

}  // namespace bramet

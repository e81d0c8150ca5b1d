#pragma once

// The app-wide holders of the library's storage: the databases start-up gives
// the root scope, and one repository or service per holder, built on first
// read from them. A second scope over other databases (the example song's
// in-memory one) gets its own repositories by the same rules. The features'
// repositories are built in app/providers/app_providers.cpp, which knows them
// all; the screens name only the holders declared here. Main thread only.

#include "core/providers/provider_scope.hpp"

#include <filesystem>

namespace bramet {

// The app's own temp folder (never the system's, which clearing would empty).
std::filesystem::path privateTemporaryFolder();

class AnnotationRepository;
class AppDatabase;
class AppFileCleanupService;
class AppSettingsNotifier;
class AppSettingsRepository;
class ChordVoicingPreferenceRepository;
class CustomChordShapeRepository;
class ListenCueRepository;
class ScoreRepository;
class ScoreSettingsRepository;
class SongRepository;
class SqliteScoreRepository;
class TagRepository;
class TimerSource;

// Given by start-up. Reading it without a value is a programming error.
extern const Provider<AppDatabase> appDatabaseProvider;
// Given by start-up; none in a scope without a viewer database.
extern const Provider<AppDatabase> viewerReadDatabaseProvider;

extern const Provider<AppFileCleanupService> appFileCleanupServiceProvider;
// The one score repository, as its concrete type (start-up maintenance uses
// its commit of abandoned deletions) ...
extern const Provider<SqliteScoreRepository> sqliteScoreRepositoryProvider;
// ... and as the two interfaces screens use: the very same object.
extern const Provider<ScoreRepository> scoreRepositoryProvider;
extern const Provider<SongRepository> songRepositoryProvider;
extern const Provider<ScoreSettingsRepository> scoreSettingsRepositoryProvider;
// None when the scope has no viewer database.
extern const Provider<ScoreSettingsRepository> viewerScoreSettingsReaderProvider;
extern const Provider<TagRepository> tagRepositoryProvider;
extern const Provider<ListenCueRepository> listenCueRepositoryProvider;
// The ink of each version, over the main database.
extern const Provider<AnnotationRepository> annotationRepositoryProvider;
extern const Provider<CustomChordShapeRepository> customChordShapeRepositoryProvider;
extern const Provider<ChordVoicingPreferenceRepository> chordVoicingPreferenceRepositoryProvider;
extern const Provider<AppSettingsRepository> appSettingsRepositoryProvider;
// Timers of the GLib main loop; tests override it with a fake clock.
extern const Provider<TimerSource> timerSourceProvider;
// The app settings and their mutators; loading starts on first read.
extern const Provider<AppSettingsNotifier> appSettingsProvider;

}  // namespace bramet

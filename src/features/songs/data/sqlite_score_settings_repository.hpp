#pragma once

// ScoreSettingsRepository over an AppDatabase (the main one, or the viewer's
// read-only one for reads). Main thread only.

#include "core/data/database/app_database.hpp"
#include "features/songs/data/score_settings_repository.hpp"

namespace bramet {

// Row form of the per-version settings. Chord notation is stored in three
// values only: "nashville", "roman", and "letters" for every letter naming
// (read back as angloSaxon). Pure; any thread.
class ScoreSettingsRowMapper {
public:
    static ScoreSettings toDomain(const ScoreSettingsRow& row, const std::string& key);
    // The insert form with all fourteen columns present (none as NULL).
    static ScoreSettingsTableCompanion toCompanion(const ScoreSettings& settings, std::int64_t scoreRowId);

    static std::optional<std::string> notationToStorage(const std::optional<ChordNotation>& notation);
    static std::optional<ChordNotation> notationFromStorage(const std::optional<std::string>& stored);
};

class SqliteScoreSettingsRepository final : public ScoreSettingsRepository {
public:
    using Clock = std::function<DateTime()>;

    explicit SqliteScoreSettingsRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                           GMainContext* context = nullptr);

    void getByScoreId(std::string key, Done<std::optional<ScoreSettings>> done) override;
    void save(ScoreSettings settings, Done<std::monostate> done) override;
    void update(std::string key, std::function<ScoreSettings(std::optional<ScoreSettings>)> change,
                Done<std::monostate> done) override;
    // The same save inside the caller's work on the worker, stamped `now`.
    static void saveIn(DatabaseSession& session, const ScoreSettings& settings, const DateTime& now);
    // saveIn of a version's own settings when its row id is known (a version
    // just stored).
    static void saveForVersionRowIn(DatabaseSession& session, const ScoreSettings& settings,
                                    std::int64_t versionRowId, const DateTime& now);
    // getByScoreId inside the caller's work on the worker.
    static std::optional<ScoreSettings> getIn(DatabaseSession& session, const std::string& key, const DateTime& now);

private:
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

}  // namespace bramet

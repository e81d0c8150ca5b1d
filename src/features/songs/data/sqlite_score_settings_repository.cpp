/*
 * Reads and saves display settings in one of two places, chosen by the key. A key that
 * SetlistSettingsKey can parse leads to the override columns of setlist_items; any other key is
 * taken as a version uuid and leads to that version's row in score_settings. The public methods
 * read the clock and hand the work to the database, where getIn and saveIn make that choice inside
 * the given session. ScoreSettingsRowMapper converts the version's row both ways, while setlist
 * entries are read and written column by column.
 */
#include "features/songs/data/sqlite_score_settings_repository.hpp"

#include "core/data/database/column_codec.hpp"
#include "core/data/database/enum_storage_codec.hpp"
#include "core/data/database/sql_lists.hpp"
#include "core/data/database/table_instance.hpp"
#include "features/songs/data/score_row_mapper.hpp"
#include "features/songs/domain/models/setlist_settings_key.hpp"

namespace bramet {
namespace {

template <typename E>
std::optional<std::string> settingNameOf(const std::optional<E>& member) {
    if (!member) return std::nullopt;
    return std::string(enumName(*member));
}

template <typename To, typename From>
std::optional<To> narrowSetting(const std::optional<From>& value) {
    if (!value) return std::nullopt;
    return static_cast<To>(*value);
}

// score_settings refers to a version by its integer row id while keys carry the uuid, hence this
// lookup; none when no row has the uuid.
std::optional<std::int64_t> versionRowId(DatabaseSession& session, const std::string& uuid) {
    // Tombstoned versions count: their settings are still read and saved.
    auto rows = session.select("SELECT id FROM scores WHERE uuid = ?", {uuid});
    if (rows.empty()) return std::nullopt;
    return rows.front().readInt("id");
}

// Entries of that version in that setlist, lowest sort order first.
std::vector<std::int64_t> itemIdsOf(DatabaseSession& session, const SetlistSettingsKeyParts& parts) {
    // One version may stand in a setlist several times, so several ids can come back. getForItem
    // reads the first, saveForItem writes them all.
    auto rows = session.select(
        "SELECT setlist_items.id AS id FROM setlist_items "
        "JOIN setlists ON setlists.id = setlist_items.setlist_id "
        "JOIN scores ON scores.id = setlist_items.score_id "
        "WHERE setlists.uuid = ? AND scores.uuid = ? ORDER BY setlist_items.sort_order ASC",
        {parts.setlistUuid, parts.scoreUuid});
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(row.readInt("id"));
    return ids;
}

// Any non-zero integer is true. NULL and values of another type give none, which means "no
// override" here.
std::optional<bool> readBool(const SqlValue& value) {
    if (isNull(value)) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return *i != 0;
    return std::nullopt;
}
// SQLite may hand back a whole number as an integer, so 18 is accepted and read as 18.0.
std::optional<double> readDouble(const SqlValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    return std::nullopt;
}
std::optional<std::string> readText(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return std::nullopt;
}

std::optional<ScoreSettings> getForItem(DatabaseSession& session, const std::string& key,
                                        const SetlistSettingsKeyParts& parts, DateTime now) {
    auto ids = itemIdsOf(session, parts);
    if (ids.empty()) return std::nullopt;
    auto rows = session.select(
        "SELECT font_size, show_chords, show_chord_diagrams, preferred_accidentals, instrument_mode, fit_to_screen "
        "FROM setlist_items WHERE id = ?",
        {ids.front()});
    if (rows.empty()) return std::nullopt;
    const auto& row = rows.front();
    ScoreSettings s;
    s.scoreId = key;
    s.fontSize = readDouble(row.at("font_size"));
    s.showChords = readBool(row.at("show_chords"));
    s.showChordDiagrams = readBool(row.at("show_chord_diagrams"));
    s.preferredAccidentals = accidentalsFromStorageOrNull(readText(row.at("preferred_accidentals")));
    s.instrumentMode = instrumentModeFromStorageOrNull(readText(row.at("instrument_mode")));
    s.fitToScreen = readBool(row.at("fit_to_screen"));
    // With all six columns empty the entry overrides nothing, and the caller gets none instead of
    // a blank settings object.
    if (!s.fontSize && !s.showChords && !s.showChordDiagrams && !s.preferredAccidentals && !s.instrumentMode &&
        !s.fitToScreen) {
        return std::nullopt;  // transposition or capo alone are the setlist's, not overrides
    }
    // The query reads no time of change for the entry, so the result carries the caller's time.
    s.updatedAt = toTimePoint(now);
    return s;
}

// Writes the same six overrides to every entry of the version in the setlist. A field given as
// none clears its column; the other settings in `s` are not stored on this path.
void saveForItem(DatabaseSession& session, const ScoreSettings& s, const SetlistSettingsKeyParts& parts) {
    auto ids = itemIdsOf(session, parts);
    // Without entries there is nothing to update, and the IN list below would be empty.
    if (ids.empty()) return;
    // The values must stand in the order of the SET clause, with the ids after them for the IN
    // list: two entries make 6 + 2 = 8 arguments.
    std::vector<SqlValue> args{columns::toSql(s.fontSize),
                               columns::toSql(s.showChords),
                               columns::toSql(s.showChordDiagrams),
                               columns::toSql(settingNameOf(s.preferredAccidentals)),
                               columns::toSql(settingNameOf(s.instrumentMode)),
                               columns::toSql(s.fitToScreen)};
    args.insert(args.end(), ids.begin(), ids.end());
    session.execute(
        "UPDATE setlist_items SET font_size = ?, show_chords = ?, show_chord_diagrams = ?, "
        "preferred_accidentals = ?, instrument_mode = ?, fit_to_screen = ? WHERE id IN (" +
            sql::placeholders(ids.size()) + ")",
        args);
}

}  // namespace

std::optional<std::string> ScoreSettingsRowMapper::notationToStorage(const std::optional<ChordNotation>& notation) {
    if (!notation) return std::nullopt;
    if (*notation == ChordNotation::nashville) return "nashville";
    if (*notation == ChordNotation::roman) return "roman";
    return "letters";
}

std::optional<ChordNotation> ScoreSettingsRowMapper::notationFromStorage(const std::optional<std::string>& stored) {
    // An empty optional equals none of these texts, so a NULL column falls through to none, as
    // does any unknown text.
    if (stored == "nashville") return ChordNotation::nashville;
    if (stored == "roman") return ChordNotation::roman;
    if (stored == "letters") return ChordNotation::angloSaxon;
    return std::nullopt;
}

ScoreSettings ScoreSettingsRowMapper::toDomain(const ScoreSettingsRow& row, const std::string& key) {
    ScoreSettings s;
    // The settings are identified by the key the caller asked with, not by the row's integer score
    // id.
    s.scoreId = key;
    s.fontSize = row.fontSize;
    s.transposeOffset = narrowSetting<int>(row.transposeOffset);
    s.showChords = row.showChords;
    s.showChordDiagrams = row.showChordDiagrams;
    s.preferredAccidentals = accidentalsFromStorageOrNull(row.preferredAccidentals);
    s.chordNotation = notationFromStorage(row.chordNotation);
    s.instrumentMode = instrumentModeFromStorageOrNull(row.instrumentMode);
    s.capo = narrowSetting<int>(row.capo);
    s.autoscrollSpeed = row.autoscrollSpeed;
    s.bpm = narrowSetting<int>(row.bpm);
    s.fitToScreen = row.fitToScreen;
    s.pdfContinuous = row.pdfContinuous;
    s.updatedAt = toTimePoint(row.updatedAt);
    return s;
}

ScoreSettingsTableCompanion ScoreSettingsRowMapper::toCompanion(const ScoreSettings& s, std::int64_t scoreRowId) {
    auto form = ScoreSettingsTableCompanion::insert(toDateTime(s.updatedAt));
    form.scoreId = scoreRowId;
    form.fontSize = s.fontSize;
    form.transposeOffset = narrowSetting<std::int64_t>(s.transposeOffset);
    form.showChords = s.showChords;
    form.showChordDiagrams = s.showChordDiagrams;
    form.preferredAccidentals = settingNameOf(s.preferredAccidentals);
    form.chordNotation = notationToStorage(s.chordNotation);
    form.instrumentMode = settingNameOf(s.instrumentMode);
    form.capo = narrowSetting<std::int64_t>(s.capo);
    form.autoscrollSpeed = s.autoscrollSpeed;
    form.bpm = narrowSetting<std::int64_t>(s.bpm);
    form.fitToScreen = s.fitToScreen;
    form.pdfContinuous = s.pdfContinuous;
    return form;
}

SqliteScoreSettingsRepository::SqliteScoreSettingsRepository(AppDatabase& database, Clock clock,
                                                             GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

void SqliteScoreSettingsRepository::getByScoreId(std::string key, Done<std::optional<ScoreSettings>> done) {
    // Read before the work is queued, so the time is that of the call and the clock is not used
    // from the worker.
    auto now = _clock();
    _database.runThen(
        [key = std::move(key), now](DatabaseSession& session) { return getIn(session, key, now); },
        std::move(done), _context);
}

std::optional<ScoreSettings> SqliteScoreSettingsRepository::getIn(DatabaseSession& session, const std::string& key,
                                                                  const DateTime& now) {
    // `now` matters on this path only; a version's own settings keep the time stored in their row.
    if (auto parts = SetlistSettingsKey::parse(key)) return getForItem(session, key, *parts, now);
    auto rows = session.selectRowsOf(
        tableOf<ScoreSettingsTableTable>(),
        "SELECT score_settings.* FROM score_settings JOIN scores ON scores.id = score_settings.score_id "
        "WHERE scores.uuid = ? LIMIT 1",
        {key});
    // Covers both an unknown uuid and a version that has no settings yet. Deleted versions are not
    // filtered out by the query.
    if (rows.empty()) return std::nullopt;
    return ScoreSettingsRowMapper::toDomain(rows.front(), key);
}

void SqliteScoreSettingsRepository::saveIn(DatabaseSession& session, const ScoreSettings& settings,
                                           const DateTime& now) {
    if (auto parts = SetlistSettingsKey::parse(settings.scoreId)) {
        saveForItem(session, settings, *parts);
        return;
    }
    auto rowId = versionRowId(session, settings.scoreId);
    // An unknown uuid stores nothing and raises no error, like a setlist key without entries.
    if (!rowId) return;
    saveForVersionRowIn(session, settings, *rowId, now);
}

void SqliteScoreSettingsRepository::saveForVersionRowIn(DatabaseSession& session, const ScoreSettings& settings,
                                                        std::int64_t versionRowId, const DateTime& now) {
    // Whatever time the settings came with is replaced, so the stored one is that of this save.
    auto stamped = settings.copyWith({.updatedAt = toTimePoint(now)});
    // Every column is written, so a field given as none clears the stored one.
    session.upsert(tableOf<ScoreSettingsTableTable>(), ScoreSettingsRowMapper::toCompanion(stamped, versionRowId));
}

void SqliteScoreSettingsRepository::save(ScoreSettings settings, Done<std::monostate> done) {
    auto now = _clock();
    _database.runThen(
        [settings = std::move(settings), now](DatabaseSession& session) { saveIn(session, settings, now); },
        std::move(done), _context);
}

// `change` runs on the worker, so it must not touch main-thread state. It receives none when
// nothing is stored. The scoreId of its result, not `key`, decides where the settings are saved,
// so it has to fill that in when it starts from none.
void SqliteScoreSettingsRepository::update(std::string key,
                                           std::function<ScoreSettings(std::optional<ScoreSettings>)> change,
                                           Done<std::monostate> done) {
    auto now = _clock();
    _database.runThen(
        [key = std::move(key), change = std::move(change), now](DatabaseSession& session) {
            // Reading, changing and saving share one transaction, so the change is applied to the
            // values it was given and no other write comes in between.
            session.transaction([&] { saveIn(session, change(getIn(session, key, now)), now); });
        },
        std::move(done), _context);
}

}  // namespace bramet

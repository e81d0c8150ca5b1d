/*
 * Stores the user's own chord shapes and, per instrument and chord, the chosen voicing. Calls with
 * a done callback move their arguments into a job for the database, and writes that need a time
 * read the clock before queueing. A voicing choice is either a position or the id of a custom
 * shape; both kinds share one table and are told apart by whether shape_id is NULL. Removing a
 * shape also removes the choices that name it, so the two repositories depend on each other's
 * rows.
 */
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"

#include "core/data/database/table_instance.hpp"
#include "features/songs/data/score_row_mapper.hpp"
#include "core/utils/uuid.hpp"

namespace bramet {
namespace {

CustomChordShape fromRow(const CustomChordShapesTableData& row) {
    return CustomChordShape{row.id, row.chord, row.instrument, row.frets, row.fingers, toTimePoint(row.createdAt)};
}

// Used for new and for restored shapes: the id and creation time come from the shape, and `now`
// sets just the update time.
void writeShape(DatabaseSession& session, const CustomChordShape& shape, DateTime now) {
    CustomChordShapesTableCompanion others;
    // The instrument is not among the arguments of insert, so it travels in `others`; allIn
    // filters on it, and a row without it would not be listed for its instrument.
    others.instrument = shape.instrument;
    auto form = CustomChordShapesTableCompanion::insert(shape.id, shape.chord, shape.frets, shape.fingers,
                                                        toDateTime(shape.createdAt), now, others);
    session.upsert(tableOf<CustomChordShapesTableTable>(), form);
}

// Position and shape exclude each other: save passes a position and no shape, saveShapeChoice
// passes a shape and position 0. Saving position 2 for a chord that had a shape writes 2 and NULL,
// which moves the chord from getShapeChoices to getAll.
void writeChoice(DatabaseSession& session, const std::string& instrument, const std::string& chord, int position,
                 std::optional<std::string> shapeId, DateTime now) {
    ChordVoicingPreferencesTableCompanion others;
    others.instrument = instrument;
    others.shapeId = std::move(shapeId);  // present, NULL for a position
    session.upsert(tableOf<ChordVoicingPreferencesTableTable>(), ChordVoicingPreferencesTableCompanion::insert(chord, position, now, others));
}

}  // namespace

SqliteCustomChordShapeRepository::SqliteCustomChordShapeRepository(AppDatabase& database, Clock clock,
                                                                   GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

void SqliteCustomChordShapeRepository::getAll(std::string instrument, Done<std::vector<CustomChordShape>> done) {
    // The job captures the instrument but not `this`, so it does not touch the repository object
    // when it runs.
    _database.runThen([instrument = std::move(instrument)](DatabaseSession& session) { return allIn(session, instrument); },
                      std::move(done), _context);
}

std::vector<CustomChordShape> SqliteCustomChordShapeRepository::allIn(DatabaseSession& session,
                                                                      const std::string& instrument) {
    // By instant, 12:00+02:00 is 10:00Z and comes before 11:00Z, although its text sorts after it.
    // Equal instants fall back to rowid, which keeps the order steady.
    std::vector<CustomChordShape> out;
    // Times compare as instants: stored texts mix "Z" and offsets.
    for (const auto& row : session.selectAll(tableOf<CustomChordShapesTableTable>(), "instrument = ?", {instrument},
                                             "ORDER BY julianday(created_at) ASC, rowid ASC")) {
        out.push_back(fromRow(row));
    }
    return out;
}

// Works on the caller's session and with the caller's time, so it can be one step of a larger
// database job; restore below queues a job of its own.
void SqliteCustomChordShapeRepository::restoreIn(DatabaseSession& session, const CustomChordShape& shape,
                                                 const DateTime& now) {
    writeShape(session, shape, now);
}

void SqliteCustomChordShapeRepository::add(std::string chord, std::string fingers, std::string frets,
                                           std::string instrument, Done<CustomChordShape> done) {
    auto now = _clock();
    // The parameters arrive as fingers, frets, instrument, but the struct takes instrument, frets,
    // fingers. All are strings, so a swapped pair would still compile. The creation time and the
    // row's update time come from the same clock reading.
    CustomChordShape shape{newUuid(), std::move(chord), std::move(instrument), std::move(frets), std::move(fingers),
                           toTimePoint(now)};
    _database.runThen(
        [shape, now](DatabaseSession& session) {
            writeShape(session, shape, now);
            return shape;
        },
        std::move(done), _context);
}

void SqliteCustomChordShapeRepository::update(std::string id, std::string fingers, std::string frets,
                                              Done<std::monostate> done) {
    // Only the fields set here are meant to change; chord, instrument and creation time are left
    // out of the form. An id that is not stored matches no row.
    CustomChordShapesTableCompanion form;
    form.frets = std::move(frets);
    form.fingers = std::move(fingers);
    form.updatedAt = _clock();
    _database.runThen(
        [id = std::move(id), form = std::move(form)](DatabaseSession& session) {
            session.update(tableOf<CustomChordShapesTableTable>(), form, "id = ?", {id});
        },
        std::move(done), _context);
}

void SqliteCustomChordShapeRepository::remove(std::string id, Done<std::monostate> done) {
    _database.runThen(
        [id = std::move(id)](DatabaseSession& session) {
            // Both deletes succeed or fail together. Without the transaction, a failure after the
            // first would lose the choices while the shape stays.
            session.transaction([&] {
                session.deleteWhere(tableOf<ChordVoicingPreferencesTableTable>(), "shape_id = ?", {id});
                session.deleteWhere(tableOf<CustomChordShapesTableTable>(), "id = ?", {id});
            });
        },
        std::move(done), _context);
}

// The shape returns with its old id and creation time, so it takes its former place in the list.
// The choices that remove deleted are not written again here; they need their own saveShapeChoice.
void SqliteCustomChordShapeRepository::restore(CustomChordShape shape, Done<std::monostate> done) {
    auto now = _clock();
    _database.runThen([shape = std::move(shape), now](DatabaseSession& session) { writeShape(session, shape, now); },
                      std::move(done), _context);
}

SqliteChordVoicingPreferenceRepository::SqliteChordVoicingPreferenceRepository(AppDatabase& database, Clock clock,
                                                                               GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

void SqliteChordVoicingPreferenceRepository::getAll(std::string instrument, Done<std::map<std::string, int>> done) {
    _database.runThen(
        [instrument = std::move(instrument)](DatabaseSession& session) {
            std::map<std::string, int> out;
            // Rows that name a shape are skipped because their position is just the 0 written by
            // saveShapeChoice and would read as a real choice of position 0.
            for (const auto& row : session.selectAll(tableOf<ChordVoicingPreferencesTableTable>(), "instrument = ? AND shape_id IS NULL", {instrument})) {
                out[row.chord] = static_cast<int>(row.position);
            }
            return out;
        },
        std::move(done), _context);
}

void SqliteChordVoicingPreferenceRepository::getShapeChoices(std::string instrument,
                                                             Done<std::map<std::string, std::string>> done) {
    _database.runThen(
        [instrument = std::move(instrument)](DatabaseSession& session) {
            std::map<std::string, std::string> out;
            for (const auto& row :
                 session.selectAll(tableOf<ChordVoicingPreferencesTableTable>(), "instrument = ? AND shape_id IS NOT NULL", {instrument})) {
                // The dereference relies on the IS NOT NULL condition in the query above; the two
                // have to stay together.
                out[row.chord] = *row.shapeId;
            }
            return out;
        },
        std::move(done), _context);
}

void SqliteChordVoicingPreferenceRepository::save(std::string instrument, std::string chord, int position,
                                                  Done<std::monostate> done) {
    auto now = _clock();
    _database.runThen(
        [instrument = std::move(instrument), chord = std::move(chord), position, now](DatabaseSession& session) {
            // The missing shape id is stored as NULL, which is what makes getAll return this row.
            writeChoice(session, instrument, chord, position, std::nullopt, now);
        },
        std::move(done), _context);
}

void SqliteChordVoicingPreferenceRepository::saveShapeChoice(std::string instrument, std::string chord,
                                                             std::string shapeId, Done<std::monostate> done) {
    auto now = _clock();
    _database.runThen(
        [instrument = std::move(instrument), chord = std::move(chord), shapeId = std::move(shapeId),
         now](DatabaseSession& session) { writeChoice(session, instrument, chord, 0, shapeId, now); },
        std::move(done), _context);
}

void SqliteChordVoicingPreferenceRepository::clear(std::string instrument, std::string chord,
                                                   Done<std::monostate> done) {
    _database.runThen(
        [instrument = std::move(instrument), chord = std::move(chord)](DatabaseSession& session) {
            // There is no condition on shape_id, so this drops the chord's choice whether it was a
            // position or a shape. The custom shape itself stays stored.
            session.deleteWhere(tableOf<ChordVoicingPreferencesTableTable>(), "chord = ? AND instrument = ?", {chord, instrument});
        },
        std::move(done), _context);
}

}  // namespace bramet

/*
 * Declares two per-instrument stores: chord shapes made by the user, and the voicing chosen for a
 * chord, given either as an int position or as a shape id. Instance methods answer through a Done
 * callback instead of a return value. The static allIn and restoreIn take a DatabaseSession
 * instead, so a caller already at work on the worker can include them in its own step.
 */
#pragma once

// The chord shape and voicing repositories over the main database. Main
// thread only.

#include "core/data/database/app_database.hpp"
#include "features/songs/data/chord_shape_repositories.hpp"

namespace bramet {

class SqliteCustomChordShapeRepository final : public CustomChordShapeRepository {
public:
    using Clock = std::function<DateTime()>;
    explicit SqliteCustomChordShapeRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                              GMainContext* context = nullptr);

    void getAll(std::string instrument, Done<std::vector<CustomChordShape>> done) override;
    // The answer carries the whole stored shape, so the caller gets the id that update and remove
    // ask for.
    void add(std::string chord, std::string fingers, std::string frets, std::string instrument,
             Done<CustomChordShape> done) override;
    // Takes neither chord nor instrument, so an edit through here can change only fingers and
    // frets.
    void update(std::string id, std::string fingers, std::string frets, Done<std::monostate> done) override;
    void remove(std::string id, Done<std::monostate> done) override;
    void restore(CustomChordShape shape, Done<std::monostate> done) override;

    // getAll and restore inside the caller's work on the worker.
    static std::vector<CustomChordShape> allIn(DatabaseSession& session, const std::string& instrument);
    // The caller passes the time because a static method has no _clock to ask.
    static void restoreIn(DatabaseSession& session, const CustomChordShape& shape, const DateTime& now);

private:
    // Held by reference and not owned, so the database must outlive this object.
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

class SqliteChordVoicingPreferenceRepository final : public ChordVoicingPreferenceRepository {
public:
    using Clock = std::function<DateTime()>;
    explicit SqliteChordVoicingPreferenceRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                                    GMainContext* context = nullptr);

    void getAll(std::string instrument, Done<std::map<std::string, int>> done) override;
    void getShapeChoices(std::string instrument, Done<std::map<std::string, std::string>> done) override;
    void save(std::string instrument, std::string chord, int position, Done<std::monostate> done) override;
    void saveShapeChoice(std::string instrument, std::string chord, std::string shapeId,
                         Done<std::monostate> done) override;
    void clear(std::string instrument, std::string chord, Done<std::monostate> done) override;

private:
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

}  // namespace bramet

#pragma once

// Annotations in the table "annotations" of the main database, one blob per
// version; the row goes with the version's row. Statements and decoding run
// on the database worker. Main thread.

#include <functional>

#include "core/data/database/app_database.hpp"
#include "features/annotations/data/annotation_repository.hpp"

namespace bramet {

class SqliteAnnotationRepository : public AnnotationRepository {
public:
    using Clock = std::function<DateTime()>;

    explicit SqliteAnnotationRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal);

    StreamSubscription watch(std::string scoreUuid, StreamListener<StrokeList> listener) override;
    void save(std::string scoreUuid, StrokeList strokes, RepositoryDone<std::monostate> done) override;

    // The session forms, on the worker.
    static StrokeList read(DatabaseSession& session, const std::string& scoreUuid);
    static void write(DatabaseSession& session, const std::string& scoreUuid, const StrokeList& strokes,
                      const DateTime& now);

private:
    AppDatabase& _database;
    Clock _clock;
};

}  // namespace bramet

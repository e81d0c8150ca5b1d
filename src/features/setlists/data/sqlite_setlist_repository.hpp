#pragma once

// The setlists of the library over the main database: the reads and writes
// the importers need (create a setlist, append songs, read the live
// setlists and a setlist's entries). Main-thread calls answer on the main
// loop; the static members run inside the caller's work on the worker.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "features/scores/data/score_repository.hpp"
#include "features/setlists/domain/setlist.hpp"

namespace bramet {

struct CreateSetlistOptions {
    std::optional<std::string> description;
    std::optional<std::string> venue;
    std::optional<std::string> uuid;            // none: a new random uuid
    std::optional<std::string> collectionUuid;  // none or not live: the current collection
};

class SqliteSetlistRepository {
public:
    using Clock = std::function<DateTime()>;

    explicit SqliteSetlistRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                     GMainContext* context = nullptr);

    // Live setlists, most recently changed first; again after every change.
    StreamSubscription watchSetlists(StreamListener<std::vector<Setlist>> listener);
    // The setlist's entries in their order (entries of deleted versions left
    // out); empty for a setlist that is deleted or does not exist.
    StreamSubscription watchSetlistItems(std::string setlistUuid, StreamListener<std::vector<SetlistItem>> listener);
    void createSetlist(std::string name, CreateSetlistOptions options, RepositoryDone<Setlist> done);
    void addScoreToSetlist(std::string setlistUuid, std::string versionUuid, RepositoryDone<SetlistItem> done);

    // Worker side.
    static std::vector<Setlist> readSetlists(DatabaseSession& session);
    static std::vector<SetlistItem> readItems(DatabaseSession& session, const std::string& setlistUuid);
    // One transaction (a savepoint inside the caller's).
    static Setlist createIn(DatabaseSession& session, const std::string& name, const CreateSetlistOptions& options,
                            const DateTime& now);
    // Throws std::logic_error when the setlist or the version is not live.
    static SetlistItem appendScoreIn(DatabaseSession& session, const std::string& setlistUuid,
                                     const std::string& versionUuid, const DateTime& now);

private:
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

}  // namespace bramet

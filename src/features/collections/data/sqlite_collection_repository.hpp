/*
 * Declares the collection store that works on the app's database: reads, watches and writes of
 * collections, plus moving songs between them. Each read and write hands its result to a callback
 * instead of returning it, because the work runs elsewhere and finishes later, while each watch
 * returns a subscription. Deleting and undoing form a pair: the record delivered by the first is
 * the input of the second.
 */
#pragma once

// CollectionRepository over the main database; the work runs on the
// database's worker. Main thread only.

#include <functional>

#include "core/data/database/app_database.hpp"
#include "features/collections/data/collection_repository.hpp"

namespace bramet {

class SqliteCollectionRepository final : public CollectionRepository {
public:
    using Clock = std::function<DateTime()>;

    explicit SqliteCollectionRepository(AppDatabase& database, Clock clock = &DateTime::nowUtc,
                                        GMainContext* context = nullptr);

    void getCollections(RepositoryDone<std::vector<Collection>> done) override;
    void getCollection(std::string uuid, RepositoryDone<std::optional<Collection>> done) override;
    void getCollectionTombstones(RepositoryDone<std::map<std::string, DateTime>> done) override;
    void getCurrentCollectionUuid(RepositoryDone<std::string> done) override;
    StreamSubscription watchCurrentCollectionUuid(StreamListener<std::string> listener) override;
    StreamSubscription watchCollections(StreamListener<std::vector<CollectionSummary>> listener) override;
    void createCollection(std::string name, bool numbered, RepositoryDone<Collection> done) override;
    void updateCollection(std::string uuid, std::string name, bool numbered,
                          RepositoryDone<std::monostate> done) override;
    // The delivered record lists the songs and setlists that the deletion touched, and whether the
    // collection was the current one. Keep it for as long as undo is offered, since
    // undoCollectionDeletion takes its whole input from it.
    void deleteCollection(std::string uuid, RepositoryDone<PendingCollectionDeletion> done) override;
    void undoCollectionDeletion(PendingCollectionDeletion pending, RepositoryDone<std::monostate> done) override;
    void moveSongs(std::set<std::string> songUuids, std::string targetUuid,
                   RepositoryDone<std::monostate> done) override;
    void setCurrentCollection(std::string uuid, RepositoryDone<std::monostate> done) override;
    void restoreCollection(Collection collection, RepositoryDone<std::monostate> done) override;
    void discardRestoredCollection(std::string uuid, RepositoryDone<std::monostate> done) override;

    // Static, as are the two helpers after it, so code that holds only a row or a session can use
    // them without a repository.
    static Collection toDomain(const CollectionRow& row);
    // restoreCollection inside the caller's work on the worker.
    static void restoreCollectionIn(DatabaseSession& session, const Collection& collection);
    // The "covers" column of the collection list: "n:path" pieces joined by
    // U+001F, in any order; gives the paths by n.
    static std::vector<std::string> decodeCovers(const std::optional<std::string>& column);

private:
    // Held by reference and not owned, so the database must outlive this repository.
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

}  // namespace bramet

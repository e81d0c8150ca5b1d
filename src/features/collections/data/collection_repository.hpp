#pragma once

// The collections of the library: the lists, the current one, and the
// writes of the collection sheets and of backups. Calls are made on the
// main loop; every answer arrives later on the main loop as an Outcome.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/domain/date_time.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

// A refused collection operation: the collection is gone, or it is the
// default one. Developer texts: the sheets offer only what can succeed.
class CollectionStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A name that is empty after trimming.
class CollectionNameError : public std::invalid_argument {
public:
    explicit CollectionNameError(std::string value)
        : std::invalid_argument("Invalid argument (name): non può essere vuoto: \"" + value + "\""),
          _value(std::move(value)) {}
    const std::string& value() const { return _value; }

private:
    std::string _value;
};

class CollectionRepository {
public:
    virtual ~CollectionRepository() = default;

    // Live collections by position, then row id.
    virtual void getCollections(RepositoryDone<std::vector<Collection>> done) = 0;
    virtual void getCollection(std::string uuid, RepositoryDone<std::optional<Collection>> done) = 0;
    // Every soft-deleted collection with its deletion time.
    virtual void getCollectionTombstones(RepositoryDone<std::map<std::string, DateTime>> done) = 0;
    // Never empty: the default collection when none (or a gone one) is stored.
    virtual void getCurrentCollectionUuid(RepositoryDone<std::string> done) = 0;
    // The same, after every change of collections or settings; repeats dropped.
    virtual StreamSubscription watchCurrentCollectionUuid(StreamListener<std::string> listener) = 0;
    // Live collections with song counts and their first four covers.
    virtual StreamSubscription watchCollections(StreamListener<std::vector<CollectionSummary>> listener) = 0;

    virtual void createCollection(std::string name, bool numbered, RepositoryDone<Collection> done) = 0;
    virtual void updateCollection(std::string uuid, std::string name, bool numbered,
                                  RepositoryDone<std::monostate> done) = 0;
    // Soft-deletes the collection and moves its songs and setlists to the
    // default collection; the answer undoes it.
    virtual void deleteCollection(std::string uuid, RepositoryDone<PendingCollectionDeletion> done) = 0;
    virtual void undoCollectionDeletion(PendingCollectionDeletion pending, RepositoryDone<std::monostate> done) = 0;
    virtual void moveSongs(std::set<std::string> songUuids, std::string targetUuid,
                           RepositoryDone<std::monostate> done) = 0;
    virtual void setCurrentCollection(std::string uuid, RepositoryDone<std::monostate> done) = 0;
    // Backups: writes the collection live with its own values (by uuid), and
    // removes one that a failed restore created.
    virtual void restoreCollection(Collection collection, RepositoryDone<std::monostate> done) = 0;
    virtual void discardRestoredCollection(std::string uuid, RepositoryDone<std::monostate> done) = 0;
};

}  // namespace bramet

#pragma once

// The store of setlists, their entries and their folders. Every screen,
// holder, import, backup and print path reaches setlists through it. Calls
// come from the main thread and answer there; the work runs on the database
// worker, each write in one transaction.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "features/songs/data/score_repository.hpp"
#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/domain/setlist_summary.hpp"

namespace bramet {

struct CreateSetlistOptions {
    std::optional<std::string> description;
    std::optional<DateTime> date;
    std::optional<std::string> venue;
    std::vector<std::string> tags;              // folder names; missing folders are made
    std::optional<std::string> uuid;            // none: a new random uuid
    std::optional<std::string> collectionUuid;  // none or not live: the current collection
};

// A folder rename to a name another live folder carries.
class SetlistFolderNameTakenError : public std::runtime_error {
public:
    explicit SetlistFolderNameTakenError(const std::string& name)
        : std::runtime_error("Folder \"" + name + "\" exists already"), _name(name) {}
    const std::string& name() const { return _name; }

private:
    std::string _name;
};

// One save of the folder edit screen.
struct SetlistFolderSave {
    std::optional<std::string> storedName;  // none: a new folder
    std::string name;
    std::string iconName;
    std::vector<std::string> members;  // uuids, in the folder after the save
    std::vector<std::string> offered;  // uuids the screen showed: only these may leave
};

class SetlistRepository {
public:
    using Done = RepositoryDone<std::monostate>;

    virtual ~SetlistRepository() = default;

    // Live setlists of every collection, most recently changed first.
    virtual StreamSubscription watchSetlists(StreamListener<std::vector<Setlist>> listener) = 0;
    virtual void getSetlistByUuid(std::string uuid, RepositoryDone<std::optional<Setlist>> done) = 0;
    // Names holding the query (case folded, matched literally), best first.
    virtual void searchSetlists(std::string query, RepositoryDone<std::vector<Setlist>> done) = 0;
    // Deleted setlists by uuid with their deletion times.
    virtual void getSetlistTombstones(RepositoryDone<std::map<std::string, DateTime>> done) = 0;
    virtual void createSetlist(std::string name, CreateSetlistOptions options, RepositoryDone<Setlist> done) = 0;
    // A new setlist holding the sets in order with a break of `breakSec`
    // between two sets, stored in one transaction: a failure leaves nothing.
    virtual void createSetlistWithSets(std::string name, CreateSetlistOptions options,
                                       std::vector<std::vector<std::string>> sets, int breakSec,
                                       RepositoryDone<Setlist> done) = 0;
    virtual void updateSetlist(Setlist setlist, Done done) = 0;
    virtual void setLyricsOnly(std::string uuid, bool lyricsOnly, Done done) = 0;
    // A copy named "<name> (copia)" with every entry and folder.
    virtual void duplicateSetlist(std::string uuid, RepositoryDone<Setlist> done) = 0;
    // Fails with LocalDataCleanupException when only the cover file could not
    // be removed: the setlist is deleted then.
    virtual void deleteSetlist(std::string uuid, Done done) = 0;

    virtual StreamSubscription watchSetlistItems(std::string setlistUuid,
                                                 StreamListener<std::vector<SetlistItem>> listener) = 0;
    // Totals and cover songs of every live setlist, kept up to date.
    virtual StreamSubscription watchSetlistSummaries(StreamListener<SetlistSummaries> listener) = 0;
    virtual void addScoreToSetlist(std::string setlistUuid, std::string versionUuid,
                                   RepositoryDone<SetlistItem> done) = 0;
    // All or nothing.
    virtual void addScoresToSetlist(std::string setlistUuid, std::vector<std::string> versionUuids, Done done) = 0;
    virtual void addNonSongToSetlist(std::string setlistUuid, std::optional<int> durationSec, SetlistItemKind kind,
                                     std::optional<std::string> label, RepositoryDone<SetlistItem> done) = 0;
    virtual void updateSetlistItem(SetlistItem item, Done done) = 0;
    virtual void removeSetlistItem(std::string itemUuid, Done done) = 0;
    virtual void restoreSetlistItem(SetlistItem item, Done done) = 0;
    virtual void reorderSetlistItems(std::string setlistUuid, std::vector<SetlistItem> items, Done done) = 0;

    virtual StreamSubscription watchAllTags(StreamListener<std::vector<SetlistTag>> listener) = 0;
    virtual void createTag(std::string name, std::string iconName, Done done) = 0;
    // Fails with SetlistFolderNameTakenError when another live folder has the new name.
    virtual void renameTag(std::string oldName, std::string newName, Done done) = 0;
    virtual void updateTagIcon(std::string name, std::string iconName, Done done) = 0;
    virtual void deleteTag(std::string name, Done done) = 0;
    virtual void reorderTags(std::vector<std::string> names, Done done) = 0;
    // The folder then holds the wanted live setlists. Links are taken away
    // only from setlists among `offered` (those the caller showed) when given,
    // so archived setlists or other collections keep theirs.
    virtual void updateSetlistsForTag(std::string name, std::vector<std::string> setlistUuids,
                                      std::optional<std::vector<std::string>> offered, Done done) = 0;
    // Creates or renames the folder, sets its icon and its members in one
    // transaction. Fails with SetlistFolderNameTakenError, writing nothing,
    // when another live folder carries the name.
    virtual void saveFolder(SetlistFolderSave save, Done done) = 0;
};

}  // namespace bramet

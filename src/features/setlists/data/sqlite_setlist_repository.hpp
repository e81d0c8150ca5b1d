/*
 * Offers each setlist operation in a form that suits the thread it runs on. The overrides report
 * through a done callback or a listener, while the statics take an open DatabaseSession and return
 * their result directly, so several can be combined in one unit of work. The statics have no
 * object behind them: the time they stamp comes in as `now`, and anything to be done after a
 * commit has to go back to the caller.
 */
#pragma once

// The setlist store over the main database. Main-thread calls answer on the
// main loop; the static members are the same operations run inside a
// caller's work on the worker (importers and restores use them in their own
// transactions).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "features/setlists/data/setlist_repository.hpp"

namespace bramet {

// A forward declaration is enough here because a shared_ptr member can be declared and copied with
// an incomplete type. Code that creates the service or calls it needs the full definition.
class AppFileCleanupService;

class SqliteSetlistRepository : public SetlistRepository {
public:
    using Clock = std::function<DateTime()>;

    // Without a cleanup service the app's own folders are used.
    explicit SqliteSetlistRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                     GMainContext* context = nullptr,
                                     std::shared_ptr<const AppFileCleanupService> cleanup = nullptr);

    StreamSubscription watchSetlists(StreamListener<std::vector<Setlist>> listener) override;
    void getSetlistByUuid(std::string uuid, RepositoryDone<std::optional<Setlist>> done) override;
    void searchSetlists(std::string query, RepositoryDone<std::vector<Setlist>> done) override;
    void getSetlistTombstones(RepositoryDone<std::map<std::string, DateTime>> done) override;
    void createSetlist(std::string name, CreateSetlistOptions options, RepositoryDone<Setlist> done) override;
    // The outer vector holds one entry per set, in order: {{a, b}, {c}} describes two sets with
    // three entries in total. breakSec is a single value for the whole call, so breaks of
    // differing lengths can't be expressed here.
    void createSetlistWithSets(std::string name, CreateSetlistOptions options,
                               std::vector<std::vector<std::string>> sets, int breakSec,
                               RepositoryDone<Setlist> done) override;
    void updateSetlist(Setlist setlist, Done done) override;
    // Takes just the uuid and the flag, so a caller can switch it without holding a current copy
    // of the whole setlist, as updateSetlist requires.
    void setLyricsOnly(std::string uuid, bool lyricsOnly, Done done) override;
    void duplicateSetlist(std::string uuid, RepositoryDone<Setlist> done) override;
    void deleteSetlist(std::string uuid, Done done) override;

    StreamSubscription watchSetlistItems(std::string setlistUuid,
                                         StreamListener<std::vector<SetlistItem>> listener) override;
    StreamSubscription watchSetlistSummaries(StreamListener<SetlistSummaries> listener) override;
    void addScoreToSetlist(std::string setlistUuid, std::string versionUuid, RepositoryDone<SetlistItem> done) override;
    void addScoresToSetlist(std::string setlistUuid, std::vector<std::string> versionUuids, Done done) override;
    // A nullopt duration is distinct from 0: the first means that no length was given, the second
    // is a length of zero seconds.
    void addNonSongToSetlist(std::string setlistUuid, std::optional<int> durationSec, SetlistItemKind kind,
                             std::optional<std::string> label, RepositoryDone<SetlistItem> done) override;
    void updateSetlistItem(SetlistItem item, Done done) override;
    void removeSetlistItem(std::string itemUuid, Done done) override;
    // Needs the complete item, while removeSetlistItem takes only a uuid. A caller that offers
    // undo must therefore keep its copy of the item from before the removal.
    void restoreSetlistItem(SetlistItem item, Done done) override;
    void reorderSetlistItems(std::string setlistUuid, std::vector<SetlistItem> items, Done done) override;

    StreamSubscription watchAllTags(StreamListener<std::vector<SetlistTag>> listener) override;
    void createTag(std::string name, std::string iconName, Done done) override;
    // Tags are addressed by name throughout this interface, not by uuid, so after a rename any
    // name a caller has kept must be replaced before its next tag call.
    void renameTag(std::string oldName, std::string newName, Done done) override;
    void updateTagIcon(std::string name, std::string iconName, Done done) override;
    void deleteTag(std::string name, Done done) override;
    void reorderTags(std::vector<std::string> names, Done done) override;
    void saveFolder(SetlistFolderSave save, Done done) override;
    // For `offered`, nullopt and an empty vector are different inputs: no list was supplied, or
    // one was supplied with nothing in it.
    void updateSetlistsForTag(std::string name, std::vector<std::string> setlistUuids,
                              std::optional<std::vector<std::string>> offered, Done done) override;

    // Worker side.
    static std::vector<Setlist> readSetlists(DatabaseSession& session);
    static std::optional<Setlist> readSetlist(DatabaseSession& session, const std::string& uuid);
    static std::vector<Setlist> searchIn(DatabaseSession& session, const std::string& query);
    static std::vector<SetlistItem> readItems(DatabaseSession& session, const std::string& setlistUuid);
    static SetlistSummaries readSummaries(DatabaseSession& session);
    static std::vector<SetlistTag> readTags(DatabaseSession& session);
    // Soft-deleted setlists: uuid -> deletion time.
    static std::map<std::string, DateTime> tombstonesIn(DatabaseSession& session);
    // updateSetlist, updateSetlistItem, removeSetlistItem and createTag
    // inside the caller's work (the setlist is written as given, `now`
    // stamps the touched setlist).
    static void updateIn(DatabaseSession& session, const Setlist& setlist, const DateTime& now);
    // `now` is a parameter so that a caller changing several items in one transaction can give
    // them all the same timestamp.
    static void updateItemIn(DatabaseSession& session, const SetlistItem& item, const DateTime& now);
    static void removeItemIn(DatabaseSession& session, const std::string& itemUuid, const DateTime& now);
    static void createTagIn(DatabaseSession& session, const std::string& name, const std::string& iconName,
                            const DateTime& now);
    // One transaction (a savepoint inside the caller's).
    static Setlist createIn(DatabaseSession& session, const std::string& name, const CreateSetlistOptions& options,
                            const DateTime& now);
    // Throws StateError when the setlist or the version is not live.
    static SetlistItem appendScoreIn(DatabaseSession& session, const std::string& setlistUuid,
                                     const std::string& versionUuid, const DateTime& now);
    static void appendScoresIn(DatabaseSession& session, const std::string& setlistUuid,
                               const std::vector<std::string>& versionUuids, const DateTime& now);
    static SetlistItem appendNonSongIn(DatabaseSession& session, const std::string& setlistUuid,
                                       std::optional<int> durationSec, SetlistItemKind kind,
                                       const std::optional<std::string>& label, const DateTime& now);
    static Setlist createWithSetsIn(DatabaseSession& session, const std::string& name,
                                    const CreateSetlistOptions& options,
                                    const std::vector<std::vector<std::string>>& sets, int breakSec,
                                    const DateTime& now);
    static Setlist duplicateIn(DatabaseSession& session, const std::string& uuid, const DateTime& now);
    // The cover path to clean up after the commit, if any.
    static std::optional<std::string> deleteIn(DatabaseSession& session, const std::string& uuid,
                                               const DateTime& now);

private:
    // Private, so only this class's own members can instantiate it. The template body must be
    // visible wherever they do.
    template <typename F>
    void write(F&& work, Done done);

    // Held by reference and not owned: the database must outlive the repository. The reference
    // also makes the class non-assignable.
    AppDatabase& _database;
    // Replaceable, so a fixed time can be supplied for repeatable results. It must hold a
    // callable, since invoking an empty std::function throws.
    Clock _clock;
    // Null by default, which by GLib convention stands for the global default main context.
    GMainContext* _context;
    // Cover files are kept apart from the database work: deleteIn only hands back a path. Removing
    // the file before the commit would leave a setlist pointing at a missing cover if the
    // transaction rolled back.
    std::shared_ptr<const AppFileCleanupService> _cleanup;
};

}  // namespace bramet

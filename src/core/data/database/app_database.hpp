#pragma once

// The library database: one descriptor per table, one definition per index,
// schema version 31, and the opening sequence (create step, upgrade step,
// opening hook) run at the first statement. Constructing it runs nothing.
//
// Main thread: the public members queue work on the connection's worker and
// give futures, or deliver results on a GLib main context. Everything that
// takes a DatabaseSession& runs on the worker.

#include <glib.h>

#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/data/database/app_tables.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/database/database_session.hpp"
#include "core/data/database/main_loop_post.hpp"
#include "core/data/database/outcome.hpp"
#include "core/data/database/table_update_hub.hpp"

namespace bramet {

// A refused operation of the database object (the viewer's create and
// upgrade steps).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A row an action names is not there (deleted meanwhile, e.g. from another
// screen). The text names the row for the log; a screen says it plainly.
class RecordNotFoundError : public StateError {
public:
    using StateError::StateError;
};

// A file whose schema this build cannot open.
class SchemaVersionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IndexDefinition {
    std::string_view name;
    std::string_view createStatement;  // run as written
};

// One entry of the creation order: a table descriptor or an index.
using SchemaEntity = std::variant<const TableInfo*, const IndexDefinition*>;

struct AppDatabaseOptions {
    // The notices of this database; a viewer database may share the main
    // one's hub so its watches follow the main connection's writes.
    std::shared_ptr<TableUpdateHub> updates{};
    // Time source of the default collection's stamps.
    std::function<DateTime()> clock{};
};

class AppDatabase {
public:
    static constexpr int kSchemaVersion = 31;
    static constexpr std::string_view kDefaultCollectionUuid = "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21";

    using Options = AppDatabaseOptions;

    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection, Options options = {});
    virtual ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    int schemaVersion() const { return kSchemaVersion; }

#define BRAMET_TABLE_GETTER(Descriptor, getter) \
    const Descriptor& getter() const { return _tables.getter; }
    BRAMET_APP_TABLES(BRAMET_TABLE_GETTER)
#undef BRAMET_TABLE_GETTER

    static const IndexDefinition& idxSongsLive();
    static const IndexDefinition& idxScoresSourceUrl();
    static const IndexDefinition& idxScoresLastAccessedAt();
    static const IndexDefinition& idxScoresSongId();
    static const IndexDefinition& idxScoresLive();
    static const IndexDefinition& idxSetlistsUpdatedAt();
    static const IndexDefinition& idxSetlistTagsNameLive();
    static const IndexDefinition& idxSetlistItemsSetlistSort();
    static const IndexDefinition& idxSetlistItemsScoreId();
    static const IndexDefinition& idxSongMediaLinksSongId();
    static const IndexDefinition& idxPlaySessionsLocalDay();
    static const IndexDefinition& idxPlaySessionsScoreUuid();
    static const IndexDefinition& idxPlaySessionsStartedAt();
    static const IndexDefinition& idxSyncShadowRowsSeq();
    static const IndexDefinition& idxSyncShadowRefsTarget();

    // The 23 tables, then the 14 indexes, in creation order.
    std::vector<SchemaEntity> allSchemaEntities() const;

    // Runs fn(session) on the worker.
    template <typename F>
    auto run(F&& fn) {
        return _connection->submit(std::forward<F>(fn));
    }
    // Runs fn(session) on the worker inside one transaction.
    template <typename F>
    auto transaction(F&& fn) {
        return _connection->submit([fn = std::forward<F>(fn)](DatabaseSession& session) mutable {
            return session.transaction([&] { return fn(session); });
        });
    }
    // Every write of the batch is checked here, before anything is queued.
    std::future<void> batch(const std::function<void(Batch&)>& build);
    // Runs fn(session) on the worker and hands its outcome to `done` on the
    // main context. An answer that arrives after this object is gone is
    // dropped: its receiver would reach for a database that no longer exists
    // (a repository's next read, a holder of a closed library).
    template <typename F, typename Done>
    void runThen(F&& fn, Done&& done, GMainContext* context = nullptr) {
        using R = OutcomeValue<std::invoke_result_t<F&, DatabaseSession&>>;
        struct Answered final : Answer {
            Answered(F&& f, Done&& d) : fn(std::forward<F>(f)), done(std::forward<Done>(d)) {}
            std::optional<std::decay_t<F>> fn;
            std::decay_t<Done> done;
            std::optional<Outcome<R>> outcome;
            void work(DatabaseSession* session, std::exception_ptr failure) override {
                outcome.emplace(outcomeOf(failure, [&] { return (*fn)(*session); }));
                fn.reset();
            }
            void deliver() override { done(std::move(*outcome)); }
        };
        enqueueAnswer(std::make_unique<Answered>(std::forward<F>(fn), std::forward<Done>(done)), context);
    }
    // A read that runs now and again after every committed change of one of
    // `tables`; results arrive on the main context.
    template <typename R>
    WatchHandle watch(TableSet tables, std::function<R(DatabaseSession&)> query,
                      std::function<void(Outcome<R>)> onResult, WatchOptions options = {}) {
        return _updates->watch<R>(_connection, std::move(tables), std::move(query), std::move(onResult),
                                  std::move(options));
    }
    // A change notice of the app's own, sent after the writes queued before it.
    void notifyUpdates(TableSet tables);

    const std::shared_ptr<TableUpdateHub>& updates() const { return _updates; }
    const std::shared_ptr<DatabaseConnection>& connection() const { return _connection; }

    // Schema look-ups and additions of the opening hook and the upgrade
    // ladder. Worker thread.
    static bool hasColumn(DatabaseSession& session, std::string_view table, std::string_view column);
    static bool hasTable(DatabaseSession& session, std::string_view table);
    // The column as the table's descriptor defines it.
    static void addColumn(DatabaseSession& session, const TableInfo& table, std::string_view column);
    static void addColumnIfMissing(DatabaseSession& session, const TableInfo& table, std::string_view column);
    // Collection 1, the default one, stamped with `now` (kept if present).
    static void insertDefaultCollection(DatabaseSession& session, const DateTime& now);
    // The settings columns of version 18, added where missing: an earlier
    // build may have stamped the version without them.
    void addVersion18Columns(DatabaseSession& session) const;

protected:
    // The migration strategy, run by the opening sequence on the worker.
    virtual void createStep(DatabaseSession& session);
    virtual void upgradeStep(DatabaseSession& session, int from, int to);
    virtual bool hasOpeningHook() const { return true; }
    virtual void openingHook(DatabaseSession& session, std::optional<int> versionBefore);

private:
    // What runThen queues: the work, run on the worker, and its answer,
    // given on the main context. The work's callable goes on the worker, the
    // answer's on the main context, as each ran there.
    class Answer {
    public:
        virtual ~Answer() = default;
        virtual void work(DatabaseSession* session, std::exception_ptr failure) = 0;
        virtual void deliver() = 0;
    };
    void enqueueAnswer(std::unique_ptr<Answer> answer, GMainContext* context);

    void openingSequence(DatabaseSession& session);

    struct Tables {
#define BRAMET_TABLE_MEMBER(Descriptor, getter) Descriptor getter;
        BRAMET_APP_TABLES(BRAMET_TABLE_MEMBER)
#undef BRAMET_TABLE_MEMBER
    };

    std::shared_ptr<DatabaseConnection> _connection;
    std::shared_ptr<TableUpdateHub> _updates;
    std::function<DateTime()> _clock;
    std::shared_ptr<void> _ownerGuard;
    // Held by this object alone: answers on the main context check it.
    std::shared_ptr<const int> _life = std::make_shared<const int>(0);
    Tables _tables;
};

// The viewer's second, read-only view of the library file. It never creates
// or upgrades a schema and has no opening hook.
class ViewerReadDatabase : public AppDatabase {
public:
    using AppDatabase::AppDatabase;

protected:
    void createStep(DatabaseSession& session) override;
    void upgradeStep(DatabaseSession& session, int from, int to) override;
    bool hasOpeningHook() const override { return false; }
};

}  // namespace bramet

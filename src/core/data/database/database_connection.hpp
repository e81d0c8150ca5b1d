#pragma once

// One SQLite connection with a worker thread of its own. Statements are
// queued from any thread and run one at a time on the worker. The file is
// opened lazily by the first queued job: open, the setup statement, then the
// opening sequence of the database object (create or upgrade, opening hook).
// A failed opening is final: every later job gets the same error.

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <thread>
#include <type_traits>

#include "core/data/database/database_session.hpp"
#include "core/data/database/sqlite_handles.hpp"

namespace bramet {

inline constexpr std::string_view kDatabaseFileName = "bramet.sqlite";

// The library file inside the app-data folder.
std::filesystem::path databaseFile(const std::filesystem::path& appDataFolder);

class DatabaseConnection {
public:
    struct Options {
        // The file to open; none opens an in-memory database.
        std::function<std::filesystem::path()> file{};
        // Run in order on the raw connection right after it is opened.
        std::vector<std::string> setupStatements{};
    };
    // Gets the worker session, or the error that keeps the connection closed.
    using Job = std::function<void(DatabaseSession* session, std::exception_ptr failure)>;

    explicit DatabaseConnection(Options options);
    // Runs what is queued, then closes the file.
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Set once by the database object that owns the connection, before its
    // first statement.
    void setOpeningSequence(std::function<void(DatabaseSession&)> sequence);
    void setUpdatePublisher(DatabaseSession::Publisher publisher);

    void enqueue(Job job);

    // Until allowMappedReads, the file is read by copying each page instead
    // of through the memory map. The kernel maps a file's pages in by the
    // large block it keeps them in, megabytes at a fault: the few pages a
    // first screen reads would leave most of a large library resident. Call
    // before the first statement; allowMappedReads runs in turn with the
    // jobs queued, so every job queued after it reads through the map.
    void holdMappedReads();
    void allowMappedReads();

    // Work whose types stay with its caller: the queue and the worker see
    // only this, so each call site compiles one small class instead of its
    // own std::function handlers.
    class Work {
    public:
        virtual ~Work() = default;
        virtual void run(DatabaseSession* session, std::exception_ptr failure) = 0;
    };
    void enqueue(std::unique_ptr<Work> work);

    // Runs fn(session) on the worker. Must not be waited on from the worker.
    template <typename F>
    auto submit(F&& fn) -> std::future<std::invoke_result_t<F&, DatabaseSession&>> {
        using R = std::invoke_result_t<F&, DatabaseSession&>;
        struct Submitted final : Work {
            explicit Submitted(F&& f) : fn(std::forward<F>(f)) {}
            std::decay_t<F> fn;
            std::promise<R> promise;
            void run(DatabaseSession* session, std::exception_ptr failure) override {
                if (failure) {
                    promise.set_exception(failure);
                    return;
                }
                try {
                    if constexpr (std::is_void_v<R>) {
                        fn(*session);
                        promise.set_value();
                    } else {
                        promise.set_value(fn(*session));
                    }
                } catch (...) {
                    promise.set_exception(std::current_exception());
                }
            }
        };
        auto work = std::make_unique<Submitted>(std::forward<F>(fn));
        auto future = work->promise.get_future();
        enqueue(std::unique_ptr<Work>(std::move(work)));
        return future;
    }

private:
    void workerLoop();
    void open();
    // Lets go of the pages of the file mapped in by the reads so far.
    void releaseMappedPages();
    // How long the connection waits with nothing to do before it does so.
    static constexpr std::chrono::milliseconds kMapIdleRelease{1500};

    Options _options;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _queue;
    bool _stopping = false;
    std::function<void(DatabaseSession&)> _openingSequence;
    DatabaseSession::Publisher _publisher;
    bool _mapHeld = false;

    // Worker thread only.
    std::int64_t _heldMapLimit = 0;  // the map size kept back by holdMappedReads
    bool _openAttempted = false;
    std::exception_ptr _failure;
    SqliteHandle _db;
    std::unique_ptr<DatabaseSession> _session;

    std::thread _thread;  // last: started once everything above exists
};

// The main connection: "bramet.sqlite" in the app-data folder, WAL journal.
std::shared_ptr<DatabaseConnection> openDatabaseConnection(const std::filesystem::path& appDataFolder);
// The viewer's read-only connection to the same file.
std::shared_ptr<DatabaseConnection> openViewerReadConnection(const std::filesystem::path& appDataFolder);
// A throw-away database in memory (no file, no setup statement).
std::shared_ptr<DatabaseConnection> openInMemoryConnection();

}  // namespace bramet

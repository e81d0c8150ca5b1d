#pragma once

// The screen of "/example": the normal song screen over a throw-away library
// in memory that holds only Amazing Grace from the app's assets. It runs
// under a flat scope of its own (not nested in the app's) whose database is
// the in-memory one, with no viewer database, analytics that send nothing
// and `isExampleSongProvider` true; the app's crash reporting and its window
// plumbing (router, theme, texts, overlays, keys, timers) are shared, so
// nothing done here reaches the user's library. Leaving the route at any
// step disposes the scope and closes the database. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include "core/presentation/widgets/progress_ring.hpp"

#include "core/providers/provider_scope.hpp"

namespace bramet {

class AppDatabase;
class SqliteScoreRepository;

// Where the example's text comes from (tests give their own).
struct ExampleSongSource {
    std::string assetKey = "assets/example/amazing_grace.cho";
    std::function<std::string(const std::string& key)> load;  // none: the app's asset folder
};
inline const Provider<ExampleSongSource> exampleSongSourceProvider{
    "exampleSongSource", [](ProviderScope&) { return std::make_shared<ExampleSongSource>(); }};

class ExampleSongView : public Gtk::Box {
public:
    explicit ExampleSongView(ProviderScope& appScope);
    ~ExampleSongView() override;

    // For tests: the example's own scope and database (null until ready),
    // and the stored version's uuid.
    ProviderScope* exampleScope() const { return _scope.get(); }
    std::weak_ptr<AppDatabase> database() const { return _database; }
    const std::optional<std::string>& versionUuid() const { return _uuid; }

private:
    void prepare();
    void notOpened();
    void stored(const std::string& uuid);

    ProviderScope& _app;
    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<SqliteScoreRepository> _repository;
    // Also held by the page it builds, which lets go of it last: the song
    // screen's widgets keep references into it until they are destroyed.
    std::shared_ptr<ProviderScope> _scope;
    std::optional<std::string> _uuid;
    std::shared_ptr<bool> _closed = std::make_shared<bool>(false);
    ProgressRing _progress;
    Gtk::Widget* _page = nullptr;
};

Gtk::Widget* buildExampleSongPage(const struct RouteState& state, ProviderScope& scope);

}  // namespace bramet

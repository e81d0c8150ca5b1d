/*
 * Lets a test store songs, open the editor on one and read back what was saved, through the same
 * repositories the editor writes to. The constructor opens the database and builds the
 * repositories; open() passes them, the window's services and the counting callbacks to a new
 * view, then pumps the main loop until a session is active or the load has failed. `extra` and
 * `preferences` have to be set before open(), which reads them once. Presses travel through the X
 * server, and waitSaved() belongs between a save and a read of its result.
 */
#pragma once

// The song editor over a real database file in a field window (sheets and
// snack bars), for the editor's GUI tests.

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include "core/data/database_test_support.hpp"
#include "core/data/preferences/preferences_store.hpp"
#include "features/songs/data/repository_test_support.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/songs/presentation/fields/field_test_support.hpp"
#include "support/x_input.hpp"

namespace bramet {

using test::FieldWindow;

// One-time flags in memory.
class MemoryFlags final : public PreferencesStore {
public:
    std::map<std::string, bool> flags;
    std::optional<std::string> getString(std::string_view) override { return std::nullopt; }
    std::optional<bool> getBool(std::string_view key) override {
        auto it = flags.find(std::string(key));
        // A key never set answers nullopt rather than false, so a caller can tell a missing flag
        // from one switched off.
        return it == flags.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    std::optional<std::int64_t> getInt(std::string_view) override { return std::nullopt; }
    std::optional<double> getDouble(std::string_view) override { return std::nullopt; }
    std::optional<std::vector<std::string>> getStringList(std::string_view) override { return std::nullopt; }
    bool containsKey(std::string_view key) override { return flags.contains(std::string(key)); }
    void setString(std::string_view, std::string_view) override {}
    void setBool(std::string_view key, bool value) override { flags[std::string(key)] = value; }
    void setInt(std::string_view, std::int64_t) override {}
    void setDouble(std::string_view, double) override {}
    void setStringList(std::string_view, const std::vector<std::string>&) override {}
    void remove(std::string_view key) override { flags.erase(std::string(key)); }
};

struct EditorOnFields {
    explicit EditorOnFields(std::string locale = "en", int width = 900, AppSettings settings = AppSettings::defaults())
        : w(std::move(locale), std::move(settings), width, 820) {
        database = library.openMain();
        scores = std::make_unique<SqliteScoreRepository>(*database);
        scoreSettings = std::make_unique<SqliteScoreSettingsRepository>(*database);
    }

    // Returns the uuid that open() and read() take. A caller's options replace the default ones
    // whole: {.musicalKey = "C"} stores a song without the artist Ann.
    std::string store(const std::string& text, Score::CreateOptions options = {.artist = "Ann", .musicalKey = "G"}) {
        Score score = Score::create(TextContent{text}, "Song", std::move(options));
        test::await<std::monostate>([&](auto done) { scores->saveScore(score, done); });
        return score.uuid();
    }

    // A stored song with a second version "Bass", opened on its first.
    struct TwoVersions {
        ScoreEditorView& view;
        std::string first;
        Score second;
    };
    TwoVersions openTwoVersions() {
        const std::string first = store("[G]One");
        const Score second = Score::versionOf(read(first), TextContent{"[D]Two"}, {.versionLabel = "Bass"});
        test::await<std::monostate>([&](auto done) { scores->saveScore(second, done); });
        auto& opened = open({.scoreId = first});
        // open() returns with the first session, when the list of versions may not be complete.
        test::pumpMainContextUntil(nullptr, [&] { return opened.versionOrder().size() == 2; });
        return {opened, first, second};
    }

    // Each call packs one more view into the window and points `view` at it. The callbacks capture
    // this object, so it must stay where it is while the view lives.
    ScoreEditorView& open(ScoreEditorParams params) {
        ScoreEditorDeps deps{.scores = *scores,
                            .settings = w.settings,
                            .messages = w.messages,
                            .editorState = editorState,
                            .editorText = editorText,
                            .timers = w.timers,
                            .close = [this] { ++closes; },
                            .sheets = &w.sheets,
                            .snackBars = &w.snackBars,
                            .theme = &w.theme.themeData(),
                            .library = &libraryList,
                            .scoreSettings = scoreSettings.get(),
                            .preferences = preferences,
                            .deleted = [this] { ++deletions; },
                            .saved = [this](const std::string& uuid) { saved.push_back(uuid); }};
        // Runs after the deps are filled, so a test can replace them as well as add its own.
        if (extra) extra(deps);
        view = Gtk::make_managed<ScoreEditorView>(std::move(deps), std::move(params));
        w.content.pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
        view->show();
        test::pumpMainContextUntil(nullptr, [&] { return view->activeSession() != nullptr || view->loadFailed(); });
        test::settle();
        return *view;
    }

    // A real click through the X server at the button's place.
    void press(const std::string& name) {
        EXPECT_TRUE(test::clickAt(w.find(name))) << name;
        test::settle();
    }

    Score read(const std::string& uuid) {
        // The score must exist, as the optional is dereferenced unchecked. A test that expects
        // none asks the repository itself.
        return *test::await<std::optional<Score>>([&](auto done) { scores->getScoreById(uuid, done); });
    }

    void waitSaved() {
        // Tells that no save is running, not that one succeeded, so the save has to be started
        // before this call.
        test::pumpMainContextUntil(nullptr, [&] { return !view->saving(); });
        test::settle();
    }

    // Members are destroyed in reverse order, so the repositories go before the database they use,
    // and the database before its file.
    test::LibraryFile library;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<SqliteScoreRepository> scores;
    std::unique_ptr<SqliteScoreSettingsRepository> scoreSettings;
    FieldWindow w;
    Observable<AsyncValue<LibraryList>> libraryList{AsyncValue<LibraryList>::loading()};
    EditorStateNotifier editorState;
    EditorControllerNotifier editorText;
    ScoreEditorView* view = nullptr;
    // Not owned: the store has to outlive the editor. Null leaves the editor without one.
    PreferencesStore* preferences = nullptr;
    // Further deps a test gives the editor (tags, collections, hooks).
    std::function<void(ScoreEditorDeps&)> extra;
    int closes = 0;
    int deletions = 0;
    std::vector<std::string> saved;
};

}  // namespace bramet

#pragma once

// A second library in the same process, as another copy of the app on the
// same desktop: its own data folder, its own window beside the first one (so
// clicks sent through the X server never land on the other), and no start-up
// maintenance. `secondLibraryOptions` gives the options alone, for a caller
// that adds the overrides it needs and starts it; `SecondLibrary` is the
// whole routine the sync tests share: started with its own preferences and
// offline covers, turned until it runs, and, for `startOnline`, with its
// sync turned on through the caller's overrides.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "app/presentation/start_up.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"

namespace bramet::test {

inline StartUpOptions secondLibraryOptions(Gtk::Window& window, std::filesystem::path folder) {
    window.set_default_size(420, 760);
    window.move(1400, 200);
    StartUpOptions options;
    options.appDataFolder = [folder = std::move(folder)] { return folder; };
    options.show = [&window](Gtk::Widget& root) {
        if (window.get_child()) window.remove();
        window.add(root);
        window.show_all();
        window.move(1400, 200);
    };
    options.maintenance = false;
    return options;
}

class SecondLibrary {
public:
    // The fixture's wait: turns the main loop until the condition holds or its time is up.
    using Wait = std::function<bool(const std::function<bool()>&)>;

    explicit SecondLibrary(Wait waitFor) : _waitFor(std::move(waitFor)) {}
    ~SecondLibrary() { stop(); }
    SecondLibrary(const SecondLibrary&) = delete;
    SecondLibrary& operator=(const SecondLibrary&) = delete;

    // Starts it with `overrides` (the account, the keyring, the browser) and
    // waits until it runs; a failed assertion when it never does.
    void start(ProviderScope::Overrides overrides) {
        _window = std::make_unique<Gtk::Window>();
        StartUpOptions options = secondLibraryOptions(*_window, _folder.path());
        options.overrides = std::move(overrides);
        options.overrides.push_back(preferencesStoreProvider.overrideWithValue(std::make_shared<MemoryPreferencesStore>()));
        options.overrides.insert(options.overrides.begin(), offlineCoverArt());
        _app = std::make_unique<AppStartUp>(std::move(options));
        _app->startApp();
        ASSERT_TRUE(_waitFor([&] { return _app->phase() == AppStartUp::Phase::running; }));
    }
    // Starts it, then turns its sync on once its state is loaded: the first run must end well.
    void startOnline(ProviderScope::Overrides overrides) {
        ASSERT_NO_FATAL_FAILURE(start(std::move(overrides)));
        auto& controller = sync();
        ASSERT_TRUE(_waitFor([&] { return controller.value().loaded; }));
        auto enabling = controller.enable();
        ASSERT_TRUE(_waitFor([&] { return enabling.done(); }));
        ASSERT_EQ(enabling.result().status, SyncRunStatus::done) << enabling.result().message.value_or("");
    }

    // Closes it (a fixture does so before its own app goes); nothing when it never started.
    void stop() {
        // The window lets go of the root before the app that owns it goes.
        if (_window && _window->get_child()) _window->remove();
        _app.reset();
        _window.reset();
    }

    bool started() const { return _app != nullptr; }
    Gtk::Window& window() { return *_window; }
    AppStartUp& app() { return *_app; }
    ProviderScope& scope() { return *_app->scope(); }
    SyncController& sync() { return scope().get(syncControllerProvider); }
    const std::filesystem::path& folder() const { return _folder.path(); }

private:
    Wait _waitFor;
    TempDir _folder;
    std::unique_ptr<Gtk::Window> _window;
    std::unique_ptr<AppStartUp> _app;
};

}  // namespace bramet::test

#pragma once

#include "engine/engine_project.hpp"
#include "engine/plugin_registry.hpp"

#include <gdkmm/rgba.h>
#include <glibmm/main.h>
#include <gtkmm/eventbox.h>

#include <gmodule.h>

#include <memory>
#include <optional>
#include <string>

namespace bramet::engine {

// The widget the app draws in. When realized it loads the app library of its
// project and calls the library's entry routine (see app_entry.hpp), which puts
// the app's root widget in the view. It paints its background colour under the
// app, and emits "first-frame" once, after the first draw that follows the
// start of the app, and "first-rows" once, when the app reports that its
// first screen shows its content (the library's rows, or its empty or error
// state). Owns the plugin registry of the view. Main thread only.
class EngineView : public Gtk::EventBox {
public:
    // gtkmm may not be set up yet when a plain GTK program creates the view:
    // create() does that first. The view is floating (Gtk::manage).
    static EngineView* create(std::shared_ptr<const EngineProject> project);
    ~EngineView() override;

    void setBackgroundColor(const Gdk::RGBA& color);
    const Gdk::RGBA& backgroundColor() const { return _background; }

    // "first-frame": once, after the first frame that includes the app.
    sigc::signal<void()>& signalFirstFrame() { return _firstFrame; }
    bool firstFrameShown() const { return _firstFrameShown; }

    // "first-rows": once, at the first reportFirstRows() (the app calls it).
    sigc::signal<void()>& signalFirstRows() { return _firstRows; }
    void reportFirstRows() {
        if (_firstRowsShown) return;
        _firstRowsShown = true;
        _firstRows.emit();
    }
    bool firstRowsShown() const { return _firstRowsShown; }

    PluginRegistry& pluginRegistry() { return *_registry; }

    // For the app: replaces what the view shows.
    void setContent(Gtk::Widget& content);

    bool appStarted() const { return _appStarted; }
    // Why the app library could not be started, if it could not.
    const std::optional<std::string>& startError() const { return _startError; }

protected:
    explicit EngineView(std::shared_ptr<const EngineProject> project);
    void on_realize() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    // Tab and Shift+Tab walk the app's controls: the view holds the focus
    // only until the app's content shows.
    bool on_focus(Gtk::DirectionType direction) override;

private:
    void startApp();

    std::shared_ptr<const EngineProject> _project;
    std::unique_ptr<PluginRegistry> _registry;
    Gdk::RGBA _background;
    sigc::signal<void()> _firstFrame;
    GModule* _appModule = nullptr;
    bool _appStarted = false;
    bool _firstFrameScheduled = false;
    bool _firstFrameShown = false;
    sigc::signal<void()> _firstRows;
    bool _firstRowsShown = false;
    std::optional<std::string> _startError;
    sigc::connection _firstFrameIdle;
};

}  // namespace bramet::engine

#include "engine/engine_view.hpp"

#include "engine/app_entry.hpp"

#include <gtkmm/main.h>

#include <glib.h>

namespace bramet::engine {

EngineView* EngineView::create(std::shared_ptr<const EngineProject> project) {
    Gtk::Main::init_gtkmm_internals();
    return Gtk::manage(new EngineView(std::move(project)));
}

EngineView::EngineView(std::shared_ptr<const EngineProject> project)
    : Glib::ObjectBase("BrametEngineView"),
      _project(std::move(project)),
      _registry(std::make_unique<PluginRegistry>(this)),
      _background("#000000") {
    set_can_focus(true);
    set_visible_window(false);
}

EngineView::~EngineView() {
    _firstFrameIdle.disconnect();
    // Plugin handlers may hold objects that refer to the view: drop them first.
    _registry.reset();
    // The app library stays loaded: widgets and callbacks of the app may still
    // point into it while GTK tears down.
    if (_appModule) g_module_make_resident(_appModule);
}

void EngineView::setBackgroundColor(const Gdk::RGBA& color) {
    _background = color;
    queue_draw();
}

void EngineView::setContent(Gtk::Widget& content) {
    if (get_child()) remove();
    add(content);
    content.show();
}

void EngineView::on_realize() {
    Gtk::EventBox::on_realize();
    if (!_appStarted) startApp();
}

void EngineView::startApp() {
    _appStarted = true;
    const std::string& path = _project ? _project->appLibraryPath() : std::string();
    if (path.empty()) {
        _startError = "no app library given";
        g_warning("Engine: %s", _startError->c_str());
        return;
    }
    _appModule = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
    if (!_appModule) {
        _startError = std::string("cannot load the app library: ") + g_module_error();
        g_warning("Engine: %s", _startError->c_str());
        return;
    }
    gpointer symbol = nullptr;
    if (!g_module_symbol(_appModule, kAppEntrySymbol, &symbol) || !symbol) {
        _startError = std::string("the app library has no entry routine: ") + g_module_error();
        g_warning("Engine: %s", _startError->c_str());
        return;
    }
    std::vector<const char*> argv;
    argv.reserve(_project->arguments().size() + 1);
    for (const std::string& a : _project->arguments()) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    auto entry = reinterpret_cast<AppEntryFunction>(symbol);
    entry(this, static_cast<int>(argv.size() - 1), argv.data());
}

bool EngineView::on_focus(Gtk::DirectionType direction) {
    // A focusable container takes the focus itself and never passes it on to
    // its children, so Tab would only ever reach the view. With content the
    // walk goes through it; past its last control the window wraps round.
    if (Gtk::Widget* content = get_child(); content && content->get_visible()) return content->child_focus(direction);
    return Gtk::EventBox::on_focus(direction);
}

bool EngineView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->save();
    cr->set_source_rgba(_background.get_red(), _background.get_green(), _background.get_blue(),
                        _background.get_alpha());
    cr->paint();
    cr->restore();
    bool handled = Gtk::EventBox::on_draw(cr);
    // The first frame that shows the app's own content (a start that opens
    // its database first draws the bare view before it), or the bare view
    // of an app that could not be started.
    if (_appStarted && (get_child() || _startError) && !_firstFrameScheduled) {
        _firstFrameScheduled = true;
        // An idle runs after the whole paint cycle of this frame, so listeners
        // see the frame on screen rather than half drawn.
        _firstFrameIdle = Glib::signal_idle().connect([this] {
            _firstFrameShown = true;
            _firstFrame.emit();
            return false;
        });
    }
    return handled;
}

}  // namespace bramet::engine

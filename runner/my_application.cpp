#include "my_application.hpp"

#include "app_library.hpp"
#include "command_line.hpp"
#include "library_instance.hpp"
#include "engine/engine_project.hpp"
#include "engine/engine_view.hpp"
#include "gtk_gl_switch.hpp"
#include "plugin_registrant.hpp"
#include "ready_notice.hpp"
#include "share_arguments.hpp"
#include "title_bar.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _MyApplication {
    GtkApplication parent_instance;
    char** kept_arguments;
    char* app_library;
    // Arguments handed over by later starts on the same library, newest last.
    GPtrArray* forwarded_arguments;
    // Texts given with --share that the app has not taken yet.
    bramet::runner::PendingShares* pending_shares;
    // The view while its window lives (a weak pointer).
    GtkWidget* view;
    // The app library, loading on its own thread from the moment the display
    // opens (none before, and in a start that hands over to another instance).
    bramet::runner::AppLibraryPreload* preload;
    std::filesystem::path* library;
    gulong display_opened;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

using bramet::engine::EngineProject;
using bramet::engine::EngineView;

// Tests point the runner at a stand-in app; the program's own library otherwise.
std::filesystem::path findAppLibrary() {
    const auto program = bramet::runner::runningProgram();
    return bramet::runner::appLibraryPath(program.value_or(std::filesystem::path()),
                                          std::getenv(bramet::runner::kAppLibraryVariable));
}

bramet::runner::DisplayServer displayServerOf(GdkScreen* screen, std::string& windowManager) {
    if (!screen) return bramet::runner::DisplayServer::none;
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_SCREEN(screen)) {
        const char* name = gdk_x11_screen_get_window_manager_name(screen);
        windowManager = name ? name : "";
        return bramet::runner::DisplayServer::x11;
    }
#endif
    return bramet::runner::DisplayServer::other;
}

void first_frame_cb(MyApplication* self, EngineView* view) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view->gobj()));
    gtk_widget_show(toplevel);
    bramet::runner::notifyFirstFrame();
}

// A later start on the same library hands over its command line before it
// asks this instance to come forward.
void forward_arguments_cb(GSimpleAction*, GVariant* parameter, gpointer data) {
    MyApplication* self = MY_APPLICATION(data);
    g_autofree const gchar** strings = g_variant_get_strv(parameter, nullptr);
    std::vector<std::string> arguments;
    for (const gchar** s = strings; s && *s; ++s) {
        g_ptr_array_add(self->forwarded_arguments, g_strdup(*s));
        arguments.emplace_back(*s);
    }
    auto* view = self->view ? dynamic_cast<EngineView*>(Glib::wrap(self->view)) : nullptr;
    auto* registry = view ? &view->pluginRegistry() : nullptr;
    for (auto& text : bramet::runner::sharesInArguments(arguments)) {
        self->pending_shares->deliver(registry, std::move(text));
    }
    self->pending_shares->deliverFiles(registry, bramet::runner::filesInArguments(arguments));
}

// The display is open (GTK has read its GL switch) and GTK goes on with its
// settings and theme. The app library loads beside that.
void display_opened_cb(GdkDisplayManager*, GdkDisplay*, gpointer data) {
    MyApplication* self = MY_APPLICATION(data);
    bramet::runner::forgetGtkGlSwitch();
    if (!self->preload && self->library) {
        // GTK's theme is read through GIO, whose first file loads its modules.
        // The loader opens one library at a time: loaded after the app's
        // library started, those modules would hold the theme, and the main
        // thread, until the app's whole library is bound. Loaded first, they
        // leave the theme free to be read beside it.
        g_vfs_get_default();
        self->preload = new bramet::runner::AppLibraryPreload(*self->library);
    }
}

void stop_waiting_for_display(MyApplication* self) {
    if (self->display_opened) g_signal_handler_disconnect(gdk_display_manager_get(), self->display_opened);
    self->display_opened = 0;
}

}  // namespace

static void my_application_startup(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
    GSimpleAction* forward =
        g_simple_action_new(bramet::runner::kForwardArgumentsAction, G_VARIANT_TYPE_STRING_ARRAY);
    g_signal_connect(forward, "activate", G_CALLBACK(forward_arguments_cb), application);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(forward));
    g_object_unref(forward);
}

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    // Activated again by a later start on the same library: bring the one
    // window forward instead of opening a second view on the library.
    if (GtkWindow* existing = gtk_application_get_active_window(GTK_APPLICATION(application))) {
        gtk_window_present(existing);
        return;
    }
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

    std::string windowManager;
    auto server = displayServerOf(gtk_window_get_screen(window), windowManager);
    if (bramet::runner::usesHeaderBar(server, windowManager)) {
        GtkHeaderBar* headerBar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(headerBar));
        gtk_header_bar_set_title(headerBar, bramet::runner::kWindowTitle);
        gtk_header_bar_set_show_close_button(headerBar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(headerBar));
    } else {
        gtk_window_set_title(window, bramet::runner::kWindowTitle);
    }

    gtk_window_set_default_size(window, bramet::runner::kDefaultWidth, bramet::runner::kDefaultHeight);
    GdkGeometry geometry{};
    geometry.min_width = bramet::runner::kMinimumWidth;
    geometry.min_height = bramet::runner::kMinimumHeight;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);

    auto project = std::make_shared<EngineProject>(self->app_library ? self->app_library : "");
    std::vector<std::string> arguments;
    for (char** arg = self->kept_arguments; arg && *arg; ++arg) arguments.emplace_back(*arg);
    project->setEntrypointArguments(std::move(arguments));

    EngineView* view = EngineView::create(project);
    view->setBackgroundColor(Gdk::RGBA(bramet::runner::kViewBackground));
    view->show();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->gobj()));

    view->signalFirstFrame().connect([self, view] { first_frame_cb(self, view); });
    view->signalFirstRows().connect([] { bramet::runner::notifyFirstRows(); });

    gtk_widget_realize(GTK_WIDGET(view->gobj()));
    gtk_widget_show(GTK_WIDGET(window));

    bramet::runner::registerPlugins(view->pluginRegistry());
    self->pending_shares->serve(view->pluginRegistry());
    self->view = GTK_WIDGET(view->gobj());
    g_object_add_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));

    gtk_widget_grab_focus(GTK_WIDGET(view->gobj()));
    // The view holds the project from here on.
    project.reset();
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    // The app gets the command line without the program name.
    self->kept_arguments = g_strdupv(*arguments + 1);
    std::vector<std::string> kept;
    for (char** arg = self->kept_arguments; arg && *arg; ++arg) kept.emplace_back(*arg);

    // Help, the version and a mistyped option are answered here, before the
    // library or any window is opened (or another instance is asked).
    const auto request = bramet::runner::readCommandLine(kept);
    using Kind = bramet::runner::CommandLineRequest::Kind;
    if (request.kind == Kind::usage || request.kind == Kind::version) {
        const std::string text =
            request.kind == Kind::usage ? bramet::runner::usageText() : bramet::runner::versionText();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        *exit_status = 0;
        return TRUE;
    }
    if (request.kind == Kind::mistake) {
        std::fprintf(stderr, "bramet: %s\nTry 'bramet --help' for the options.\n", request.mistake.c_str());
        *exit_status = bramet::runner::kCommandLineMistakeStatus;
        return TRUE;
    }

    // Files named on the command line are made absolute here: a running
    // instance they are forwarded to works in a folder of its own. The app's
    // own arguments stay as given.
    {
        g_autofree gchar* folder = g_get_current_dir();
        kept = bramet::runner::withAbsoluteFiles(kept, folder);
    }

    delete self->library;
    self->library = new std::filesystem::path(findAppLibrary());
    self->display_opened = g_signal_connect(gdk_display_manager_get(), "display-opened",
                                            G_CALLBACK(display_opened_cb), self);

    g_autoptr(GError) error = nullptr;
    const bool registered = g_application_register(application, nullptr, &error);
    stop_waiting_for_display(self);
    if (!registered) {
        g_warning("Failed to register: %s", error->message);
        *exit_status = 1;
        return TRUE;
    }

    // The library is open in another instance: hand it the arguments, ask it
    // to come forward (both go over the bus in order, flushed when run
    // returns) and end here with success.
    if (g_application_get_is_remote(application)) {
        std::vector<const gchar*> forwarded;
        for (const auto& argument : kept) forwarded.push_back(argument.c_str());
        g_action_group_activate_action(G_ACTION_GROUP(application), bramet::runner::kForwardArgumentsAction,
                                       g_variant_new_strv(forwarded.data(), static_cast<gssize>(forwarded.size())));
        g_application_activate(application);
        *exit_status = 0;
        return TRUE;
    }

    // Another login session's app has the library open (its bus is not
    // ours, so the hand-over above could not find it): a second app on the
    // library would finalise the first one's pending deletions. The lock is
    // held until the process ends.
    if (auto folder = bramet::runner::libraryFolderOfThisProcess()) {
        using LockState = bramet::runner::LibraryLock::State;
        static std::optional<bramet::runner::LibraryLock> libraryLock;
        static std::filesystem::path lockedFolder;
        // A process runs the application once; tests run it again and again.
        if (!libraryLock || libraryLock->state() != LockState::held || lockedFolder != *folder) {
            libraryLock.emplace(bramet::runner::LibraryLock::take(*folder));
            lockedFolder = *folder;
        }
        if (libraryLock->state() == LockState::heldByAnother) {
            const std::string message = bramet::runner::libraryInUseMessage(*folder, g_get_language_names());
            std::fprintf(stderr, "%s\n", message.c_str());
            *exit_status = bramet::runner::kLibraryInUseStatus;
            return TRUE;
        }
        // A folder where no file can be made cannot be written by a second
        // app either; the app itself says what is wrong with it.
        if (libraryLock->state() == LockState::notPossible) {
            std::fprintf(stderr, "bramet: no lock on the library: %s\n", libraryLock->problem().c_str());
        }
    }

    // Without its app the program has nothing to show: say why and fail,
    // before any window opens.
    const std::filesystem::path library = *self->library;
    const auto problem =
        self->preload ? self->preload->problem() : bramet::runner::appLibraryProblem(library);
    if (problem) {
        const std::string message =
            bramet::runner::startFailureMessage(library, *problem, g_get_language_names());
        std::fprintf(stderr, "%s\n", message.c_str());
        *exit_status = 1;
        return TRUE;
    }
    g_free(self->app_library);
    self->app_library = g_strdup(library.c_str());
    // The first start's texts wait until the app asks for them.
    for (auto& text : bramet::runner::sharesInArguments(kept)) self->pending_shares->add(std::move(text));
    self->pending_shares->addFiles(bramet::runner::filesInArguments(kept));

    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    g_clear_pointer(&self->kept_arguments, g_strfreev);
    g_clear_pointer(&self->app_library, g_free);
    g_clear_pointer(&self->forwarded_arguments, g_ptr_array_unref);
    if (self->view) {
        g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_finalize(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    stop_waiting_for_display(self);
    delete self->preload;
    delete self->library;
    delete self->pending_shares;
    G_OBJECT_CLASS(my_application_parent_class)->finalize(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
    G_OBJECT_CLASS(klass)->finalize = my_application_finalize;
}

static void my_application_init(MyApplication* self) {
    self->forwarded_arguments = g_ptr_array_new_with_free_func(g_free);
    self->pending_shares = new bramet::runner::PendingShares();
}

MyApplication* my_application_new() {
    g_set_prgname(bramet::runner::kApplicationId);
    // Dialogs without a title of their own (the file choosers) show this,
    // not the id above.
    g_set_application_name("Bramet");
    const std::string id = bramet::runner::applicationIdOfThisProcess();
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", id.c_str(), "flags",
                                       G_APPLICATION_FLAGS_NONE, nullptr));
}

namespace bramet::runner {

const char* const* my_application_kept_arguments(MyApplication* self) { return self->kept_arguments; }

std::vector<std::string> my_application_forwarded_arguments(MyApplication* self) {
    std::vector<std::string> out;
    for (guint i = 0; i < self->forwarded_arguments->len; ++i) {
        out.emplace_back(static_cast<const char*>(g_ptr_array_index(self->forwarded_arguments, i)));
    }
    return out;
}

}  // namespace bramet::runner

/* The floor the start of Bramet is measured against: a plain GTK 3
 * application with one window of Bramet's size, which reports its first
 * frame the way the runner does (a line "first-frame" on the descriptor
 * named by BRAMET_READY_FD, once the first paint of its content is done). */

#include <gtk/gtk.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int readyFd = -1;
static gboolean scheduled = FALSE;

static gboolean notify_first_frame(gpointer data) {
    (void)data;
    if (readyFd >= 0) {
        static const char line[] = "first-frame\n";
        ssize_t written;
        do {
            written = write(readyFd, line, sizeof line - 1);
        } while (written < 0 && errno == EINTR);
        close(readyFd);
        readyFd = -1;
    }
    return G_SOURCE_REMOVE;
}

static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    (void)widget;
    (void)data;
    cairo_set_source_rgb(cr, 0.98, 0.97, 0.95);
    cairo_paint(cr);
    if (!scheduled) {
        scheduled = TRUE;
        g_idle_add(notify_first_frame, NULL);
    }
    return FALSE;
}

static void activate(GtkApplication* application, gpointer data) {
    (void)data;
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "Bramet");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), NULL);
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_widget_show_all(window);
}

int main(int argc, char** argv) {
    const char* fd = getenv("BRAMET_READY_FD");
    if (fd) {
        readyFd = atoi(fd);
        if (readyFd <= 2) readyFd = -1;
        unsetenv("BRAMET_READY_FD");
    }
    GtkApplication* application = gtk_application_new("app.bramet.MinimalWindow", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), NULL);
    int status = g_application_run(G_APPLICATION(application), argc, argv);
    g_object_unref(application);
    return status;
}

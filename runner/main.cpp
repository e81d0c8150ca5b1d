#include "gtk_gl_switch.hpp"
#include "my_application.hpp"
#include "ready_notice.hpp"

int main(int argc, char** argv) {
    // It touches the environment, which is only safe before GTK starts threads.
    bramet::runner::captureReadyFd();
    bramet::runner::startGtkWithoutGl();

    g_autoptr(MyApplication) app = my_application_new();
    return g_application_run(G_APPLICATION(app), argc, argv);
}

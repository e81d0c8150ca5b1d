#include "my_application.hpp"
#include "ready_notice.hpp"
#include "web_view_environment.hpp"

int main(int argc, char** argv) {
    // Both touch the environment, which is only safe before GTK starts threads.
    bramet::runner::prepareWebViewEnvironment();
    bramet::runner::captureReadyFd();

    g_autoptr(MyApplication) app = my_application_new();
    return g_application_run(G_APPLICATION(app), argc, argv);
}

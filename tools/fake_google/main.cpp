// bramet-fake-google: Google's sign-in and Drive on 127.0.0.1, for trying
// cloud backups without the internet. Start it, then run the app with
// BRAMET_GOOGLE_BASE_URL set to the address it prints.

#include "fake_google.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int port = 0;
    std::string stateDir;
    // The port and state folder are constructor arguments, so this pass must finish before the
    // fake exists. An argument that matches no option is passed over without a message.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: bramet-fake-google [--port N] [--deny] [--state-dir D]\n"
                        "Serves a stand-in Google sign-in and Drive on 127.0.0.1 until stopped.\n"
                        "  --port N       listen on port N (default: a free port)\n"
                        "  --deny         the consent page refuses (access_denied)\n"
                        "  --state-dir D  keep files and tokens in D across restarts\n"
                        "Faults from another process: POST <address>/_fake/fault with\n"
                        "  {\"kind\":\"media\",\"fault\":\"cutAfterBytes\",\"bytes\":10}; GET /_fake/files lists files;\n"
                        "  DELETE /_fake/fault drops the faults not yet met\n"
                        "Then: BRAMET_GOOGLE_BASE_URL=<printed address> make run\n");
            return 0;
        }
        // The check on i + 1 keeps an option at the very end from reading past argv. atoi gives 0
        // for text that is no number, and 0 means a free port.
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) port = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--state-dir") == 0 && i + 1 < argc) stateDir = argv[++i];
    }
    bramet::fake::FakeGoogle google(port, stateDir);
    // authorizeError is a field of the finished object, so --deny waits for this second pass.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--deny") == 0) google.authorizeError = "access_denied";
    }
    std::printf("%s\n", google.baseUrl().c_str());
    // A pipe buffers stdout fully and the loop below does not return by itself, so a parent
    // process would wait for the address without this flush.
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}

#pragma once

// bramet-fake-google run as a process of its own, as a second device or a
// restart sees it: started on a state folder, its address read from its
// first line, ended with SIGKILL (as a crash would). Its control address
// scripts faults and hands out tokens. The binary sits in the build tree's
// tools/ folder beside tests/. Main thread.

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/data/network/http_client.hpp"
#include "core/data/network/main_loop_wait.hpp"

namespace bramet::test {

inline std::filesystem::path fakeGoogleBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
           "bramet-fake-google";
}

struct FakeGoogleProcess {
    GPid pid = 0;
    std::string baseUrl;

    explicit FakeGoogleProcess(const std::filesystem::path& stateDir) {
        std::string program = fakeGoogleBinary().string();
        std::string dir = stateDir.string();
        const char* argv[] = {program.c_str(), "--state-dir", dir.c_str(), nullptr};
        int out = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                      nullptr, &pid, nullptr, &out, nullptr, &error)) {
            ADD_FAILURE() << "cannot start " << program << ": " << (error ? error->message : "?");
            if (error) g_error_free(error);
            return;
        }
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') baseUrl += c;
        close(out);
    }
    ~FakeGoogleProcess() { stop(); }
    FakeGoogleProcess(const FakeGoogleProcess&) = delete;
    FakeGoogleProcess& operator=(const FakeGoogleProcess&) = delete;

    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        g_spawn_close_pid(pid);
        pid = 0;
    }

    // The answer's body of a control call.
    std::string post(HttpClient& http, const std::string& path, const std::string& body = "{}") const {
        HttpRequest request;
        request.url = baseUrl + path;
        auto posting = http.post(request, body, "application/json");
        runUntilDone(posting);
        return posting.result().body;
    }
    std::string get(HttpClient& http, const std::string& path) const {
        HttpRequest request;
        request.url = baseUrl + path;
        auto asking = http.get(request);
        runUntilDone(asking);
        return asking.result().body;
    }
    std::string remove(HttpClient& http, const std::string& path) const {
        HttpRequest request;
        request.url = baseUrl + path;
        auto removing = http.remove(request);
        runUntilDone(removing);
        return removing.result().body;
    }
    std::string token(HttpClient& http) const {
        return nlohmann::json::parse(post(http, "/_fake/token")).at("access_token").get<std::string>();
    }
};

}  // namespace bramet::test

#pragma once

// bramet-sync-device run as a process of its own, as a person or a test
// script runs it: on a data folder, with edits, against bramet-fake-google
// (also its own process) by the environment. A run can be SIGKILLed at a
// chosen moment. The binaries sit in the build tree's tools/ folder beside
// tests/. Main thread.

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/data/network/http_client.hpp"
#include "support/fake_google_process.hpp"

namespace bramet::test {

std::filesystem::path syncDeviceBinary();

// What a finished run printed.
struct SyncDeviceOutput {
    int status = -1;  // exit status; -1 when killed
    std::string out;
    std::string err;
    // The values after "report: ", "digest: " and "rows: ", when printed.
    std::string report;
    std::string digest;
    std::string rows;
    std::size_t edits = 0;
};

class SyncDeviceProcess {
public:
    // Starts the tool at once; `env` is added to this process's environment.
    SyncDeviceProcess(std::vector<std::string> args, std::map<std::string, std::string> env);
    ~SyncDeviceProcess();
    SyncDeviceProcess(const SyncDeviceProcess&) = delete;
    SyncDeviceProcess& operator=(const SyncDeviceProcess&) = delete;

    // Reads the standard output until a line starts with `prefix` or the
    // output ends; true when the line came.
    bool waitForLine(const std::string& prefix, std::chrono::milliseconds limit = std::chrono::seconds(30));
    void kill();
    // False once the process has ended (it is reaped then).
    bool running();
    // Waits for the end (killed or not) and reads the rest of the output.
    SyncDeviceOutput finish(std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    GPid _pid = 0;
    int _out = -1;
    int _err = -1;
    bool _ended = false;
    int _status = 0;
    bool _killed = false;
    std::string _outText;
    std::string _errText;
};

// A stand-in Google of its own with its sign-in done once: the refresh
// token every device of a test signs in with.
struct SyncDeviceWorld {
    explicit SyncDeviceWorld(const std::filesystem::path& root);

    std::filesystem::path root;
    FakeGoogleProcess google;
    std::shared_ptr<HttpClient> http;
    std::string refreshToken;

    std::filesystem::path folderOf(const std::string& device) const { return root / device; }
    // One run of the tool on the device's folder, to its end.
    SyncDeviceOutput run(const std::string& device, const std::vector<std::string>& edits,
                         std::vector<std::string> extraArgs = {});
    // Starts a run and leaves it going.
    std::unique_ptr<SyncDeviceProcess> start(const std::string& device, const std::vector<std::string>& edits);
    // Runs every device in turn until a round changes no digest and all are
    // equal (at most `rounds` rounds); the digests of the last round.
    std::map<std::string, std::string> settle(const std::vector<std::string>& devices, int rounds = 4);

    // Control calls of the stand-in.
    void fault(const std::string& json);
    int held();
    void release();
};

// One file of the stand-in's app-data space, with its bytes.
struct SyncDeviceRemoteFile {
    std::string id;
    std::string name;
    std::string folder;  // the "brametSync" property
    std::string content;
};

// The stand-in's files as its state folder keeps them (read after the fake
// has written them: call with the fake stopped or idle).
std::vector<SyncDeviceRemoteFile> syncDeviceRemoteFiles(const std::filesystem::path& fakeStateDir);

// PRAGMA integrity_check of a library file; "ok" when whole.
std::string syncDeviceIntegrity(const std::filesystem::path& database);
// Titles of the live songs, each as often as it is there.
std::multiset<std::string> syncDeviceLiveTitles(const std::filesystem::path& database);
// One SQL answer's first column as text (tests' own checks).
std::vector<std::string> syncDeviceQuery(const std::filesystem::path& database, const std::string& sql);

}  // namespace bramet::test

#include "sync_device_process.hpp"

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/data/network/main_loop_wait.hpp"
#include "core/data/network/soup_http_client.hpp"
#include "features/backup/data/cloud/desktop_drive_authenticator.hpp"

namespace bramet::test {

namespace {

using SyncDeviceClock = std::chrono::steady_clock;

// Reads what is there on `fd` within `wait`; false at the end of the output.
bool syncDeviceReadSome(int fd, std::string& into, std::chrono::milliseconds wait) {
    // A timeout counts as still open, so callers can poll again and again. One call takes at most
    // 4096 bytes; longer output needs further calls.
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(wait.count()));
    if (ready <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// The last line with the prefix wins: "rows: 3" followed by "rows: 5" gives "5". Empty when no
// line starts with it.
std::string syncDeviceValueAfter(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    std::string line;
    std::string found;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    }
    return found;
}

// The consent page of the stand-in grants at once: its redirect carries
// the code, exchanged here as the app's sign-in exchanges it.
std::string syncDeviceSignIn(HttpClient& http, const std::string& base) {
    // The verifier stays here while only its challenge goes into the consent request; the exchange
    // then sends the verifier itself as proof. Both requests must name the same redirect.
    const std::string verifier = DesktopDriveAuthenticator::randomString(64);
    const std::string redirect = "http://127.0.0.1:9/cb";
    HttpRequest consent;
    consent.url = base + "/o/oauth2/v2/auth?client_id=bramet-desktop&response_type=code&redirect_uri=" + redirect +
                  "&code_challenge=" + DesktopDriveAuthenticator::codeChallenge(verifier) +
                  "&code_challenge_method=S256&state=s&scope=drive.appdata";
    // The redirect is refused because its target need not exist: only the Location header of the
    // answer is wanted.
    consent.allowRedirect = [](std::string_view) { return false; };
    auto asking = http.get(consent);
    runUntilDone(asking);
    std::string location;
    for (const auto& [name, value] : asking.result().headers) {
        // HTTP header names have no fixed case.
        if (g_ascii_strcasecmp(name.c_str(), "location") == 0) location = value;
    }
    const auto at = location.find("code=");
    if (at == std::string::npos) {
        ADD_FAILURE() << "the stand-in's consent page gave no code: " << location;
        return {};
    }
    // In "cb?code=abc&state=s" the match is at 3 and the ampersand at 11, so 11 - 3 - 5 = 3
    // characters are taken: "abc". With no ampersand the count is huge and substr stops at the end
    // of the string.
    const std::string code = location.substr(at + 5, location.find('&', at) - at - 5);
    HttpRequest exchange;
    exchange.url = base + "/token";
    auto posting = http.post(exchange,
                             "grant_type=authorization_code&client_id=bramet-desktop&code=" + code +
                                 "&code_verifier=" + verifier + "&redirect_uri=" + redirect,
                             "application/x-www-form-urlencoded");
    runUntilDone(posting);
    // An answer that is not JSON, or has no refresh_token, throws here and ends the test.
    return nlohmann::json::parse(posting.result().body).at("refresh_token").get<std::string>();
}

}  // namespace

// Found from the running test binary, not the working directory: a test in build/tests/ leads to
// build/tools/.
std::filesystem::path syncDeviceBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
           "bramet-sync-device";
}

SyncDeviceProcess::SyncDeviceProcess(std::vector<std::string> args, std::map<std::string, std::string> env) {
    const std::string program = syncDeviceBinary().string();
    // These pointers borrow from program and args, which must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar** envp = g_get_environ();
    // Works on a copy of the environment, so the test's own stays as it was. The call may move the
    // array, so its result must replace envp.
    for (const auto& [k, v] : env) envp = g_environ_setenv(envp, k.c_str(), v.c_str(), TRUE);
    GError* error = nullptr;
    // Without DO_NOT_REAP_CHILD, GLib would reap the child itself and the waitpid calls below
    // would never get its status.
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &_pid,
                                  nullptr, &_out, &_err, &error)) {
        ADD_FAILURE() << "cannot start " << program << ": " << (error ? error->message : "?");
        if (error) g_error_free(error);
        // With no child to wait for, this keeps the destructor, running() and finish() from
        // waiting on a pid that was never set.
        _ended = true;
    }
    g_strfreev(envp);
}

// A process still running is killed and reaped, so none outlives its test. The pipes are closed
// last because finish() still reads from them.
SyncDeviceProcess::~SyncDeviceProcess() {
    if (!_ended) {
        kill();
        finish();
    }
    if (_out >= 0) close(_out);
    if (_err >= 0) close(_err);
}

// Text read by earlier calls counts too, so a line that has already come is found at once.
// Matching at the very start or after a newline keeps the prefix from being found in mid-line.
// True means that the prefix has come, perhaps not yet the rest of its line.
bool SyncDeviceProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto until = SyncDeviceClock::now() + limit;
    while (SyncDeviceClock::now() < until) {
        if (_outText.rfind(prefix, 0) == 0 || _outText.find("\n" + prefix) != std::string::npos) return true;
        if (!syncDeviceReadSome(_out, _outText, std::chrono::milliseconds(20))) {
            return _outText.rfind(prefix, 0) == 0 || _outText.find("\n" + prefix) != std::string::npos;
        }
        // Standard error is emptied as well, without waiting, so a full pipe can't block the tool
        // before it prints the awaited line.
        syncDeviceReadSome(_err, _errText, std::chrono::milliseconds(0));
    }
    return false;
}

// Only sends the signal; running() or finish() must still reap the child. Once it is reaped its
// pid may belong to another process, hence the check of _ended.
void SyncDeviceProcess::kill() {
    if (_pid > 0 && !_ended) {
        ::kill(_pid, SIGKILL);
        _killed = true;
    }
}

bool SyncDeviceProcess::running() {
    if (_ended) return false;
    // Keep the pipes drained: a full pipe would stop the tool.
    syncDeviceReadSome(_out, _outText, std::chrono::milliseconds(0));
    syncDeviceReadSome(_err, _errText, std::chrono::milliseconds(0));
    int status = 0;
    // waitpid gives 0 while the child runs and its pid just once, so the status is stored now for
    // a later finish(). An end by signal is stored as -1.
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _ended = true;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        g_spawn_close_pid(_pid);
        return false;
    }
    return true;
}

// Can be called after running() has already seen the end: the wait loop is then skipped and the
// output is built from the stored text and status.
SyncDeviceOutput SyncDeviceProcess::finish(std::chrono::milliseconds limit) {
    SyncDeviceOutput output;
    const auto until = SyncDeviceClock::now() + limit;
    bool outOpen = _out >= 0;
    bool errOpen = _err >= 0;
    while (!_ended) {
        // The short wait on standard output paces the loop; a stream that has ended is not read
        // again.
        if (outOpen) outOpen = syncDeviceReadSome(_out, _outText, std::chrono::milliseconds(10));
        if (errOpen) errOpen = syncDeviceReadSome(_err, _errText, std::chrono::milliseconds(0));
        int status = 0;
        const pid_t done = waitpid(_pid, &status, WNOHANG);
        if (done == _pid) {
            _ended = true;
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            g_spawn_close_pid(_pid);
            break;
        }
        if (SyncDeviceClock::now() > until) {
            ADD_FAILURE() << "bramet-sync-device did not end within " << limit.count() << " ms:\n" << _outText << _errText;
            ::kill(_pid, SIGKILL);
        }
    }
    // The child may leave output in the pipes when it exits, so both are read to their end before
    // the text is searched.
    while (outOpen && syncDeviceReadSome(_out, _outText, std::chrono::milliseconds(50))) {
    }
    while (errOpen && syncDeviceReadSome(_err, _errText, std::chrono::milliseconds(50))) {
    }
    // After kill() the status is -1 even if the tool had managed to exit by itself first.
    output.status = _killed ? -1 : _status;
    output.out = _outText;
    output.err = _errText;
    output.report = syncDeviceValueAfter(_outText, "report: ");
    output.digest = syncDeviceValueAfter(_outText, "digest: ");
    output.rows = syncDeviceValueAfter(_outText, "rows: ");
    const std::string edits = syncDeviceValueAfter(_outText, "edits: ");
    // std::stoul throws on an empty string, so a run that printed no edits line counts as 0.
    output.edits = edits.empty() ? 0 : std::stoul(edits);
    return output;
}

SyncDeviceWorld::SyncDeviceWorld(const std::filesystem::path& rootFolder)
    : root(rootFolder), google(rootFolder / "fake"), http(std::make_shared<SoupHttpClient>()) {
    refreshToken = syncDeviceSignIn(*http, google.baseUrl);
}

// Returns while the tool is still running, so a test can wait for a line, kill it or let it
// finish. Dropping the pointer kills a tool that has not ended. Each edit gets a flag of its own:
// a and b become --edit a --edit b.
std::unique_ptr<SyncDeviceProcess> SyncDeviceWorld::start(const std::string& device,
                                                          const std::vector<std::string>& edits) {
    std::vector<std::string> args{"--data", folderOf(device).string(), "--name", device};
    for (const auto& e : edits) {
        args.push_back("--edit");
        args.push_back(e);
    }
    return std::make_unique<SyncDeviceProcess>(
        args, std::map<std::string, std::string>{{"BRAMET_GOOGLE_BASE_URL", google.baseUrl},
                                                 {"BRAMET_SYNC_REFRESH_TOKEN", refreshToken}});
}

// Blocks until the tool has ended. The same device name gives the same data folder argument, so a
// later run carries on from the earlier one.
SyncDeviceOutput SyncDeviceWorld::run(const std::string& device, const std::vector<std::string>& edits,
                                      std::vector<std::string> extraArgs) {
    std::vector<std::string> args{"--data", folderOf(device).string(), "--name", device};
    for (const auto& e : edits) {
        args.push_back("--edit");
        args.push_back(e);
    }
    for (auto& a : extraArgs) args.push_back(std::move(a));
    SyncDeviceProcess process(args, {{"BRAMET_GOOGLE_BASE_URL", google.baseUrl},
                                     {"BRAMET_SYNC_REFRESH_TOKEN", refreshToken}});
    return process.finish();
}

// Runs the devices one after another without edits until they agree and nothing moves. With
// digests x,y then y,y then y,y it stops after the third round: the second agrees but differs from
// the first. When the rounds run out the last digests are returned as they are, so the caller must
// still compare them.
std::map<std::string, std::string> SyncDeviceWorld::settle(const std::vector<std::string>& devices, int rounds) {
    std::map<std::string, std::string> last;
    for (int round = 0; round < rounds; ++round) {
        std::map<std::string, std::string> now;
        for (const auto& device : devices) {
            const auto output = run(device, {});
            EXPECT_EQ(output.status, 0) << device << ":\n" << output.out << output.err;
            now[device] = output.digest;
        }
        std::set<std::string> distinct;
        for (const auto& [d, digest] : now) distinct.insert(digest);
        // Must be compared before last is overwritten. In the first round last is empty, so at
        // least two rounds are needed to stop early.
        const bool same = now == last;
        last = now;
        if (same && distinct.size() == 1) break;
    }
    return last;
}

void SyncDeviceWorld::fault(const std::string& json) { google.post(*http, "/_fake/fault", json); }

// Takes a bare number or an object with a "held" field. Parsing is told not to throw, so other
// text falls through to atoi, which gives 0 when it doesn't start with a number.
int SyncDeviceWorld::held() {
    const auto body = google.get(*http, "/_fake/held");
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_number_integer()) return parsed.get<int>();
    if (parsed.is_object() && parsed.contains("held")) return parsed.at("held").get<int>();
    return std::atoi(body.c_str());
}

void SyncDeviceWorld::release() { google.post(*http, "/_fake/release"); }

std::vector<SyncDeviceRemoteFile> syncDeviceRemoteFiles(const std::filesystem::path& fakeStateDir) {
    std::ifstream in(fakeStateDir / "state.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto state = nlohmann::json::parse(text.str());
    std::vector<SyncDeviceRemoteFile> files;
    for (const auto& f : state.at("files")) {
        // A file without the appData mark is left out, just as a trashed one is.
        if (f.value("trashed", false) || !f.value("appData", false)) continue;
        SyncDeviceRemoteFile file;
        file.id = f.at("id").get<std::string>();
        file.name = f.value("name", "");
        // A file with no such property is still listed, with an empty folder.
        const auto properties = f.value("appProperties", nlohmann::json::object());
        file.folder = properties.value("brametSync", "");
        // The id doubles as the file name of the content. When that file can't be opened, the
        // content comes back empty.
        std::ifstream content(fakeStateDir / "content" / file.id, std::ios::binary);
        std::stringstream bytes;
        bytes << content.rdbuf();
        file.content = bytes.str();
        files.push_back(std::move(file));
    }
    return files;
}

// Gives the first column of each row as text, with NULL as an empty string. Opening read-only
// means that a missing database is reported as a failure and not created.
std::vector<std::string> syncDeviceQuery(const std::filesystem::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << database << ": " << sqlite3_errmsg(db);
        // SQLite can hand out a handle even when opening fails. It holds the error message, so it
        // is closed only after that was read.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* value = sqlite3_column_text(statement, 0);
            // SQLite's text is valid only until the next step, so it is copied into the row here.
            rows.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
        }
    }
    // The statement must go before the connection, which SQLite won't close while one is open.
    // After a failed prepare it is null, and finalizing null does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A sound database gives the single line "ok"; otherwise the problems are joined by newlines. An
// empty result means that the query itself gave no rows.
std::string syncDeviceIntegrity(const std::filesystem::path& database) {
    const auto rows = syncDeviceQuery(database, "PRAGMA integrity_check");
    std::string all;
    for (const auto& r : rows) all += (all.empty() ? "" : "\n") + r;
    return all;
}

// A multiset ignores row order but keeps duplicates, so a song doubled by a sync shows up as a
// second copy of its title.
std::multiset<std::string> syncDeviceLiveTitles(const std::filesystem::path& database) {
    const auto rows = syncDeviceQuery(database, "SELECT title FROM songs WHERE deleted_at IS NULL");
    return {rows.begin(), rows.end()};
}

}  // namespace bramet::test

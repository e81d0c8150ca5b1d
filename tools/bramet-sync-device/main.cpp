// bramet-sync-device: one Bramet device without a window, for tests and for
// trying library sync by hand. It opens the library of a data folder,
// applies a script of edits through the app's own repositories, runs one
// sync against the Drive that BRAMET_GOOGLE_BASE_URL names, and prints the
// run's report and the library's view digest.

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/network/main_loop_wait.hpp"
#include "core/utils/app_data_directory.hpp"
#include "features/sync/data/sync_restore_points.hpp"
#include "sync_device_grant.hpp"
#include "sync_device_library.hpp"
#include "sync_device_run.hpp"
#include "sync_device_script.hpp"
#include "tool_usage.hpp"

namespace {

using namespace bramet;
using namespace bramet::tools;

// Turns a command line into one pass over a library: read the options, refuse combinations that
// clash, parse the edits, obtain a grant, open the library, apply the edits, then list, restore or
// sync, and print the digest. Each stage returns its exit status at once on failure, so the later
// ones can rely on what was checked before. Sign-in and listing end early and print no digest. The
// work on the library is asynchronous, and syncDeviceAwait turns each task into a plain blocking
// call. Results go to the standard output and complaints to the standard error, so a script can
// read the first by its line prefixes.
constexpr int kSyncDeviceUsageStatus = 1;
constexpr int kSyncDeviceFailedStatus = 2;
// Kept apart from a failure: the sync ran to its end and the digest was printed, but the report is
// not clean.
constexpr int kSyncDeviceNotCleanStatus = 3;

// The list of edits comes from syncDeviceScriptHelp, next to the parser's other functions, and is
// not written out here. The line formats described are read by the process tests, so a change to
// the printed output must be made here and there as well.
std::string syncDeviceUsage() {
    return "Usage: bramet-sync-device --data DIR [--name NAME] [--script FILE] [--edit EDIT]... [--no-sync]\n"
           "       bramet-sync-device --data DIR --versions\n"
           "       bramet-sync-device --data DIR --restore NAME [--songs UUID...]\n"
           "       bramet-sync-device --data DIR --sign-in\n"
           "Opens the Bramet library in DIR (made when missing), applies the edits in order,\n"
           "runs one sync against Drive and prints:\n"
           "  edits: N            how many edits were applied\n"
           "  report: SyncReport(...)   what the run did (with --no-sync: none)\n"
           "  digest: HASH        the library as sync sees it; devices in step print the same\n"
           "  rows: N             synced rows in the library\n"
           "Options:\n"
           "  --data DIR      the data folder (default: BRAMET_DATA_DIR)\n"
           "  --name NAME     this device's name, kept in the library (default: the host's name)\n"
           "  --script FILE   edits, one a line (\"-\": the standard input)\n"
           "  --edit EDIT     one edit; may be repeated, applied after the script\n"
           "  --no-sync       apply the edits and print the digest, without signing in\n"
           "  --sign-in       sign in to Drive in the browser and store the sync grant in the keyring\n"
           "  --versions      list the restore points instead of syncing, newest first:\n"
           "                    version: NAME (N songs, M setlists[, before a restore])\n"
           "  --restore NAME  go back to the restore point NAME instead of syncing (a run first,\n"
           "                  the library as it is saved as a before-restore point, a run after)\n"
           "                  and print \"before: NAME\", the point that undoes it\n"
           "  --songs UUID... with --restore: bring back only these songs\n"
           "  --verbose       the run's progress on the standard error\n"
           "Edits (arguments apart by \" | \"; \"\\n\" in a text is a line break):\n" +
           syncDeviceScriptHelp() +
           "  A song added with the same title, artist and text as another device's is the same\n"
           "  song: before the devices first meet they become one, afterwards both are kept.\n"
           "Environment:\n"
           "  BRAMET_GOOGLE_BASE_URL     the Drive to sync with (bramet-fake-google's address)\n"
           "  BRAMET_SYNC_REFRESH_TOKEN  a refresh token to sign in with instead of the stored\n"
           "                             grant; taken only for an address on this machine\n"
           "Exit status: 0 a clean run, 3 a run with problems in its report, 2 an edit, the\n"
           "sign-in, the library, the listing or the restore failed (nothing synced), 1 a wrong\n"
           "command line.\n";
}

// Runs the main loop until the task is done, then hands over its result. This lets the plain
// functions below call asynchronous code in order; an error thrown inside a task reaches the catch
// blocks of syncDeviceMain this way.
template <typename T>
T syncDeviceAwait(const Task<T>& task) {
    runUntilDone(task);
    return task.result();
}

// The counts are not adapted to the singular: one song gives "(1 songs, 1 setlists)", and the
// restore tests match that text exactly.
std::string syncDeviceVersionLine(const SyncVersion& version) {
    return "version: " + version.name() + " (" + std::to_string(version.songs()) + " songs, " +
           std::to_string(version.setlists()) + " setlists" + (version.beforeRestore() ? ", before a restore" : "") +
           ")";
}

// The restore points, newest first; false when the folder did not list.
bool printSyncDeviceVersions(SyncDeviceEngine& engine) {
    // An empty answer means the listing failed. A listing that worked but found nothing is an
    // empty list and prints "versions: 0".
    const auto versions = syncDeviceAwait(engine.points().listVersions());
    if (!versions) return false;
    for (const auto& version : *versions) std::printf("%s\n", syncDeviceVersionLine(version).c_str());
    std::printf("versions: %zu\n", versions->size());
    return true;
}

// Gives the restore two callbacks: one reports its steps on the standard error when verbose, the
// other runs a sync round on the same engine whenever the restore asks for one. The round callback
// holds the engine by reference, which is sound because the await does not return before the task
// is done.
SyncRestoreResult restoreSyncDeviceVersion(SyncDeviceEngine& engine, const SyncVersion& version,
                                           std::optional<std::set<std::string>> songs, bool verbose) {
    return syncDeviceAwait(engine.points().restoreVersion(
        version,
        [verbose](SyncRestoreStep step) {
            if (verbose) std::fprintf(stderr, "step: %s\n", std::string(syncRestoreStepName(step)).c_str());
        },
        std::move(songs), [&engine] { return engine.round(); }));
}

int syncDeviceMain(int argc, char** argv) {
    std::optional<std::string> dataDir;
    std::optional<std::string> name;
    std::vector<std::string> scripts;
    std::vector<std::string> edits;
    bool noSync = false;
    bool signIn = false;
    bool verbose = false;
    bool listVersions = false;
    std::optional<std::string> restoreName;
    std::optional<std::set<std::string>> restoreSongs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument and moves the index past it. At the end of the line it
        // gives nothing, the option's condition fails, and the argument falls through to the last
        // branch: a closing "--data" is reported as unexpected.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (arg == "--data" && (v = value())) {
            dataDir = v;
        } else if (arg == "--name" && (v = value())) {
            name = v;
        } else if (arg == "--script" && (v = value())) {
            scripts.push_back(*v);
        } else if (arg == "--edit" && (v = value())) {
            edits.push_back(*v);
        } else if (arg == "--no-sync") {
            noSync = true;
        } else if (arg == "--sign-in") {
            signIn = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--versions") {
            listVersions = true;
        } else if (arg == "--restore" && (v = value())) {
            restoreName = v;
        } else if (arg == "--songs") {
            // A repeated --songs adds to the same set, and a uuid given twice counts once. The
            // names end at the next argument that starts with "--": "--songs u1 u2 --verbose"
            // takes two.
            if (!restoreSongs) restoreSongs.emplace();
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) restoreSongs->insert(argv[++i]);
        } else {
            std::fprintf(stderr, "bramet-sync-device: unexpected argument \"%s\" (see --help)\n", arg.c_str());
            return kSyncDeviceUsageStatus;
        }
    }
    if (!dataDir) {
        // Looked at only when --data was not given; a variable that is set but empty counts as not
        // set.
        if (const char* env = std::getenv(kAppDataDirVariable); env != nullptr && *env != '\0') dataDir = env;
    }
    if (!dataDir) {
        std::fprintf(stderr, "bramet-sync-device: no data folder: give --data DIR (see --help)\n");
        return kSyncDeviceUsageStatus;
    }
    std::optional<SyncVersion> restoreVersion;
    if (restoreName) {
        // Checked before the library is opened, so a mistyped name is a usage error and changes
        // nothing.
        restoreVersion = SyncVersion::tryParse(*restoreName);
        if (!restoreVersion) {
            std::fprintf(stderr, "bramet-sync-device: \"%s\" is no restore point's name (see --versions)\n",
                         restoreName->c_str());
            return kSyncDeviceUsageStatus;
        }
    }
    // Three rules: --songs needs --restore, neither listing nor restoring goes with --no-sync or
    // --sign-in, and listing and restoring exclude each other. Edits may accompany a listing or a
    // restore; they are applied first.
    if ((restoreSongs && !restoreName) || ((listVersions || restoreName) && (noSync || signIn)) ||
        (listVersions && restoreName)) {
        std::fprintf(stderr, "bramet-sync-device: --versions, --restore (with --songs), --no-sync and --sign-in "
                             "do not go together (see --help)\n");
        return kSyncDeviceUsageStatus;
    }

    // Every edit is read before the library is touched: a faulty script
    // changes nothing.
    std::vector<SyncDeviceEdit> script;
    try {
        for (const auto& file : scripts) {
            std::string text;
            if (file == "-") {
                text.assign(std::istreambuf_iterator<char>(std::cin), {});
            } else {
                std::ifstream in(file, std::ios::binary);
                if (!in) {
                    std::fprintf(stderr, "bramet-sync-device: cannot read the script %s\n", file.c_str());
                    return kSyncDeviceUsageStatus;
                }
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
            // Each file is parsed by itself, so the line number in an error counts from the top of
            // that file.
            for (auto& e : parseSyncDeviceScript(text)) script.push_back(std::move(e));
        }
        std::size_t line = 0;
        for (const auto& e : edits) {
            ++line;
            auto parsed = parseSyncDeviceScript(e, line);
            // The parser skips blank and comment lines without an error, so an --edit that holds
            // nothing else has to be refused here.
            if (parsed.empty()) throw SyncDeviceScriptError(line, "--edit is empty");
            for (auto& p : parsed) script.push_back(std::move(p));
        }
    } catch (const SyncDeviceScriptError& e) {
        std::fprintf(stderr, "bramet-sync-device: %s\n", e.what());
        return kSyncDeviceUsageStatus;
    }

    const GoogleSettings google = GoogleSettings::fromEnvironment();
    std::optional<SyncDeviceGrant> grant;
    // Listing and restoring were refused together with --no-sync, so a grant is present wherever
    // it is dereferenced below. --no-sync together with --sign-in still gets one.
    if (!noSync || signIn) {
        try {
            const char* token = std::getenv(kSyncDeviceTokenVariable);
            // An unset variable is passed as no value, which is different from an empty token.
            grant = syncDeviceGrant(google.driveBaseUrl,
                                    token != nullptr ? std::optional<std::string>(token) : std::nullopt);
        } catch (const SyncDeviceGrantRefused& e) {
            std::fprintf(stderr, "bramet-sync-device: %s\n", e.what());
            return kSyncDeviceFailedStatus;
        }
    }

    try {
        // Opened only now, after options, scripts and grant have passed, so a refusal in any of
        // them leaves the data folder untouched.
        SyncDeviceLibrary library{std::filesystem::path(*dataDir)};
        if (signIn) {
            // A token from the environment is not a grant to store, so sign-in refuses it as a
            // usage error.
            if (grant->fromEnvironment) {
                std::fprintf(stderr, "bramet-sync-device: --sign-in stores a grant in the keyring; unset %s\n",
                             kSyncDeviceTokenVariable);
                return kSyncDeviceUsageStatus;
            }
            const bool signedIn = syncDeviceAwait(signInSyncDevice(*grant, google));
            std::printf("signed in: %s\n", signedIn ? "yes" : "no");
            // Sign-in ends the run here, before the edits are applied.
            return signedIn ? 0 : kSyncDeviceFailedStatus;
        }
        std::size_t applied = 0;
        for (const auto& edit : script) {
            // Waited for one at a time and in order, because a later edit may name what an earlier
            // one made, as "add-song Alpha" followed by "tag-song Alpha". A failing edit throws,
            // and nothing is synced.
            syncDeviceAwait(library.apply(edit));
            ++applied;
        }
        std::printf("edits: %zu\n", applied);
        // Output to a pipe is buffered in blocks, so without this the line would stay in the
        // process during the sync. The kill tests wait for it to know that the edits are in, and a
        // SIGKILL would lose it.
        std::fflush(stdout);
        std::optional<SyncReport> report;
        if (listVersions || restoreVersion) {
            auto engine = syncDeviceAwait(SyncDeviceEngine::open(library, *grant, SyncDeviceRunOptions{google, name, verbose}));
            if (listVersions) {
                if (!printSyncDeviceVersions(*engine)) {
                    std::fprintf(stderr, "bramet-sync-device: the restore points could not be listed\n");
                    return kSyncDeviceFailedStatus;
                }
                return 0;
            }
            try {
                const auto result = restoreSyncDeviceVersion(*engine, *restoreVersion, restoreSongs, verbose);
                // Printed only after the restore has succeeded; the second name is the one to pass
                // to --restore to undo it.
                std::printf("restored: %s\nbefore: %s\n", restoreVersion->name().c_str(),
                            result.beforeRestoreName.c_str());
            } catch (const SyncRestoreException& e) {
                // Caught here and not by the handlers below, so that the message says it was the
                // restore that failed. Other exceptions still go on to them.
                std::fprintf(stderr, "bramet-sync-device: restore failed: %s\n", e.what());
                return kSyncDeviceFailedStatus;
            }
        } else if (!noSync) {
            report = syncDeviceAwait(
                runSyncDeviceRound(library, *grant, SyncDeviceRunOptions{google, name, verbose}));
            std::printf("report: %s\n", report->toString().c_str());
        } else if (name) {
            (void)syncDeviceAwait(syncDeviceIdentity(library, name));
        }
        // Taken last, so it covers the edits and whatever the sync or the restore brought in.
        const auto digest = syncDeviceAwait(library.digest());
        std::printf("digest: %s\nrows: %zu\n", digest.hash.c_str(), digest.rows);
        std::fflush(stdout);
        // There is no report after a restore or with --no-sync, so those runs end with 0 once they
        // get here.
        return report && !report->clean() ? kSyncDeviceNotCleanStatus : 0;
    } catch (const SyncDeviceEditError& e) {
        std::fprintf(stderr, "bramet-sync-device: %s\n", e.what());
        return kSyncDeviceFailedStatus;
    } catch (const std::exception& e) {
        // Takes the remaining failures, such as a library that does not open, so that they end in
        // status 2 and a message instead of terminating the program.
        std::fprintf(stderr, "bramet-sync-device: %s\n", e.what());
        return kSyncDeviceFailedStatus;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before anything else is read, so help works without a data folder, and the value
    // printUsage returns becomes the exit status.
    if (bramet::tools::askedForHelp(argc, argv)) return bramet::tools::printUsage(syncDeviceUsage().c_str());
    return syncDeviceMain(argc, argv);
}

#pragma once

// The files of one restore: written under names no row uses yet, listed in
// a journal before they are written, removed again when the restore fails,
// and the files the restore made obsolete removed only after the commit.
// A journal left by a crash is settled at the next start: its files that no
// row names go. Used on one thread at a time.
//
// The journal gets one line per file, appended before the file is written
// (a JSON string, so no name can split a line): the cost of a restore stays
// linear in its files, and a process killed at any point leaves a journal
// that names every file it may have written.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace bramet {

class AppDatabase;
class DatabaseSession;

class RestoreFiles {
public:
    static constexpr const char* kJournalName = "restore_journal.json";

    explicit RestoreFiles(std::filesystem::path appDataFolder);

    // A plain file name: no separator, no parent reference, not empty.
    static bool isPlainName(const std::string& name);
    // A path in `folder` of the app-data folder for `stem` + `extension`
    // that no file takes yet; empty when the stem or extension is unsafe.
    std::filesystem::path freshPath(const std::string& folder, const std::string& stem, const std::string& extension);
    // Notes a file about to be written (journal first, then the file).
    void noteWritten(const std::filesystem::path& path);
    // A file a replaced row named: removed after the commit when no row names it.
    void noteObsolete(const std::string& path);
    // A local file the restore keeps (it brought no replacement): never obsolete.
    void keep(const std::string& path);
    // Whether a path lies in one of the app's own folders of that kind.
    bool isOwnFile(const std::string& path, const std::string& folder) const;

    // Before the commit: files written that no row came to name (an archive
    // file of no restored version, a cover of a song without one) go now.
    void removeUnnamedWritten(const std::set<std::string>& named);
    // After a failed restore: the files written go, and the journal.
    void discardWritten();
    // After the commit: obsolete files no row names go, then the journal.
    void settleAfterCommit(AppDatabase& database);
    // At start: a journal left by a crash.
    static void settleLeftoverJournal(const std::filesystem::path& appDataFolder, DatabaseSession& session);

    // Every file path a row of the library names.
    static std::set<std::string> pathsNamedByRows(DatabaseSession& session);

    ~RestoreFiles();
    RestoreFiles(const RestoreFiles&) = delete;
    RestoreFiles& operator=(const RestoreFiles&) = delete;

private:
    void appendToJournal(const std::string& path);
    void closeJournal();

    std::filesystem::path _appData;
    std::vector<std::string> _written;
    std::set<std::string> _obsolete;
    std::set<std::string> _kept;
    int _journal = -1;  // open for appending while files are written
    std::set<std::string> _reserved;
};

}  // namespace bramet

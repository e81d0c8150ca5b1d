/*
 * Gives a restore fresh file names, records each file it writes in a journal on disk, and later
 * decides which files stay. Paths go from freshPath to noteWritten, while noteObsolete and keep
 * collect the files the restore replaces or still needs. A run ends in settleAfterCommit, which
 * drops obsolete files, or in discardWritten, which drops the new ones; both delete the journal.
 * If neither ran, settleLeftoverJournal finds the journal and compares it with the paths the
 * database rows name.
 */
#include "features/backup/data/services/restore_files.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/data/database/app_database.hpp"
#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/uuid.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

constexpr LogTag kRestoreFilesTag = "BackupService";

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) AppLogger::warning("could not remove " + path.string() + ": " + ec.message(), kRestoreFilesTag);
}

// The comparison is on the exact text of the path, so `named` must spell a path the same way as
// `paths` for the file to be spared.
void removeUnnamed(const std::vector<std::string>& paths, const std::set<std::string>& named) {
    for (const auto& p : paths) {
        if (!named.contains(p)) removeQuietly(p);
    }
}

}  // namespace

RestoreFiles::RestoreFiles(fs::path appDataFolder) : _appData(std::move(appDataFolder)) {}

// Only the descriptor is closed; the journal file stays on disk, so a run that ended without
// settling can still be cleaned up from it.
RestoreFiles::~RestoreFiles() { closeJournal(); }

void RestoreFiles::closeJournal() {
    if (_journal >= 0) ::close(_journal);
    _journal = -1;
}

// Two dots in a row are refused anywhere in the name, not just as a whole name: "a..pdf" fails
// while "a.b.pdf" passes.
bool RestoreFiles::isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return name.find("..") == std::string::npos;
}

// Returns an empty path when the name is not plain, which callers must check. Asked twice for
// "song" and ".pdf", it gives song.pdf and then something like song-1a2b3c4d.pdf, even if the
// first file has not been created yet, because handed-out names are held in _reserved.
fs::path RestoreFiles::freshPath(const std::string& folder, const std::string& stem, const std::string& extension) {
    if (!isPlainName(stem + extension) || extension.find('/') != std::string::npos) return {};
    auto dir = _appData / folder;
    createPrivateFolder(dir);
    auto candidate = dir / (stem + extension);
    std::error_code ec;
    // Never over a file a row may name: another name when the plain one is taken.
    while (fs::exists(candidate, ec) || _reserved.contains(candidate.string())) {
        candidate = dir / (stem + "-" + newUuid().substr(0, 8) + extension);
    }
    _reserved.insert(candidate.string());
    return candidate;
}

// The journal line comes first: if it cannot be written, this throws and the path does not enter
// _written.
void RestoreFiles::noteWritten(const fs::path& path) {
    appendToJournal(path.string());
    _written.push_back(path.string());
}

// keep wins over noteObsolete in either order: a kept path is turned away here, and keep takes out
// one that was already noted.
void RestoreFiles::noteObsolete(const std::string& path) {
    if (!path.empty() && !_kept.contains(path)) _obsolete.insert(path);
}

void RestoreFiles::keep(const std::string& path) {
    if (path.empty()) return;
    _kept.insert(path);
    _obsolete.erase(path);
}

// True only for an existing regular file directly inside the folder. Both sides are resolved
// first, so "pdfs/../x.db" has the app-data folder as its parent and fails, as does
// "pdfs/sub/x.pdf", whose parent is pdfs/sub.
bool RestoreFiles::isOwnFile(const std::string& path, const std::string& folder) const {
    if (path.empty()) return false;
    std::error_code ec;
    auto canonical = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto root = fs::weakly_canonical(_appData / folder, ec);
    if (ec) return false;
    return canonical.parent_path() == root && fs::is_regular_file(canonical, ec);
}

void RestoreFiles::appendToJournal(const std::string& path) {
    // The journal is opened on the first path and the descriptor reused, so the truncation happens
    // once and later lines are appended. After closeJournal the next path starts an empty journal.
    if (_journal < 0) {
        createPrivateFolder(_appData);
        auto target = _appData / kJournalName;
        // A journal of an earlier run was settled at start; this run begins its own.
        _journal = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        if (_journal < 0) throw std::runtime_error("cannot write the restore journal: " + std::string(std::strerror(errno)));
    }
    // One write per line: a kill between two files leaves whole lines only.
    std::string line = nlohmann::json(path).dump() + "\n";
    const char* data = line.data();
    std::size_t left = line.size();
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from where it stopped. JSON escapes a newline inside a path, which keeps one path to one
    // line.
    while (left > 0) {
        ssize_t n = ::write(_journal, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write the restore journal: " + std::string(std::strerror(errno)));
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Files in `named` stay listed in _written, so a later discardWritten would still remove them. The
// journal is not rewritten: paths removed here remain in it, and isOwnFile rejects them once the
// file is gone.
void RestoreFiles::removeUnnamedWritten(const std::set<std::string>& named) {
    std::vector<std::string> kept;
    for (auto& p : _written) {
        if (named.contains(p)) kept.push_back(std::move(p));
        else removeQuietly(p);
    }
    _written = std::move(kept);
}

// The files go before the journal, so a kill midway leaves the list from which the rest can be
// removed.
void RestoreFiles::discardWritten() {
    for (const auto& p : _written) removeQuietly(p);
    _written.clear();
    closeJournal();
    removeQuietly(_appData / kJournalName);
}

// Call it only once the new rows are committed, since the rows read here decide which obsolete
// files are still in use. Errors are logged, not thrown.
void RestoreFiles::settleAfterCommit(AppDatabase& database) {
    try {
        std::vector<std::string> obsolete(_obsolete.begin(), _obsolete.end());
        if (!obsolete.empty()) {
            auto named = database.run([](DatabaseSession& s) { return pathsNamedByRows(s); }).get();
            // Only the app's own files: a path from elsewhere is never removed.
            std::vector<std::string> own;
            for (const auto& p : obsolete) {
                for (const char* folder : {"pdfs", "cover_art", "audio", "covers"}) {
                    if (isOwnFile(p, folder)) own.push_back(p);
                }
            }
            removeUnnamed(own, named);
        }
    } catch (const std::exception& e) {
        // The restore has committed: a file left behind is only disk space.
        AppLogger::error("Cleanup after restore failed", e, kRestoreFilesTag);
    }
    closeJournal();
    removeQuietly(_appData / kJournalName);
}

// Works whether the run stopped before or after its commit: before it, no row names the new files
// and they are removed; after it, the rows name them and they stay.
void RestoreFiles::settleLeftoverJournal(const fs::path& appDataFolder, DatabaseSession& session) {
    auto journal = appDataFolder / kJournalName;
    std::error_code ec;
    if (!fs::exists(journal, ec)) return;
    try {
        std::ifstream in(journal, std::ios::binary);
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        std::vector<std::string> written;
        auto start = text.find_first_not_of(" \t\r\n");
        // The first non-blank character tells the forms apart: a line holding one path is a JSON
        // string and starts with a quote, the whole list is an object and starts with a brace. An
        // empty journal takes the line branch and yields no paths.
        if (start != std::string::npos && text[start] == '{') {
            // The whole-list form earlier versions wrote.
            auto json = nlohmann::json::parse(text);
            if (json.contains("written") && json["written"].is_array()) {
                for (const auto& p : json["written"])
                    if (p.is_string()) written.push_back(p.get<std::string>());
            }
        } else {
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line)) {
                // A line cut short by a crash is no whole name: skipped.
                auto p = nlohmann::json::parse(line, nullptr, false);
                if (p.is_string()) written.push_back(p.get<std::string>());
            }
        }
        // Only files in the app's own folders: a damaged journal removes nothing else.
        std::vector<std::string> own;
        // Made only to call isOwnFile. It opens no journal, so the one being settled is neither
        // truncated nor closed by it.
        const RestoreFiles files(appDataFolder);
        for (const auto& p : written) {
            for (const char* folder : {"pdfs", "cover_art", "audio", "covers"}) {
                if (files.isOwnFile(p, folder)) own.push_back(p);
            }
        }
        removeUnnamed(own, pathsNamedByRows(session));
    } catch (const std::exception& e) {
        AppLogger::error("Settling an interrupted restore failed", e, kRestoreFilesTag);
    }
    removeQuietly(journal);
}

// A new column that holds file paths must be added to these queries, or clean-up will treat its
// files as unused and delete them.
std::set<std::string> RestoreFiles::pathsNamedByRows(DatabaseSession& session) {
    std::set<std::string> out;
    for (const char* sql : {"SELECT pdf_local_path FROM scores WHERE pdf_local_path IS NOT NULL",
                            "SELECT cover_art_path FROM songs WHERE cover_art_path IS NOT NULL",
                            "SELECT url FROM song_media_links",
                            "SELECT cover_path FROM setlists WHERE cover_path IS NOT NULL"}) {
        for (const auto& row : session.select(sql)) {
            const auto& v = row.at(std::size_t{0});
            // The url query has no NULL filter; a value that is not text is passed over here.
            if (const auto* text = std::get_if<std::string>(&v)) out.insert(*text);
        }
    }
    return out;
}

}  // namespace bramet

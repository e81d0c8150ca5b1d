#include "features/backup/data/services/restore_files.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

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

void removeUnnamed(const std::vector<std::string>& paths, const std::set<std::string>& named) {
    for (const auto& p : paths) {
        if (!named.contains(p)) removeQuietly(p);
    }
}

}  // namespace

RestoreFiles::RestoreFiles(fs::path appDataFolder) : _appData(std::move(appDataFolder)) {}

bool RestoreFiles::isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return name.find("..") == std::string::npos;
}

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

void RestoreFiles::noteWritten(const fs::path& path) {
    _written.push_back(path.string());
    writeJournal();
}

void RestoreFiles::noteObsolete(const std::string& path) {
    if (!path.empty()) _obsolete.insert(path);
}

bool RestoreFiles::isOwnFile(const std::string& path, const std::string& folder) const {
    if (path.empty()) return false;
    std::error_code ec;
    auto canonical = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto root = fs::weakly_canonical(_appData / folder, ec);
    if (ec) return false;
    return canonical.parent_path() == root && fs::is_regular_file(canonical, ec);
}

void RestoreFiles::writeJournal() const {
    createPrivateFolder(_appData);
    auto target = _appData / kJournalName;
    auto part = _appData / (std::string(kJournalName) + ".part");
    {
        std::ofstream out(part, std::ios::trunc);
        out << nlohmann::json{{"written", _written}}.dump();
        out.close();
        if (!out) throw std::runtime_error("cannot write the restore journal");
    }
    fs::rename(part, target);
}

void RestoreFiles::removeUnnamedWritten(const std::set<std::string>& named) {
    std::vector<std::string> kept;
    for (auto& p : _written) {
        if (named.contains(p)) kept.push_back(std::move(p));
        else removeQuietly(p);
    }
    _written = std::move(kept);
}

void RestoreFiles::discardWritten() {
    for (const auto& p : _written) removeQuietly(p);
    _written.clear();
    removeQuietly(_appData / kJournalName);
}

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
    removeQuietly(_appData / kJournalName);
}

void RestoreFiles::settleLeftoverJournal(const fs::path& appDataFolder, DatabaseSession& session) {
    auto journal = appDataFolder / kJournalName;
    std::error_code ec;
    if (!fs::exists(journal, ec)) return;
    try {
        std::ifstream in(journal);
        auto json = nlohmann::json::parse(in);
        std::vector<std::string> written;
        if (json.contains("written") && json["written"].is_array()) {
            for (const auto& p : json["written"])
                if (p.is_string()) written.push_back(p.get<std::string>());
        }
        removeUnnamed(written, pathsNamedByRows(session));
    } catch (const std::exception& e) {
        AppLogger::error("Settling an interrupted restore failed", e, kRestoreFilesTag);
    }
    removeQuietly(journal);
}

std::set<std::string> RestoreFiles::pathsNamedByRows(DatabaseSession& session) {
    std::set<std::string> out;
    for (const char* sql : {"SELECT pdf_local_path FROM scores WHERE pdf_local_path IS NOT NULL",
                            "SELECT cover_art_path FROM songs WHERE cover_art_path IS NOT NULL",
                            "SELECT url FROM song_media_links",
                            "SELECT cover_path FROM setlists WHERE cover_path IS NOT NULL"}) {
        for (const auto& row : session.select(sql)) {
            const auto& v = row.at(std::size_t{0});
            if (const auto* text = std::get_if<std::string>(&v)) out.insert(*text);
        }
    }
    return out;
}

}  // namespace bramet

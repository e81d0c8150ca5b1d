#pragma once

// Reads and checks a SongBook Pro backup: a zip of "dataFile.txt" (the
// format version, a line break, one JSON object), an optional
// "dataFile.hash" (its MD5) and the PDFs under "pdf/". The whole file is
// held in memory, so it is capped; every entry is inflated with a cap on
// the bytes really produced, the sizes the zip claims being a first check
// only. Blocking and stateless; any thread.

#include <cstdint>
#include <functional>
#include <string>

#include "core/domain/date_time.hpp"
#include "features/import/domain/services/songbook_pro_importer.hpp"

namespace bramet {

class SongbookProBackupReader final : public SongbookProImporter {
public:
    static constexpr std::uint64_t kMaxFileBytes = 104'857'600;  // the backup file
    static constexpr std::uint64_t kMaxDataBytes = 52'428'800;   // "dataFile.txt"
    static constexpr std::uint64_t kMaxPdfBytes = 52'428'800;    // one PDF
    static constexpr std::uint64_t kMaxPdfTotal = 104'857'600;   // all PDFs

    // `now` dates songs and setlists without a readable time.
    explicit SongbookProBackupReader(std::function<DateTime()> now = &DateTime::nowLocal) : _now(std::move(now)) {}

    SongbookProImportBundle read(const std::filesystem::path& path) const override;
    SongbookProImportBundle readBytes(std::string bytes) const;

private:
    std::function<DateTime()> _now;
};

}  // namespace bramet

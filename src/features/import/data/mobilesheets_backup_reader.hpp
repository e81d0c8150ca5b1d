#pragma once

// Reads a MobileSheets backup (".msb") into a folder of ChordPro texts and
// ".lst" setlist files for the folder import. PDFs are counted, not read.
//
// The file is hostile input: every length is checked against what remains,
// the embedded database is written to a fresh folder inside the app's
// private temp folder and opened read-only and immutable, defensive, with
// untrusted schema and a bound on the work of each statement; the folder is
// removed on every path. Synchronous and self-contained: run it on a worker.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/data/services/picked_files.hpp"

namespace bramet {

enum class MobileSheetsImportError { tooLarge, notABackup, corrupted };

class MobileSheetsImportException : public std::exception {
public:
    explicit MobileSheetsImportException(MobileSheetsImportError error);
    MobileSheetsImportError error() const { return _error; }
    // "MobileSheetsImportException(MobileSheetsImportError.<member>)"
    const char* what() const noexcept override { return _text.c_str(); }

private:
    MobileSheetsImportError _error;
    std::string _text;
};

struct MobileSheetsBackup {
    PickedFolder folder;
    int skippedPdfCount = 0;
};

class MobileSheetsBackupReader {
public:
    static constexpr std::size_t kMaxBytes = 104'857'600;
    static constexpr std::size_t kMaxTextBytes = 1'000'000;

    // `tempRoot` is the app's private temp folder. Throws
    // MobileSheetsImportException, or the file-system error of the temp folder.
    static MobileSheetsBackup read(std::string_view bytes, const std::string& fileName,
                                   const std::filesystem::path& tempRoot);
};

}  // namespace bramet

#pragma once

// Reads a SongBook Pro backup (".sbpbackup") into a bundle of library
// entries. A read either gives a complete bundle or fails with one typed
// exception; the import flow turns the type into a sentence. Reading
// blocks: call it off the main loop.

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/utils/enum_names.hpp"
#include "features/import/domain/models/songbook_pro_import_bundle.hpp"

namespace bramet {

// In this order: the flow's messages follow it.
enum class SongbookProImportErrorType {
    fileNotFound,
    fileTooLarge,
    invalidArchive,
    missingData,
    corruptedData,
    unsupportedVersion,
    invalidData
};

template <>
struct EnumNames<SongbookProImportErrorType> {
    static constexpr std::string_view typeName = "SongbookProImportErrorType";
    static constexpr std::array<std::string_view, 7> names{"fileNotFound",  "fileTooLarge",       "invalidArchive",
                                                           "missingData",   "corruptedData",      "unsupportedVersion",
                                                           "invalidData"};
};

class SongbookProImportException : public std::runtime_error {
public:
    explicit SongbookProImportException(SongbookProImportErrorType type, const std::string& detail = {})
        : std::runtime_error(std::string(enumName(type)) + (detail.empty() ? "" : ": " + detail)), _type(type) {}
    SongbookProImportErrorType type() const { return _type; }

private:
    SongbookProImportErrorType _type;
};

class SongbookProImporter {
public:
    virtual ~SongbookProImporter() = default;
    // Blocks; throws SongbookProImportException.
    virtual SongbookProImportBundle read(const std::filesystem::path& path) const = 0;
};

}  // namespace bramet

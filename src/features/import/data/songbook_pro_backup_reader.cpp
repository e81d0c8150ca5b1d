/*
 * Opens a backup zip, checks it step by step and passes the parsed JSON and the PDFs to the
 * library mapper. A path is read into memory first and then takes the same route as bytes handed
 * in directly. The cheap checks come first: the archive, the data file, its hash, its encoding and
 * version, then the JSON, and only then are the PDFs inflated. Failures met on the way are turned
 * into the import's own exception with a type and, mostly, a detail.
 */
#include "features/import/data/songbook_pro_backup_reader.hpp"

#include <nlohmann/json.hpp>

#include "core/data/services/folder_reader.hpp"
#include "core/text/decode_text_file.hpp"
#include "core/text/text.hpp"
#include "core/utils/bounded_json.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/import/data/songbook_pro_library_mapper.hpp"

namespace bramet {

namespace {

using Error = SongbookProImportErrorType;

// noreturn lets readCapped end in a call to this without a return value.
[[noreturn]] void failSongbookPro(Error type, const std::string& detail = {}) { throw SongbookProImportException(type, detail); }

// Zip archives list folders as entries whose name ends in a slash.
bool isFileEntry(const std::string& name) { return !name.empty() && name.back() != '/'; }

// The name must match exactly, case included; of several equal entries the first is used.
std::optional<std::size_t> findFile(const BackupArchive& archive, std::string_view name) {
    const auto& names = archive.names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name && isFileEntry(names[i])) return i;
    }
    return std::nullopt;
}

// An entry past its cap while inflating is too large, whatever the zip claimed.
std::string readCapped(const BackupArchive& archive, std::size_t index, std::uint64_t cap) {
    if (archive.declaredSize(index) > cap) failSongbookPro(Error::fileTooLarge, archive.names()[index]);
    // The search below depends on the wording of BackupArchive's message. If that text changes, an
    // entry that is too large is reported as corruptedData.
    try {
        return archive.read(index, cap);
    } catch (const BackupError& e) {
        // The archive tells a bomb from damage only by the message it gives.
        if (std::string_view(e.message()).find("is larger than") != std::string_view::npos) {
            failSongbookPro(Error::fileTooLarge, archive.names()[index]);
        }
        // Any other failure to inflate (a CRC that does not match, a cut-off
        // entry) is damage: the import's own error, never the backup feature's.
        failSongbookPro(Error::corruptedData, archive.names()[index] + ": " + e.message());
    }
}

// The entries of PDF files directly under "pdf/", in archive order.
std::vector<std::size_t> pdfEntries(const BackupArchive& archive) {
    std::vector<std::size_t> out;
    const auto& names = archive.names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& name = names[i];
        if (!isFileEntry(name) || !name.starts_with("pdf/")) continue;
        const std::string rest = name.substr(4);
        // "pdf/a.PDF" is taken, while "pdf/x/a.pdf" is not, nor is a name with a backslash after
        // the prefix.
        if (rest.empty() || rest.find_first_of("/\\") != std::string::npos) continue;
        if (text::asciiLower(rest).ends_with(".pdf")) out.push_back(i);
    }
    return out;
}

SongbookProLibraryMapper::PdfFiles readPdfFiles(const BackupArchive& archive) {
    const auto entries = pdfEntries(archive);
    // The sizes the zip claims are checked before anything is inflated...
    std::uint64_t claimed = 0;
    for (auto i : entries) {
        const auto size = archive.declaredSize(i);
        // Each size is cut to one more than the total cap before it is added, so a huge claim
        // cannot wrap the sum round to a small number. Two PDFs of 52'428'800 bytes reach the
        // total cap exactly and pass; one more byte fails.
        claimed += std::min<std::uint64_t>(size, SongbookProBackupReader::kMaxPdfTotal + 1);
        if (size > SongbookProBackupReader::kMaxPdfBytes || claimed > SongbookProBackupReader::kMaxPdfTotal) {
            failSongbookPro(Error::fileTooLarge, archive.names()[i]);
        }
    }
    // ...and the bytes really inflated while reading, as a claim may lie.
    SongbookProLibraryMapper::PdfFiles pdfs;
    // Counts real bytes. The check follows each read, so memory can go past the total by at most
    // one PDF, itself capped by readCapped.
    std::uint64_t total = 0;
    for (auto i : entries) {
        const std::string rest = archive.names()[i].substr(4);
        // The name without "pdf/" is the key of the map, so a second one would be lost silently;
        // it is refused before it is inflated.
        if (pdfs.contains(rest)) failSongbookPro(Error::invalidData, "two PDFs named " + rest);
        auto bytes = readCapped(archive, i, SongbookProBackupReader::kMaxPdfBytes);
        total += bytes.size();
        if (total > SongbookProBackupReader::kMaxPdfTotal) failSongbookPro(Error::fileTooLarge, archive.names()[i]);
        pdfs.emplace(rest, std::make_shared<const std::string>(std::move(bytes)));
    }
    return pdfs;
}

}  // namespace

// A missing file, a folder and a failed read all end as fileNotFound. The size is tested before
// reading, so an oversized file is not loaded just to be refused.
SongbookProImportBundle SongbookProBackupReader::read(const std::filesystem::path& path) const {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) failSongbookPro(Error::fileNotFound, path.string());
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) failSongbookPro(Error::fileNotFound, path.string());
    if (size > kMaxFileBytes) failSongbookPro(Error::fileTooLarge, path.string());
    std::optional<std::string> bytes;
    try {
        bytes = FolderReader::readRegularFile(path, kMaxFileBytes);
    } catch (const std::exception& e) {
        failSongbookPro(Error::fileNotFound, e.what());
    }
    // Grown since it was measured.
    if (!bytes) failSongbookPro(Error::fileTooLarge, path.string());
    return readBytes(std::move(*bytes));
}

SongbookProImportBundle SongbookProBackupReader::readBytes(std::string bytes) const {
    // Repeated here because callers can come in without going through read.
    if (bytes.size() > kMaxFileBytes) failSongbookPro(Error::fileTooLarge);
    std::shared_ptr<BackupArchive> archive;
    try {
        archive = BackupArchive::openBytes(std::make_shared<const std::string>(std::move(bytes)));
    } catch (const std::exception& e) {
        failSongbookPro(Error::invalidArchive, e.what());
    }
    const auto dataIndex = findFile(*archive, "dataFile.txt");
    if (!dataIndex) failSongbookPro(Error::missingData);
    const std::string data = readCapped(*archive, *dataIndex, kMaxDataBytes);

    // The hash is optional: without one the data goes on unchecked. It covers the whole data file,
    // version line included, so it is compared before anything is split off. Doing this ahead of
    // the encoding check also means damaged bytes are reported as corruptedData when a hash is
    // present.
    if (const auto hashIndex = findFile(*archive, "dataFile.hash")) {
        // A hash file is a few dozen bytes; one past the data file's cap is no hash.
        const std::string hash = readCapped(*archive, *hashIndex, kMaxDataBytes);
        if (!text::isValidUtf8(hash)) failSongbookPro(Error::invalidData, "dataFile.hash is not UTF-8");
        // Surrounding space and upper-case digits in the hash file make no difference.
        if (text::asciiLower(text::trim(hash)) != SongbookProLibraryMapper::md5Hex(data)) {
            failSongbookPro(Error::corruptedData, "dataFile.txt does not match dataFile.hash");
        }
    }
    if (!text::isValidUtf8(data)) failSongbookPro(Error::invalidData, "dataFile.txt is not UTF-8");
    const auto lineEnd = data.find('\n');
    if (lineEnd == std::string::npos) failSongbookPro(Error::invalidData, "dataFile.txt has no line break");
    // For "1.0\n{}" the break is at index 3 and the document starts at 4. Trimming also accepts a
    // line that ends in CRLF.
    if (text::trim(std::string_view(data).substr(0, lineEnd)) != "1.0") failSongbookPro(Error::unsupportedVersion);
    // Only a view, so `data` must stay alive and unchanged until parsing is done.
    const std::string_view document = std::string_view(data).substr(lineEnd + 1);
    nlohmann::json json;
    try {
        // The limits are derived from the document's length. Breaking one and malformed JSON are
        // caught separately but give the same error type, with different details.
        json = parseJsonWithin(document, JsonLimits::forDocumentOf(document.size()));
    } catch (const JsonLimitError& e) {
        failSongbookPro(Error::invalidData, e.what());
    } catch (const nlohmann::json::exception&) {
        failSongbookPro(Error::invalidData, "the data is no JSON object");
    }
    // An array or a bare number parses without error, but the mapper is given an object only.
    if (!json.is_object()) failSongbookPro(Error::invalidData, "the data is no JSON object");
    // Left until the data has proved readable, as this is the step that can inflate the most.
    const auto pdfs = readPdfFiles(*archive);
    return SongbookProLibraryMapper::map(json, "1.0", pdfs, _now);
}

}  // namespace bramet

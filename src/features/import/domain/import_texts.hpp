#pragma once

// The import feature's own texts in English, Spanish and Italian, chosen by
// the language code of the current messages ("es", "it", English for any
// other). Pure; any thread.

#include <string>
#include <string_view>

#include "features/import/domain/chordpro_batch_result.hpp"

namespace bramet {

struct ImportText {
    std::string_view en;
    std::string_view es;
    std::string_view it;
};

class ImportTexts {
public:
    explicit ImportTexts(std::string_view languageCode);

    std::string operator()(const ImportText& text) const;
    // Zero, one and other forms: the other form follows the count in digits.
    std::string count(int n, const ImportText& zero, const ImportText& one, const ImportText& other) const;

    // The ChordPro import.
    std::string readingChordProFile() const;
    std::string wrongExtension(std::string_view extensionList) const;
    std::string errorPrefix() const;
    std::string error(std::string_view message) const { return errorPrefix() + std::string(message); }
    std::string batchProgress(int done, int total) const;
    // "N songs imported", and ", with M extra versions" when some files became
    // versions of a song of the same import.
    std::string songsImported(int songs, int versions = 0) const;
    // What a run stored, as songs and versions, then what it left out and why:
    // files repeating another file of the import, songs already in the
    // library, files that could not be read. Parts joined by " · ".
    std::string batchSummary(const ChordProBatchResult& result) const;
    std::string repeatedSummary(int n) const;
    std::string notReadSummary(int n) const;
    std::string fileTooLarge() const;
    // A failed folder run: what failed, and that what was stored stays.
    std::string runFailed() const;
    std::string findCovers() const;

    // Folders, zips and backups.
    std::string noChordProInFolder() const;
    std::string folderUnreadable() const;
    std::string readingFiles() const;
    // What a read left out and why: links that lead outside the chosen
    // folder, and files past the import's total size. Empty when both are 0.
    std::string leftOut(int skippedLinks, int overTotal) const;
    std::string pdfsNotImported(int n) const;
    // Files of a picked folder that are no songs: PDFs and any other kind.
    std::string filesLeftOut(int pdfs, int others) const;
    std::string backupTooLarge() const;
    std::string notAMobileSheetsBackup() const;
    std::string zipDamaged() const;
    std::string noChordProInZip() const;

    // The folder import screen.
    std::string back() const;
    std::string readingFolder() const;
    std::string folderFallbackTitle() const;
    std::string chordProFiles() const;
    std::string songCount(int n) const;
    std::string setlistCount(int n, bool withZero = true) const;
    std::string setlistsSection() const;
    std::string foldersSection() const;
    std::string songsSection() const;
    std::string notImportedSection() const;
    std::string of() const;
    std::string everythingInLibrary() const;
    std::string alreadyThereSummary(int n) const;
    std::string selectAll() const;
    std::string deselectAll() const;
    std::string importButton(int n) const;
    std::string cancelImport() const;
    // Stops a long read (the progress dialog's button).
    std::string cancel() const;
    std::string resume() const;
    std::string done() const;
    std::string statusImported() const;
    std::string statusInLibrary() const;
    std::string statusRepeated() const;
    std::string statusUnreadable() const;
    std::string folderSelection(int selected, int total) const;
    std::string folderAlreadyThere(int n) const;
    std::string showSongs() const;
    std::string hideSongs() const;
    std::string untitled() const;
    std::string leaveTitle() const;
    std::string leaveText() const;
    std::string keepImporting() const;
    std::string missingTitle() const;
    std::string missingText() const;
    std::string gotIt() const;
    std::string couldNotRead() const;
    std::string couldNotReadFile() const;
    std::string retry() const;

    const std::string& language() const { return _language; }

private:
    std::string _language;
};

}  // namespace bramet

#pragma once

// Copies of chosen PDF scores and audio recordings in the app's own folders,
// and reading of text files. The chooser runs on the main thread; a chosen
// file is copied on a worker and the answer comes back on the main loop.
// copyPdf, savePdfFromPath and copyAudio copy where they are called (a
// worker's own job).

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/data/services/file_chooser.hpp"
#include "core/data/services/picked_files.hpp"

namespace bramet {

class FileService {
public:
    // `error` is set when copying failed; a folder made before stays.
    using PdfDone = std::function<void(std::optional<PickedFileResult>, std::exception_ptr error)>;

    virtual ~FileService() = default;
    // None when nothing (or a file without a path) was chosen.
    virtual void pickAndSavePdf(PdfDone done) = 0;
    // Copies the file into "pdfs" under its own name; throws on failure.
    virtual PickedFileResult savePdfFromPath(const std::filesystem::path& source) = 0;
    // The decoded text, or none (missing file quietly, other errors logged,
    // a file over FolderReader::maxTextBytes among them).
    virtual std::optional<std::string> readTextFile(const std::filesystem::path& path) = 0;
};

class LocalFileService final : public FileService {
public:
    using FolderLookup = std::function<std::filesystem::path()>;

    LocalFileService(FileChooser& chooser, FolderLookup appDataFolder);

    void pickAndSavePdf(PdfDone done) override;
    PickedFileResult savePdfFromPath(const std::filesystem::path& source) override;
    std::optional<std::string> readTextFile(const std::filesystem::path& path) override;

    // Copies `source` into "pdfs" under `fileName` (reduced to a plain name).
    // A different file already there is never replaced: the copy then takes
    // the first free name "name (2).pdf", "name (3).pdf", ...
    PickedFileResult copyPdf(const std::filesystem::path& source, std::string fileName);

private:
    FileChooser& _chooser;
    FolderLookup _appDataFolder;
};

class LocalAudioFileService {
public:
    using FolderLookup = std::function<std::filesystem::path()>;
    using AudioDone = std::function<void(std::optional<PickedAudioResult>, std::exception_ptr error)>;

    static const std::vector<std::string>& audioExtensions();

    LocalAudioFileService(FileChooser& chooser, FolderLookup appDataFolder);

    // Copies the chosen file into "audio" under a random name with the
    // source's extension; the result keeps the chosen name.
    void pickAndSaveAudio(AudioDone done);
    PickedAudioResult copyAudio(const std::filesystem::path& source, std::string chosenName);

private:
    FileChooser& _chooser;
    FolderLookup _appDataFolder;
};

}  // namespace bramet

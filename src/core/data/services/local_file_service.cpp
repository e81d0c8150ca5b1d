#include "core/data/services/local_file_service.hpp"

#include <fstream>

#include <fmt/format.h>

#include "core/data/services/folder_reader.hpp"
#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/uuid.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// A name from outside reduced to a plain file name, so it cannot climb out of
// the folder it is joined to.
std::string plainFileName(const std::string& name) {
    fs::path plain = fs::path(name).filename();
    if (plain.empty() || plain == "." || plain == "..") plain = "score.pdf";
    return plain.string();
}

bool sameContent(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb));
}

}  // namespace

LocalFileService::LocalFileService(FileChooser& chooser, FolderLookup appDataFolder)
    : _chooser(chooser), _appDataFolder(std::move(appDataFolder)) {}

PickedFileResult LocalFileService::copyPdf(const fs::path& source, std::string fileName) {
    const fs::path folder = _appDataFolder() / "pdfs";
    createPrivateFolder(folder);
    auto name = plainFileName(fileName);
    auto stem = fs::path(name).stem().string();
    auto extension = fs::path(name).extension().string();
    fs::path destination = folder / name;
    for (int n = 2; fs::exists(fs::symlink_status(destination)); ++n) {
        // The same file chosen again keeps its one copy.
        if (fs::is_regular_file(fs::symlink_status(destination)) && sameContent(source, destination)) {
            return {fs::absolute(destination).string(), name};
        }
        name = fmt::format("{} ({}){}", stem, n, extension);
        destination = folder / name;
    }
    fs::copy_file(source, destination);
    fs::permissions(destination, kPrivateFileMode, fs::perm_options::replace);
    return {fs::absolute(destination).string(), name};
}

void LocalFileService::pickAndSavePdf(PdfDone done) {
    _chooser.pickFile({"pdf"}, [this, done = std::move(done)](std::optional<ChosenFile> chosen) {
        if (!chosen || !chosen->path) {
            done(std::nullopt, nullptr);
            return;
        }
        try {
            done(copyPdf(*chosen->path, chosen->name), nullptr);
        } catch (...) {
            done(std::nullopt, std::current_exception());
        }
    });
}

PickedFileResult LocalFileService::savePdfFromPath(const fs::path& source) {
    return copyPdf(source, source.filename().string());
}

std::optional<std::string> LocalFileService::readTextFile(const fs::path& path) {
    std::error_code ec;
    // Only a file counts as existing here; a folder of that name is no file.
    if (!fs::exists(path, ec) || fs::is_directory(path, ec)) return std::nullopt;
    try {
        // The folder reader's cap: a song text is never near it, and a huge
        // file would cost many times its size in every later step.
        return FolderReader::readCappedText(path);
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("readTextFile failed: ") + e.what(), "LocalFileService");
        return std::nullopt;
    }
}

const std::vector<std::string>& LocalAudioFileService::audioExtensions() {
    static const std::vector<std::string> extensions{"mp3", "m4a", "aac", "wav", "ogg", "oga", "opus", "flac"};
    return extensions;
}

LocalAudioFileService::LocalAudioFileService(FileChooser& chooser, FolderLookup appDataFolder)
    : _chooser(chooser), _appDataFolder(std::move(appDataFolder)) {}

PickedAudioResult LocalAudioFileService::copyAudio(const fs::path& source, std::string chosenName) {
    const fs::path folder = _appDataFolder() / "audio";
    createPrivateFolder(folder);
    // A random name: two recordings called "take.mp3" get two copies.
    fs::path destination = folder / (newUuid() + source.extension().string());
    fs::copy_file(source, destination);
    fs::permissions(destination, kPrivateFileMode, fs::perm_options::replace);
    return {fs::absolute(destination).string(), std::move(chosenName)};
}

void LocalAudioFileService::pickAndSaveAudio(AudioDone done) {
    _chooser.pickFile(audioExtensions(), [this, done = std::move(done)](std::optional<ChosenFile> chosen) {
        if (!chosen || !chosen->path) {
            done(std::nullopt, nullptr);
            return;
        }
        try {
            done(copyAudio(*chosen->path, chosen->name), nullptr);
        } catch (...) {
            done(std::nullopt, std::current_exception());
        }
    });
}

}  // namespace bramet

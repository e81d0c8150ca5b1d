#include "core/data/services/local_file_service.hpp"

#include <fstream>

#include <fmt/format.h>

#include "core/data/database/main_loop_post.hpp"
#include "core/data/services/folder_reader.hpp"
#include "core/data/services/private_files.hpp"
#include "core/logging/app_logger.hpp"
#include "core/utils/main_thread_io.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/worker_pool.hpp"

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

// The size a copy of `source` writes (0 when it cannot be told: the copy
// then fails on its own).
std::uintmax_t copiedSize(const fs::path& source) {
    std::error_code ec;
    const auto size = fs::file_size(source, ec);
    return ec ? 0 : size;
}

bool sameContent(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    noteFileIo("file compare", fs::file_size(a, ec));
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb));
}

}  // namespace

LocalFileService::LocalFileService(FileChooser& chooser, FolderLookup appDataFolder)
    : _chooser(chooser), _appDataFolder(std::move(appDataFolder)) {}

namespace {

PickedFileResult copyPdfInto(const fs::path& folder, const fs::path& source, std::string fileName) {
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
    noteFileIo("file copy", copiedSize(source));
    fs::copy_file(source, destination);
    fs::permissions(destination, kPrivateFileMode, fs::perm_options::replace);
    return {fs::absolute(destination).string(), name};
}

PickedAudioResult copyAudioInto(const fs::path& folder, const fs::path& source, std::string chosenName) {
    createPrivateFolder(folder);
    // A random name: two recordings called "take.mp3" get two copies.
    fs::path destination = folder / (newUuid() + source.extension().string());
    noteFileIo("file copy", copiedSize(source));
    fs::copy_file(source, destination);
    fs::permissions(destination, kPrivateFileMode, fs::perm_options::replace);
    return {fs::absolute(destination).string(), std::move(chosenName)};
}

// A chosen file's copy may be long (a scanned book, a rehearsal recording):
// made on a worker, answered on the main loop. The copy owns all it uses.
template <typename Result, typename Copy>
void copyOffMainLoop(Copy copy, std::function<void(std::optional<Result>, std::exception_ptr)> done) {
    runDetached([copy = std::move(copy), done = std::move(done)]() mutable {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result = copy();
        } catch (...) {
            failure = std::current_exception();
        }
        postToMainContext(nullptr, [done = std::move(done), result = std::move(result), failure]() mutable {
            done(std::move(result), failure);
        });
    });
}

}  // namespace

PickedFileResult LocalFileService::copyPdf(const fs::path& source, std::string fileName) {
    return copyPdfInto(_appDataFolder() / "pdfs", source, std::move(fileName));
}

void LocalFileService::pickAndSavePdf(PdfDone done) {
    _chooser.pickFile({"pdf"}, [this, done = std::move(done)](std::optional<ChosenFile> chosen) {
        if (!chosen || !chosen->path) {
            done(std::nullopt, nullptr);
            return;
        }
        copyOffMainLoop<PickedFileResult>(
            [folder = _appDataFolder() / "pdfs", source = fs::path(*chosen->path), name = chosen->name] {
                return copyPdfInto(folder, source, name);
            },
            done);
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
    return copyAudioInto(_appDataFolder() / "audio", source, std::move(chosenName));
}

void LocalAudioFileService::pickAndSaveAudio(AudioDone done) {
    _chooser.pickFile(audioExtensions(), [this, done = std::move(done)](std::optional<ChosenFile> chosen) {
        if (!chosen || !chosen->path) {
            done(std::nullopt, nullptr);
            return;
        }
        copyOffMainLoop<PickedAudioResult>(
            [folder = _appDataFolder() / "audio", source = fs::path(*chosen->path), name = chosen->name] {
                return copyAudioInto(folder, source, name);
            },
            done);
    });
}

}  // namespace bramet

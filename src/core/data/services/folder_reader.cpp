#include "core/data/services/folder_reader.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <utility>

#include "core/logging/app_logger.hpp"
#include "core/text/decode_text_file.hpp"
#include "core/text/text.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "FolderReader";

struct ZipCloser {
    void operator()(zip_t* archive) const {
        if (archive) zip_discard(archive);
    }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const {
        if (file) zip_fclose(file);
    }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The part after the last dot, lower-cased; empty without a dot.
std::string extensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return text::toLower(name.substr(dot + 1));
}

bool hasExtension(std::string_view name, const std::vector<std::string>& extensions) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    auto extension = extensionOf(name);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Sorted by path without regard to case, in UTF-16 code-unit order; equal
// keys keep their order.
void sortByPath(std::vector<FolderFile>& files) {
    std::vector<std::pair<std::u16string, FolderFile>> keyed;
    keyed.reserve(files.size());
    for (auto& f : files) keyed.emplace_back(text::toUtf16(text::toLower(f.relativePath)), std::move(f));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    files.clear();
    for (auto& [key, f] : keyed) files.push_back(std::move(f));
}

std::vector<std::string> componentsOf(std::string_view path) { return text::split(path, "/"); }

std::optional<std::string> readFileText(const fs::path& file) {
    try {
        return FolderReader::readCappedText(file);
    } catch (const FolderReader::TooLarge&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("folder read failed: ") + e.what(), kTag);
        return std::nullopt;
    }
}

struct DirectoryKey {
    dev_t device;
    ino_t inode;
    auto operator<=>(const DirectoryKey&) const = default;
};

void walk(const fs::path& directory, const std::string& prefix, const std::vector<std::string>& extensions,
          std::set<DirectoryKey>& visited, std::vector<FolderFile>& out) {
    // directory_iterator throws on a folder that may not be listed: that ends the whole read.
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;  // hidden, with everything below it
        std::string relative = prefix.empty() ? name : prefix + "/" + name;

        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0) continue;  // a dangling link: no file
        if (S_ISDIR(st.st_mode)) {
            // A link back to a folder already entered would loop forever.
            if (!visited.insert({st.st_dev, st.st_ino}).second) continue;
            walk(entry.path(), relative, extensions, visited, out);
        } else if (S_ISREG(st.st_mode)) {
            if (!hasExtension(name, extensions)) continue;
            if (static_cast<std::uintmax_t>(st.st_size) > FolderReader::maxTextBytes) {
                out.push_back({relative, std::nullopt});
                continue;
            }
            out.push_back({relative, readFileText(entry.path())});
        }
    }
}

std::string zipError(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// An entry name that would land outside the import root.
bool leavesRoot(std::string_view name) {
    if (name.starts_with("/")) return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // "C:..." from Windows tools
    for (const auto& part : componentsOf(name)) {
        if (part == "..") return true;
    }
    return false;
}

}  // namespace

FolderReader::TooLarge::TooLarge(const fs::path& file)
    : std::runtime_error(fmt::format("{} is larger than {} bytes", file.string(), FolderReader::maxTextBytes)) {}

std::string FolderReader::readCappedText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw fs::filesystem_error("cannot open", file, std::make_error_code(std::errc::permission_denied));
    // Read at most one byte past the cap, so a file that grew since it was
    // listed is still refused rather than read whole.
    std::string bytes(maxTextBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) throw fs::filesystem_error("cannot read", file, std::make_error_code(std::errc::io_error));
    auto count = static_cast<std::size_t>(in.gcount());
    if (count > maxTextBytes) throw TooLarge(file);
    bytes.resize(count);
    return text::decodeTextFile(bytes);
}

const std::vector<std::string>& FolderReader::readExtensions() {
    static const std::vector<std::string> extensions{"pro", "chordpro", "chopro", "crd", "cho", "chord", "lst"};
    return extensions;
}

PickedFolder FolderReader::readDirectory(const fs::path& directory, const std::vector<std::string>& extensions) {
    std::set<DirectoryKey> visited;
    struct stat st {};
    if (::stat(directory.c_str(), &st) == 0) visited.insert({st.st_dev, st.st_ino});
    std::vector<FolderFile> files;
    walk(directory, "", extensions, visited, files);
    sortByPath(files);

    auto trimmed = directory;
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();  // "songs/" names "songs"
    return {trimmed.filename().string(), std::move(files)};
}

std::optional<PickedFolder> FolderReader::readZip(std::string_view bytes, const std::string& fallbackName) {
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') return std::nullopt;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        AppLogger::warning("zip read failed: " + zipError(&error), kTag);
        return std::nullopt;
    }
    ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(source);
        AppLogger::warning("zip read failed: " + zipError(&error), kTag);
        return std::nullopt;
    }
    zip_error_fini(&error);

    struct Kept {
        zip_uint64_t index;
        std::string name;
        zip_uint64_t declaredSize;
    };
    std::vector<Kept> kept;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            continue;
        }
        std::string name = text::replaceAll(st.name, "\\", "/");
        if (name.ends_with("/")) continue;  // a folder entry
        bool hidden = false;
        for (const auto& part : componentsOf(name)) {
            if (part.starts_with(".") || part == "__MACOSX") hidden = true;
        }
        if (hidden || !hasExtension(name, readExtensions())) continue;
        if (leavesRoot(name)) {
            AppLogger::warning("zip entry refused, it leaves the folder: " + name, kTag);
            continue;
        }
        kept.push_back({static_cast<zip_uint64_t>(i), std::move(name),
                        (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    }

    // One top folder shared by every kept entry is dropped from the paths.
    std::optional<std::string> top;
    bool sameTop = !kept.empty();
    for (const auto& k : kept) {
        auto slash = k.name.find('/');
        if (slash == std::string::npos) {
            sameTop = false;
            break;
        }
        std::string part = k.name.substr(0, slash);
        if (!top) {
            top = part;
        } else if (*top != part) {
            sameTop = false;
            break;
        }
    }
    if (!sameTop) top.reset();

    std::vector<FolderFile> files;
    std::size_t budget = maxZipTotalBytes;
    for (const auto& k : kept) {
        std::string relative = top ? k.name.substr(top->size() + 1) : k.name;
        // The kept path is checked again: "x//a.cho" is harmless whole, but
        // loses its top folder to "/a.cho".
        if (relative.empty() || leavesRoot(relative)) {
            AppLogger::warning("zip entry refused, it leaves the folder: " + k.name, kTag);
            continue;
        }
        std::optional<std::string> text;
        if (k.declaredSize <= maxTextBytes) {
            ZipEntry entry(zip_fopen_index(archive.get(), k.index, 0));
            if (!entry) {
                AppLogger::warning("zip read failed: " + std::string(zip_strerror(archive.get())), kTag);
            } else {
                // Inflate at most one byte past the cap: the declared size is
                // only a claim, and a bomb claims little.
                std::size_t limit = std::min(maxTextBytes, budget) + 1;
                std::string data(limit, '\0');
                std::size_t got = 0;
                bool failed = false;
                while (got < limit) {
                    zip_int64_t n = zip_fread(entry.get(), data.data() + got, limit - got);
                    if (n < 0) {
                        AppLogger::warning("zip read failed: " + std::string(zip_file_strerror(entry.get())), kTag);
                        failed = true;
                        break;
                    }
                    if (n == 0) break;
                    got += static_cast<std::size_t>(n);
                }
                if (!failed && got < limit) {
                    data.resize(got);
                    budget -= got;
                    text = text::decodeTextFile(data);
                } else if (!failed && budget < maxTextBytes) {
                    AppLogger::warning("zip too large, entry left without text: " + k.name, kTag);
                }
            }
        }
        files.push_back({std::move(relative), std::move(text)});
    }
    sortByPath(files);
    return PickedFolder{top ? *top : fallbackName, std::move(files)};
}

bool FolderReader::isBrametBackupZip(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw fs::filesystem_error("cannot open zip", path, std::error_code(errno, std::generic_category()));
    }
    int zipErrorCode = 0;
    // zip_fdopen owns the descriptor only when it succeeds.
    ZipArchive archive(zip_fdopen(fd, ZIP_RDONLY, &zipErrorCode));
    if (!archive) {
        ::close(fd);
        return false;
    }
    bool manifest = false;
    bool library = false;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) continue;
        std::string_view n(name);
        if (n == "manifest.json") manifest = true;
        if (n == "library.json") library = true;
    }
    return manifest && library;
}

void FolderReader::pick(FileChooser& chooser,
                        std::function<void(std::optional<PickedFolder>, std::exception_ptr)> done) {
    chooser.pickFolder([done = std::move(done)](std::optional<std::string> folder) {
        if (!folder) {
            done(std::nullopt, nullptr);
            return;
        }
        try {
            auto picked = readDirectory(*folder, readExtensions());
            done(std::move(picked), nullptr);
        } catch (...) {
            done(std::nullopt, std::current_exception());
        }
    });
}

}  // namespace bramet

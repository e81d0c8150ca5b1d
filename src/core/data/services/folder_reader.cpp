/*
 * Turns a folder on disk or a zip in memory into one flat list of files sorted by path, with
 * decoded text for those within the size limits. readDirectory prepares a Walk and the set of
 * visited folders, and walk() fills the list recursively, reading through readCappedText and
 * readRegularFile. readZip works in two passes: it first picks the entries and finds a shared top
 * folder, then inflates them against a budget. In both, a file whose content is over a limit or
 * cannot be read stays in the list without text, so one bad file does not end the import.
 */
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
#include "core/utils/main_thread_io.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderReaderTag = "FolderReader";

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
std::string folderExtensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return text::toLower(name.substr(dot + 1));
}

// Only the name is lower-cased, so the entries of `extensions` must be lower case already:
// "Song.CHO" matches "cho". A name without a dot is refused before the comparison.
bool hasExtension(std::string_view name, const std::vector<std::string>& extensions) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    auto extension = folderExtensionOf(name);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// Sorted by path without regard to case, in UTF-16 code-unit order; equal
// keys keep their order.
void sortByPath(std::vector<FolderFile>& files) {
    std::vector<std::pair<std::u16string, FolderFile>> keyed;
    keyed.reserve(files.size());
    // std::move(f) is only a cast here: the key is computed from f.relativePath before the pair
    // takes the file over.
    for (auto& f : files) keyed.emplace_back(text::toUtf16(text::toLower(f.relativePath)), std::move(f));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    files.clear();
    for (auto& [key, f] : keyed) files.push_back(std::move(f));
}

std::vector<std::string> componentsOf(std::string_view path) { return text::split(path, "/"); }

// Turns read errors into a missing text so the walk can go on. TooLarge passes without a log line;
// walk() has compared the size already, so it arises here when a file grew in between.
std::optional<std::string> readFileText(const fs::path& file) {
    try {
        return FolderReader::readCappedText(file);
    } catch (const FolderReader::TooLarge&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        AppLogger::warning(std::string("folder read failed: ") + e.what(), kFolderReaderTag);
        return std::nullopt;
    }
}

// What a folder walk carries along: the folders entered (so link loops
// end), the chosen folder's real path, the text budget and the counts.
struct Walk {
    const std::vector<std::string>& extensions;
    fs::path root;  // canonical
    std::size_t budget = FolderReader::maxTotalTextBytes;
    int skippedLinks = 0;
    int overTotal = 0;
    int leftOutPdfs = 0;
    int leftOutOthers = 0;
};

// Whether `path` (canonical) is the root or lies below it.
bool isInside(const fs::path& root, const fs::path& path) {
    // Compares whole path components, so with the root "/m/songs" the path "/m/songs2/a" is
    // outside although the characters match. Both paths must be canonical, or ".." and links would
    // spoil the comparison.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

// Inode numbers repeat between file systems, so the device belongs to the key. The defaulted <=>
// supplies the order std::set needs.
struct DirectoryKey {
    dev_t device;
    ino_t inode;
    auto operator<=>(const DirectoryKey&) const = default;
};

// Depth first, with `w`, `visited` and `out` shared by all levels. `prefix` is built from the
// names as they were reached, so a file below a linked folder is listed under the link's name, not
// its real location.
void walk(const fs::path& directory, const std::string& prefix, Walk& w, std::set<DirectoryKey>& visited,
          std::vector<FolderFile>& out) {
    // directory_iterator throws on a folder that may not be listed: that ends the whole read.
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".")) continue;  // hidden, with everything below it
        std::string relative = prefix.empty() ? name : prefix + "/" + name;

        std::error_code linkError;
        if (entry.is_symlink(linkError)) {
            // A link is followed only while it stays inside the chosen folder.
            std::error_code resolveError;
            const fs::path target = fs::canonical(entry.path(), resolveError);
            if (resolveError) continue;  // dangling: no file
            if (!isInside(w.root, target)) {
                ++w.skippedLinks;
                AppLogger::info("link leaves the chosen folder, skipped: " + relative, kFolderReaderTag);
                continue;
            }
        }
        struct stat st {};
        // stat follows links, so an accepted link is handled as the file or folder it points to.
        // An entry that cannot be examined, for instance because it vanished, is passed over
        // without being counted.
        if (::stat(entry.path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // A link back to a folder already entered would loop forever.
            if (!visited.insert({st.st_dev, st.st_ino}).second) continue;
            walk(entry.path(), relative, w, visited, out);
        } else if (S_ISREG(st.st_mode)) {
            if (!hasExtension(name, w.extensions)) {
                // Counted, so the import can say what it left out.
                ++(hasExtension(name, {"pdf"}) ? w.leftOutPdfs : w.leftOutOthers);
                continue;
            }
            const auto size = static_cast<std::uintmax_t>(st.st_size);
            if (size > FolderReader::maxTextBytes) {
                out.push_back({relative, std::nullopt});
                continue;
            }
            // The size on disk is compared, while the decoded length is charged afterwards. An
            // empty file still passes when the budget is 0.
            if (size > w.budget) {
                ++w.overTotal;
                out.push_back({relative, std::nullopt});
                continue;
            }
            auto text = readFileText(entry.path());
            // The decoded length may differ from the size checked above, so the charge is limited
            // to what is left: with 100 bytes left and 120 decoded, 100 are taken and the budget
            // is 0. A plain subtraction would wrap the unsigned value to a huge budget.
            w.budget -= std::min<std::size_t>(w.budget, text ? text->size() : 0);
            out.push_back({relative, std::move(text)});
        }
    }
}

// The message belongs to the error object, so it is copied before zip_error_fini releases it. The
// caller must not use the error again.
std::string zipError(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// An entry name that would land outside the import root.
bool leavesRoot(std::string_view name) {
    if (name.starts_with("/")) return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // "C:..." from Windows tools
    // Whole components are compared: "a/../b.cho" is refused, "a..b/c.cho" is not. Backslashes
    // must have been turned into slashes first, as readZip does.
    for (const auto& part : componentsOf(name)) {
        if (part == "..") return true;
    }
    return false;
}

}  // namespace

FolderReader::TooLarge::TooLarge(const fs::path& file)
    : std::runtime_error(fmt::format("{} is larger than {} bytes", file.string(), FolderReader::maxTextBytes)) {}

FolderReader::NotARegularFile::NotARegularFile(const fs::path& file)
    : std::runtime_error(fmt::format("{} is not a regular file", file.string())) {}

std::optional<std::string> FolderReader::readRegularFile(const fs::path& file, std::size_t limit) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer for ever. The type is checked on the opened descriptor, so a
    // file swapped after a check cannot slip through.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw fs::filesystem_error("cannot open", file, std::error_code(errno, std::generic_category()));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw fs::filesystem_error("cannot read", file, std::error_code(errno, std::generic_category()));
    }
    if (!S_ISREG(st.st_mode)) throw NotARegularFile(file);
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return std::nullopt;
    noteFileIo("file read", static_cast<std::uintmax_t>(st.st_size));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Read at most one byte past the cap, so a file that grew since its
    // size was taken is still refused rather than read whole.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fs::filesystem_error("cannot read", file, std::error_code(errno, std::generic_category()));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        // A 10-byte file gets an 11-byte buffer: one read returns 10, the next returns 0 and the
        // loop ends. If 11 bytes arrive, the file has grown, and the buffer doubles to 22 or stops
        // at limit + 1. A full buffer of limit + 1 bytes ends the loop and gives no value.
        if (got == bytes.size() && got <= limit) bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    if (got > limit) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

std::string FolderReader::readCappedText(const fs::path& file) {
    auto bytes = readRegularFile(file, maxTextBytes);
    if (!bytes) throw TooLarge(file);
    return text::decodeTextFile(*bytes);
}

const std::vector<std::string>& FolderReader::readExtensions() {
    static const std::vector<std::string> extensions{"pro", "chordpro", "chopro", "crd", "cho", "chord", "lst"};
    return extensions;
}

PickedFolder FolderReader::readDirectory(const fs::path& directory, const std::vector<std::string>& extensions) {
    std::set<DirectoryKey> visited;
    struct stat st {};
    // Entering the chosen folder in the set first means a link back to it is not walked a second
    // time.
    if (::stat(directory.c_str(), &st) == 0) visited.insert({st.st_dev, st.st_ino});
    // The chosen folder itself may be reached through a link: its real path is the border.
    Walk w{extensions, fs::canonical(directory)};
    std::vector<FolderFile> files;
    walk(directory, "", w, visited, files);
    sortByPath(files);

    auto trimmed = directory;
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();  // "songs/" names "songs"
    PickedFolder folder{trimmed.filename().string(), std::move(files)};
    folder.skippedLinks = w.skippedLinks;
    folder.overTotal = w.overTotal;
    folder.leftOutPdfs = w.leftOutPdfs;
    folder.leftOutOthers = w.leftOutOthers;
    return folder;
}

std::optional<PickedFolder> FolderReader::readZip(std::string_view bytes, const std::string& fallbackName) {
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K') return std::nullopt;

    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads from `bytes` directly, so the view must
    // stay valid until the archive is discarded at the end of this function.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        AppLogger::warning("zip read failed: " + zipError(&error), kFolderReaderTag);
        return std::nullopt;
    }
    ZipArchive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // zip_open_from_source takes the source over only on success, so here it still has to be
        // freed.
        zip_source_free(source);
        AppLogger::warning("zip read failed: " + zipError(&error), kFolderReaderTag);
        return std::nullopt;
    }
    zip_error_fini(&error);

    struct Kept {
        zip_uint64_t index;
        std::string name;
        // 0 when the archive gives no size; the entry is then treated as small and the bytes
        // counted while inflating decide.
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
        // Some tools store backslashes. They are converted before any check, since a name like
        // "a\b.cho" would otherwise be one component to the checks below.
        std::string name = text::replaceAll(st.name, "\\", "/");
        if (name.ends_with("/")) continue;  // a folder entry
        bool hidden = false;
        for (const auto& part : componentsOf(name)) {
            // A ".." component also begins with a dot, so such names are dropped here without a
            // log line. The warning further down is left for absolute names and drive letters.
            if (part.starts_with(".") || part == "__MACOSX") hidden = true;
        }
        if (hidden || !hasExtension(name, readExtensions())) continue;
        if (leavesRoot(name)) {
            AppLogger::warning("zip entry refused, it leaves the folder: " + name, kFolderReaderTag);
            continue;
        }
        kept.push_back({static_cast<zip_uint64_t>(i), std::move(name),
                        (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
    }

    // One top folder shared by every kept entry is dropped from the paths.
    std::optional<std::string> top;
    // "Band/a.cho" and "Band/Live/b.cho" share "Band" and become "a.cho" and "Live/b.cho". One
    // entry without a slash, or with another first part, keeps all paths whole.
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
    // `top` already holds the first entry's folder when a later entry differs, so it must be
    // emptied: the code below goes by its presence alone.
    if (!sameTop) top.reset();

    std::vector<FolderFile> files;
    std::size_t budget = maxTotalTextBytes;
    int overTotal = 0;
    for (const auto& k : kept) {
        std::string relative = top ? k.name.substr(top->size() + 1) : k.name;
        // The kept path is checked again: "x//a.cho" is harmless whole, but
        // loses its top folder to "/a.cho".
        if (relative.empty() || leavesRoot(relative)) {
            AppLogger::warning("zip entry refused, it leaves the folder: " + k.name, kFolderReaderTag);
            continue;
        }
        std::optional<std::string> text;
        if (k.declaredSize <= maxTextBytes && budget == 0) {
            ++overTotal;
        } else if (k.declaredSize <= maxTextBytes) {
            ZipEntry entry(zip_fopen_index(archive.get(), k.index, 0));
            if (!entry) {
                AppLogger::warning("zip read failed: " + std::string(zip_strerror(archive.get())), kFolderReaderTag);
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
                        AppLogger::warning("zip read failed: " + std::string(zip_file_strerror(entry.get())), kFolderReaderTag);
                        failed = true;
                        break;
                    }
                    if (n == 0) break;
                    got += static_cast<std::size_t>(n);
                }
                // With 1000 bytes of budget the limit is 1001: an entry of 1000 bytes stops short
                // of it and is accepted, leaving 0; one of 1001 fills the buffer and is refused.
                if (!failed && got < limit) {
                    data.resize(got);
                    budget -= got;
                    text = text::decodeTextFile(data);
                } else if (!failed && budget < maxTextBytes) {
                    // Counted when the remaining budget was the smaller of the two caps. Nothing
                    // is charged for the refused entry, so a smaller one later may still fit.
                    ++overTotal;
                    AppLogger::warning("zip too large, entry left without text: " + k.name, kFolderReaderTag);
                }
            }
        }
        files.push_back({std::move(relative), std::move(text)});
    }
    sortByPath(files);
    PickedFolder folder{top ? *top : fallbackName, std::move(files)};
    folder.overTotal = overTotal;
    return folder;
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
        // Raw names are compared byte for byte, so "old/manifest.json" does not count as one at
        // the root. Nothing is inflated.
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
            // Cancelling gives no folder and no error; a failed read gives no folder with the
            // error, so `done` has to look at the second argument to tell them apart.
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

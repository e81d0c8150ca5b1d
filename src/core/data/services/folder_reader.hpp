#pragma once

// Reads a tree of ChordPro and setlist files (a folder, or a zip held in
// memory) into a PickedFolder for the folder import, and tells this app's
// backup archives apart from other zips. Stateless; any thread (the reads are
// disk work: run them off the main loop).
//
// Hostile input is expected: zip entries are inflated with a hard cap on the
// bytes actually produced (the declared size can lie), entries that climb out
// of the root ("../", absolute names) are refused, and folder walks remember
// the directories they entered, so symbolic link loops end. A folder walk
// never leaves the chosen folder: links to places outside it are skipped and
// counted. Only regular files are opened, and never in a way that blocks (a
// FIFO named "song.cho" is refused, not waited on).

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>
#include <vector>

#include "core/data/services/file_chooser.hpp"
#include "core/data/services/picked_files.hpp"

namespace bramet {

class FolderReader {
public:
    // A file or entry of more bytes than this is listed without text: it is
    // no song. The longest songbook songs are a few tens of KiB.
    static constexpr std::size_t maxTextBytes = 256u * 1024u;
    // All texts of one read together (a folder or a zip); entries past it
    // are listed without text and counted in PickedFolder::overTotal. A
    // songbook of thousands of songs stays far below it.
    static constexpr std::size_t maxTotalTextBytes = 32u * 1024u * 1024u;
    // A zip file larger than this is not read at all.
    static constexpr std::size_t maxZipTotalBytes = 64u * 1024u * 1024u;

    // The path names something other than a regular file (a FIFO, a device,
    // a socket, a folder).
    class NotARegularFile : public std::runtime_error {
    public:
        explicit NotARegularFile(const std::filesystem::path& file);
    };

    // A text file over maxTextBytes.
    class TooLarge : public std::runtime_error {
    public:
        explicit TooLarge(const std::filesystem::path& file);
    };
    // The decoded text of a file of at most maxTextBytes; throws TooLarge
    // past it (reading no more than one byte past the cap) and
    // std::filesystem::filesystem_error when it cannot be read.
    static std::string readCappedText(const std::filesystem::path& file);
    // The bytes of a regular file of at most `limit` bytes; none past it.
    // Opens without blocking and checks the opened file's type: throws
    // NotARegularFile for anything else, and
    // std::filesystem::filesystem_error when it cannot be read.
    static std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t limit);

    // "pro", "chordpro", "chopro", "crd", "cho", "chord" and "lst".
    static const std::vector<std::string>& readExtensions();

    // Throws std::filesystem::filesystem_error when listing fails (no partial result).
    static PickedFolder readDirectory(const std::filesystem::path& directory,
                                      const std::vector<std::string>& extensions);
    // None when the bytes are no readable zip.
    static std::optional<PickedFolder> readZip(std::string_view bytes, const std::string& fallbackName);
    // Whether the zip holds "manifest.json" and "library.json" at its root.
    // Throws when the file cannot be opened; any later error gives false.
    static bool isBrametBackupZip(const std::filesystem::path& path);

    // Asks for a folder and reads it with readExtensions(). `done` gets none
    // when cancelled, or the listing error.
    static void pick(FileChooser& chooser,
                     std::function<void(std::optional<PickedFolder>, std::exception_ptr)> done);
};

}  // namespace bramet

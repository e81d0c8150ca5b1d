#pragma once

// Reads a tree of ChordPro and setlist files (a folder, or a zip held in
// memory) into a PickedFolder for the folder import, and tells this app's
// backup archives apart from other zips. Stateless; any thread (the reads are
// disk work: run them off the main loop).
//
// Hostile input is expected: zip entries are inflated with a hard cap on the
// bytes actually produced (the declared size can lie), entries that climb out
// of the root ("../", absolute names) are refused, and folder walks remember
// the directories they entered, so symbolic link loops end.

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
    // A file or entry of more bytes than this is listed without text.
    static constexpr std::size_t maxTextBytes = 1'000'000;
    // All texts of one zip together; entries past it are listed without text.
    static constexpr std::size_t maxZipTotalBytes = 256u * 1024u * 1024u;

    // A text file over maxTextBytes.
    class TooLarge : public std::runtime_error {
    public:
        explicit TooLarge(const std::filesystem::path& file);
    };
    // The decoded text of a file of at most maxTextBytes; throws TooLarge
    // past it (reading no more than one byte past the cap) and
    // std::filesystem::filesystem_error when it cannot be read.
    static std::string readCappedText(const std::filesystem::path& file);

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

#pragma once

// Records of files the user picked and of folders or zips read for import.
// Immutable values; any thread.

#include <optional>
#include <string>
#include <vector>

namespace bramet {

// What the platform chooser gives for one file: its name, and its path on
// disk when it has one.
struct ChosenFile {
    std::string name;
    std::optional<std::string> path;
    friend bool operator==(const ChosenFile&, const ChosenFile&) = default;
};

// A PDF copied into the app's "pdfs" folder.
struct PickedFileResult {
    std::string path;      // absolute path of the copy
    std::string fileName;  // the name the copy was made under
    friend bool operator==(const PickedFileResult&, const PickedFileResult&) = default;
};

// An audio file copied into the app's "audio" folder under a random name.
struct PickedAudioResult {
    std::string path;      // absolute path of the copy
    std::string fileName;  // the chosen file's own name
    friend bool operator==(const PickedAudioResult&, const PickedAudioResult&) = default;
};

struct FolderFile {
    std::string relativePath;         // below the root, "/" between parts
    std::optional<std::string> text;  // none when unreadable or too large
    friend bool operator==(const FolderFile&, const FolderFile&) = default;
};

struct PickedFolder {
    std::string name;  // the folder's or zip's name
    std::vector<FolderFile> files;
    // Symbolic links that lead outside the chosen folder: not followed, so a
    // link to "/" or "/usr/share" never brings the disk's files in.
    int skippedLinks = 0;
    // Entries left without text because the whole read reached its total cap.
    int overTotal = 0;
    std::string fromApp;  // the app whose backup it is ("MobileSheets"); empty: a plain folder or zip
    // Files of a read folder that are no songs or setlists, so not listed.
    int leftOutPdfs = 0;
    int leftOutOthers = 0;
    friend bool operator==(const PickedFolder&, const PickedFolder&) = default;
};

}  // namespace bramet

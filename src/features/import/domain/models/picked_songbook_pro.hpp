#pragma once

// An inspected SongBook Pro backup on its way to the folder import screen
// (the route's extra), and the screen's preview of it. Immutable values;
// any thread.

#include <set>
#include <string>
#include <string_view>

#include "features/import/domain/folder_import_preview.hpp"
#include "features/import/domain/models/songbook_pro_import_bundle.hpp"

namespace bramet {

struct PickedSongbookPro {
    std::string fileName;  // without folder and extension
    SongbookProImportBundle bundle;

    // The part after the last "/" or "\", without its last extension unless
    // the only "." is the first character (".sbpbackup" stays).
    static std::string fileNameOf(std::string_view path);
};

// Songs sorted by title in lower case (uuid on a tie), each at the path
// "<first folder>/<uuid>" or "<uuid>" (a "/" in the folder name becomes a
// blank, so it stays one level); `inLibrary` marks the versions already there.
FolderImportPreview songbookProPreview(const PickedSongbookPro& picked, const std::set<std::string>& inLibrary);

// The version uuid of a preview song's path: its last part.
std::string songbookProUuidOfPath(std::string_view path);

}  // namespace bramet

#pragma once

// The rows of the folder import list, worked out from the state: section
// titles, setlists, top-level folders (with their songs when expanded),
// songs at the top and skipped songs. Plus the texts each row shows. Pure
// over the state; main thread use.

#include <optional>
#include <string>
#include <vector>

#include "features/import/domain/folder_import_state.hpp"
#include "features/import/domain/import_texts.hpp"

namespace bramet {

struct FolderImportRow {
    enum class Kind { section, setlist, folder, song, skipped };
    Kind kind = Kind::section;
    int index = -1;  // setlist, song or skipped index; folder position
    std::string folder;
    bool nested = false;
    std::string title;
    std::string subtitle;  // section rows: the count text
    std::optional<FolderImportItemStatus> status;
    bool selected = false;  // drawn fully opaque
    bool checked = false;   // check mark over the cover
    bool tappable = false;
    bool expanded = false;
};

std::vector<FolderImportRow> folderImportRows(const FolderImportState& state, const ImportTexts& texts);
// The text left of the list's select-all button.
std::string folderImportHeaderText(const FolderImportState& state, const ImportTexts& texts);
std::string statusNote(FolderImportItemStatus status, const ImportTexts& texts);

}  // namespace bramet

#pragma once

// The folder icon table: a folder's stored icon name to the Material Symbols
// glyph shown for it, in the order the icon picker offers them. Pure; any
// thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

// (stored name, glyph name), 60 entries.
const std::vector<std::pair<std::string_view, std::string_view>>& folderIconTable();

// The glyph of the name; "folder" for an empty or unknown name.
std::string getFolderIcon(std::string_view iconName);

// A folder, setlist or sheet name is usable when something is left after
// trimming white space.
bool isValidSetlistName(std::string_view name);

}  // namespace bramet

#pragma once

// Which folders of an imported folder become labels: every folder on a song
// file's path, except folders named after the artist of all the songs below
// them. Pure; any thread (data layer: it works on picked files).

#include <optional>
#include <string>
#include <vector>

#include "core/data/services/picked_files.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"

namespace bramet {

// One list per file (same order): the folder names that become labels,
// outermost first, each as written. `metadata` holds, per file, what
// ChordProMetadataParser().extract gave for its text (null without a text).
std::vector<std::vector<std::string>> tagFoldersOf(const std::vector<FolderFile>& songFiles,
                                                   const std::vector<const ChordProMetadataResult*>& metadata);

// The name of the folder that holds the file; none at the top level.
std::optional<std::string> parentFolderName(const std::string& relativePath);

}  // namespace bramet

/*
 * Decides which folders of an import become labels and which merely name the artist. tagFoldersOf
 * passes over the files twice: the first pass lets every file vote on each folder above it, the
 * second keeps the folders that lost. It needs both, as the last file can still change the
 * verdict.
 */
#include "features/import/data/folder_tags.hpp"

#include <algorithm>
#include <map>

#include "core/text/text.hpp"
#include "features/songs/domain/parsers/chordpro_metadata_parser.hpp"
#include "features/songs/domain/serializers/chordpro_serializer.hpp"

namespace bramet {

namespace {

// A folder may carry the artist's name or its file-name form, so both count. Without an artist the
// list is empty and the file votes against every folder above it.
std::vector<std::string> artistKeys(const ChordProMetadataResult* metadata) {
    if (!metadata) return {};
    const std::string trimmed = text::trim(metadata->artist.value_or(""));
    if (trimmed.empty()) return {};
    return {text::toLower(trimmed), text::toLower(text::trim(ChordProSerializer::safeFileStem(trimmed)))};
}

}  // namespace

std::optional<std::string> parentFolderName(const std::string& relativePath) {
    auto parts = text::split(relativePath, "/");
    // "live/a.cho" gives "live"; "a.cho" has one part and gives none.
    if (parts.size() < 2) return std::nullopt;
    return parts[parts.size() - 2];
}

std::vector<std::vector<std::string>> tagFoldersOf(const std::vector<FolderFile>& songFiles,
                                                   const std::vector<const ChordProMetadataResult*>& metadata) {
    std::vector<std::vector<std::string>> folders;
    folders.reserve(songFiles.size());
    // Folder path -> whether every file below it named its artist after it.
    std::map<std::string, bool> artistFolder;
    for (std::size_t i = 0; i < songFiles.size(); ++i) {
        const FolderFile& file = songFiles[i];
        auto parts = text::split(file.relativePath, "/");
        parts.pop_back();
        const auto keys = artistKeys(file.text ? metadata.at(i) : nullptr);
        std::string folderPath;
        for (std::size_t depth = 0; depth < parts.size(); ++depth) {
            folderPath += (depth == 0 ? "" : "/") + parts[depth];
            const std::string name = text::toLower(text::trim(parts[depth]));
            const bool vote = std::find(keys.begin(), keys.end(), name) != keys.end();
            auto [it, inserted] = artistFolder.try_emplace(folderPath, vote);
            // One vote against is final: yes, no, yes leaves false.
            if (!inserted) it->second = it->second && vote;
        }
        folders.push_back(std::move(parts));
    }
    std::vector<std::vector<std::string>> tags;
    tags.reserve(songFiles.size());
    for (const auto& parts : folders) {
        std::vector<std::string> kept;
        std::string folderPath;
        for (std::size_t depth = 0; depth < parts.size(); ++depth) {
            folderPath += (depth == 0 ? "" : "/") + parts[depth];
            // Keyed by the full path, so "x/live" and "y/live" are judged apart.
            if (!artistFolder[folderPath]) kept.push_back(parts[depth]);
        }
        tags.push_back(std::move(kept));
    }
    return tags;
}

}  // namespace bramet

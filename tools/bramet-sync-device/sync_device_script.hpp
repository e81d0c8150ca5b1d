#pragma once

// The edit script of bramet-sync-device: one edit a line, its arguments
// apart by " | " ("add-song Wonderwall | Oasis"). Blank lines and lines
// starting with "#" are skipped; "\n" in an argument is a line break (for
// ChordPro texts on one line). Songs are named by title, setlists, tags and
// folders by name. Plain values; any thread.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bramet::tools {

enum class SyncDeviceEditKind {
    addSong,       // title [| artist [| text]]: a new song with one text version
    editSong,      // title | new title [| new artist]
    deleteSong,    // title
    undeleteSong,  // title: the song deleted last under that title comes back
    setText,       // title | text: the song's first version becomes that text
    setPdf,        // title | file: the song's first version becomes a copy of that PDF
    tagSong,       // title | tag: the tag is made when missing
    renameTag,     // old | new
    addSetlist,    // name [| folder]: the folder is made when missing
    renameFolder,  // old | new
    setlistAdd,    // setlist | title: the song's first version at the end
    setlistRemove, // setlist | title: the song's first entry
    setlistMove,   // setlist | title | position (1 is the top)
};

struct SyncDeviceEdit {
    SyncDeviceEditKind kind = SyncDeviceEditKind::addSong;
    std::vector<std::string> args;
    // Where it was written, for messages ("line 3").
    std::size_t line = 0;

    friend bool operator==(const SyncDeviceEdit&, const SyncDeviceEdit&) = default;
};

class SyncDeviceScriptError : public std::runtime_error {
public:
    SyncDeviceScriptError(std::size_t line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), _line(line) {}
    std::size_t line() const { return _line; }

private:
    std::size_t _line;
};

// Every edit of the text in order; the first line that is not an edit
// throws SyncDeviceScriptError naming the line and what is wrong with it.
// `firstLine` numbers the text's first line.
std::vector<SyncDeviceEdit> parseSyncDeviceScript(std::string_view text, std::size_t firstLine = 1);

// "add-song", "set-pdf", ...
std::string_view syncDeviceEditName(SyncDeviceEditKind kind);

// The lines of --help that describe the edits.
std::string syncDeviceScriptHelp();

}  // namespace bramet::tools

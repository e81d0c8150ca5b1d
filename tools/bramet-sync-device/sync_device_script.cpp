/*
 * Turns script text into edits, driven by one table of verbs that the parser, the name lookup and
 * the help all read. Each line is trimmed, split into verb and arguments, and checked for argument
 * count, then empty arguments, then the position of a move. The first bad line throws, so the
 * caller gets either the whole list or none of it. Only the form of a line is checked here, not
 * whether its songs or setlists exist.
 */
#include "sync_device_script.hpp"

#include <array>
#include <utility>

#include "core/text/text.hpp"

namespace bramet::tools {

namespace {

// Both argument counts are inclusive. The usage text serves the error messages as well as the
// help.
struct SyncDeviceVerb {
    SyncDeviceEditKind kind;
    std::string_view name;
    std::size_t minArgs;
    std::size_t maxArgs;
    std::string_view usage;
};

// The size is written out and has to follow the rows: too small does not compile, too large leaves
// blank rows at the end that the help would print as empty lines.
constexpr std::array<SyncDeviceVerb, 13> kSyncDeviceVerbs{{
    {SyncDeviceEditKind::addSong, "add-song", 1, 3, "add-song TITLE [| ARTIST [| TEXT]]"},
    {SyncDeviceEditKind::editSong, "edit-song", 2, 3, "edit-song TITLE | NEW TITLE [| NEW ARTIST]"},
    {SyncDeviceEditKind::deleteSong, "delete-song", 1, 1, "delete-song TITLE"},
    {SyncDeviceEditKind::undeleteSong, "undelete-song", 1, 1, "undelete-song TITLE"},
    {SyncDeviceEditKind::setText, "set-text", 2, 2, "set-text TITLE | TEXT"},
    {SyncDeviceEditKind::setPdf, "set-pdf", 2, 2, "set-pdf TITLE | FILE.pdf"},
    {SyncDeviceEditKind::tagSong, "tag-song", 2, 2, "tag-song TITLE | TAG"},
    {SyncDeviceEditKind::renameTag, "rename-tag", 2, 2, "rename-tag TAG | NEW NAME"},
    {SyncDeviceEditKind::addSetlist, "add-setlist", 1, 2, "add-setlist NAME [| FOLDER]"},
    {SyncDeviceEditKind::renameFolder, "rename-folder", 2, 2, "rename-folder FOLDER | NEW NAME"},
    {SyncDeviceEditKind::setlistAdd, "setlist-add", 2, 2, "setlist-add SETLIST | TITLE"},
    {SyncDeviceEditKind::setlistRemove, "setlist-remove", 2, 2, "setlist-remove SETLIST | TITLE"},
    {SyncDeviceEditKind::setlistMove, "setlist-move", 3, 3, "setlist-move SETLIST | TITLE | POSITION"},
}};

// A kind without a row gets the first row, so there is always a reference to return.
const SyncDeviceVerb& syncDeviceVerbOf(SyncDeviceEditKind kind) {
    for (const auto& verb : kSyncDeviceVerbs) {
        if (verb.kind == kind) return verb;
    }
    return kSyncDeviceVerbs.front();
}

// "\n" is a line break and "\\" a backslash; any other backslash stays.
std::string syncDeviceUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is kept. Skipping the second character
        // matters for two backslashes followed by "n": they give one backslash and an "n", not a
        // line break.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Each piece is trimmed before its escapes are resolved, so a line break written as "\n" at its
// edge survives. A bar always splits, as there is no escape for it. "A | | B" gives "A", an empty
// string and "B", and a bar at the end adds an empty last argument.
std::vector<std::string> syncDeviceSplitArgs(std::string_view rest) {
    std::vector<std::string> args;
    std::size_t from = 0;
    for (;;) {
        const auto bar = rest.find('|', from);
        args.push_back(syncDeviceUnescape(text::trim(rest.substr(from, bar == std::string_view::npos ? rest.npos : bar - from))));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    return args;
}

// Six digits at most keep stoi in range (up to 999999). "0" is refused, "007" passes as 7.
bool syncDevicePositionText(const std::string& text) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return std::stoi(text) >= 1;
}

}  // namespace

std::vector<SyncDeviceEdit> parseSyncDeviceScript(std::string_view text, std::size_t firstLine) {
    std::vector<SyncDeviceEdit> edits;
    std::size_t lineNumber = firstLine;
    std::size_t from = 0;
    // The "<=" allows one last pass when the text ends in a line break; that pass sees an empty
    // line and stops.
    while (from <= text.size()) {
        const auto end = text.find('\n', from);
        const auto raw = text.substr(from, end == std::string_view::npos ? text.npos : end - from);
        const std::string line = text::trim(raw);
        // "#" counts only as the first character of the trimmed line; later in a line it is part
        // of an argument.
        if (!line.empty() && line.front() != '#') {
            const auto space = line.find_first_of(" \t");
            const std::string verbName = line.substr(0, space);
            const SyncDeviceVerb* verb = nullptr;
            for (const auto& v : kSyncDeviceVerbs) {
                if (v.name == verbName) verb = &v;
            }
            if (verb == nullptr) throw SyncDeviceScriptError(lineNumber, "unknown edit \"" + verbName + "\"");
            const std::string rest = space == std::string::npos ? std::string() : text::trim(line.substr(space));
            // Without this case a bare "delete-song" would give one empty argument and pass the
            // count check, instead of being told the expected usage.
            auto args = rest.empty() ? std::vector<std::string>{} : syncDeviceSplitArgs(rest);
            if (args.size() < verb->minArgs || args.size() > verb->maxArgs) {
                throw SyncDeviceScriptError(lineNumber, "expected " + std::string(verb->usage));
            }
            // Indexes count from 0, the message from 1. An artist may be blank too: "add-song X |
            // | words" passes, while "add-song | Oasis" fails on argument 1.
            for (std::size_t i = 0; i < args.size(); ++i) {
                // A text may be empty (a blank version); names may not.
                const bool isText = (verb->kind == SyncDeviceEditKind::addSong && i == 2) ||
                                    (verb->kind == SyncDeviceEditKind::setText && i == 1) ||
                                    (verb->kind == SyncDeviceEditKind::addSong && i == 1);
                if (args[i].empty() && !isText) {
                    throw SyncDeviceScriptError(lineNumber, "empty argument " + std::to_string(i + 1) + " in " +
                                                                std::string(verb->usage));
                }
            }
            // The count check guarantees a third argument. This has to run before the arguments
            // are moved into the edit. No upper limit is tested, since the setlist's length is
            // unknown here.
            if (verb->kind == SyncDeviceEditKind::setlistMove && !syncDevicePositionText(args[2])) {
                throw SyncDeviceScriptError(lineNumber, "position \"" + args[2] + "\" is not a number from 1");
            }
            edits.push_back({verb->kind, std::move(args), lineNumber});
        }
        if (end == std::string_view::npos) break;
        from = end + 1;
        // Blank and comment lines count too, so the numbers match the lines of the text.
        ++lineNumber;
    }
    return edits;
}

// The view points into the constant table, so it stays valid for the whole program.
std::string_view syncDeviceEditName(SyncDeviceEditKind kind) { return syncDeviceVerbOf(kind).name; }

std::string syncDeviceScriptHelp() {
    std::string help;
    for (const auto& verb : kSyncDeviceVerbs) {
        help += "  ";
        help += verb.usage;
        help += '\n';
    }
    return help;
}

}  // namespace bramet::tools

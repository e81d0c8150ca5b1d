/*
 * Turns the state of a folder import into a flat list of display rows and a header text. Each
 * section is added only when it has entries, and song rows go in as bare indexes that one last
 * pass fills with title, status and flags. Nothing is kept between calls, so the caller works the
 * rows out again after a state change. The status vectors must run parallel to the preview's
 * setlists and songs, as one index reads both. Without a preview the results are empty.
 */
#include "features/import/presentation/views/folder_import_rows.hpp"

#include "features/import/data/songbook_pro_library_mapper.hpp"
#include "features/import/domain/songbook_pro_texts.hpp"

#include <algorithm>

#include "core/text/text.hpp"

namespace bramet {

namespace {

using Status = FolderImportItemStatus;
using Kind = FolderImportRow::Kind;

// Drops empty parts first, so no separator is left dangling: "", "Folk" and "" give just "Folk".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::vector<std::string> kept;
    for (const auto& p : parts) {
        if (!p.empty()) kept.push_back(p);
    }
    return text::join(kept, separator);
}

}  // namespace

// Other statuses give an empty text, which joined() then leaves out of the subtitle.
std::string statusNote(Status status, const ImportTexts& texts) {
    if (status == Status::inLibrary) return texts.statusInLibrary();
    if (status == Status::repeated) return texts.statusRepeated();
    if (status == Status::unreadable) return texts.statusUnreadable();
    return {};
}

std::vector<FolderImportRow> folderImportRows(const FolderImportState& s, const ImportTexts& texts) {
    std::vector<FolderImportRow> rows;
    if (!s.preview) return rows;
    const auto& p = *s.preview;
    // Setlists and songs can be tapped only in this phase, so the choice cannot change through
    // them once the import runs.
    const bool ready = s.phase == FolderImportPhase::ready;
    if (!p.setlists.empty()) {
        const int waiting = s.countSetlists(Status::waiting);
        const int selected = static_cast<int>(s.selectedSetlists.size());
        const int all = static_cast<int>(p.setlists.size());
        // The total counts setlists that cannot be chosen as well. With 5 setlists, 4 of them
        // waiting, choosing 3 shows 3 of 5; choosing all 4 shows plain 5, as nothing choosable is
        // left out.
        rows.push_back({.kind = Kind::section,
                        .title = texts.setlistsSection(),
                        .subtitle = ready && selected < waiting
                                        ? std::to_string(selected) + texts.of() + std::to_string(all)
                                        : std::to_string(all)});
        for (int i = 0; i < all; ++i) {
            // The index is not checked, so the state must hold one status for each setlist in the
            // preview.
            const auto status = s.setlistStatuses[static_cast<std::size_t>(i)];
            const bool selectedRow = s.selectedSetlists.contains(i);
            // A chosen setlist stays `selected`, and so opaque, for the whole run, but it loses
            // its check mark as soon as its status is no longer waiting.
            rows.push_back({.kind = Kind::setlist,
                            .index = i,
                            .title = p.setlists[static_cast<std::size_t>(i)].name,
                            .subtitle = joined({texts.songCount(p.setlists[static_cast<std::size_t>(i)].songCount),
                                                statusNote(status, texts)},
                                               " · "),
                            .status = status,
                            .selected = selectedRow,
                            .checked = selectedRow && status == Status::waiting,
                            .tappable = ready && status == Status::waiting});
        }
    }
    const auto folders = p.folders();
    if (!folders.empty()) {
        rows.push_back({.kind = Kind::section,
                        .title = texts.foldersSection(),
                        .subtitle = std::to_string(folders.size())});
        for (int f = 0; f < static_cast<int>(folders.size()); ++f) {
            const auto& name = folders[static_cast<std::size_t>(f)];
            // These are indexes into the preview's songs, not positions within the folder, so they
            // also fit songStatuses and selectedSongs.
            const auto songs = s.songsIn(name);
            int selected = 0, inLibrary = 0, waiting = 0, importing = 0, pendingOut = 0;
            bool anySelected = false, selectedWaiting = false;
            for (int i : songs) {
                const auto st = s.songStatuses[static_cast<std::size_t>(i)];
                const bool sel = s.selectedSongs.contains(i);
                selected += sel ? 1 : 0;
                inLibrary += st == Status::inLibrary ? 1 : 0;
                waiting += st == Status::waiting ? 1 : 0;
                importing += st == Status::importing ? 1 : 0;
                anySelected = anySelected || sel;
                selectedWaiting = selectedWaiting || (sel && st == Status::waiting);
                // Counts songs the user left out by choice. Those in the library, repeated or
                // unreadable could not be chosen, so they do not make the folder look partly
                // selected.
                pendingOut += (!sel && st != Status::inLibrary && st != Status::repeated && st != Status::unreadable) ? 1 : 0;
            }
            const int count = static_cast<int>(songs.size());
            // In a folder of 5 with 1 in the library, 3 chosen and 1 left out, pendingOut is 1 and
            // the text is folderSelection(3, 5), followed by folderAlreadyThere(1). Once the
            // fourth is chosen too, it becomes songCount(5).
            std::string first = pendingOut > 0 ? texts.folderSelection(selected, count) : texts.songCount(count);
            std::string second = inLibrary == count ? texts.statusInLibrary()
                                 : inLibrary > 0   ? texts.folderAlreadyThere(inLibrary)
                                                   : std::string();
            // The order decides: a song being imported wins over the rest, then a folder wholly in
            // the library. Imported needs a started run with no chosen song still waiting, so with
            // 2 of 3 done and the third waiting there is no mark yet.
            std::optional<Status> indicator;
            if (importing > 0) {
                indicator = Status::importing;
            } else if (inLibrary == count) {
                indicator = Status::inLibrary;
            } else if (anySelected && !ready && !selectedWaiting) {
                indicator = Status::imported;
            }
            const bool expanded = s.expanded.contains(name);
            // Folder rows can be tapped in every phase, unlike setlists and songs. One chosen song
            // that still waits is enough for the check mark.
            rows.push_back({.kind = Kind::folder,
                            .index = f,
                            .folder = name,
                            .title = name,
                            .subtitle = joined({first, second}, " · "),
                            .status = indicator,
                            .selected = anySelected,
                            .checked = selectedWaiting,
                            .tappable = true,
                            .expanded = expanded});
            if (!expanded) continue;
            // Only the index and the indent are set here; the loop at the end fills in the rest.
            for (int i : songs) rows.push_back({.kind = Kind::song, .index = i, .nested = true});
        }
    }
    // The empty optional asks for the songs that lie in no folder.
    const auto top = s.songsIn(std::nullopt);
    if (!top.empty()) {
        rows.push_back({.kind = Kind::section, .title = texts.songsSection(), .subtitle = std::to_string(top.size())});
        for (int i : top) rows.push_back({.kind = Kind::song, .index = i});
    }
    if (!p.skippedSongs.empty() || p.songsPastLimit > 0) {
        // The count covers songs, not rows: 4 skipped songs and 10 past the limit show 14 above
        // five rows, because those past the limit share one.
        rows.push_back({.kind = Kind::section,
                        .title = texts.notImportedSection(),
                        .subtitle = std::to_string(p.skippedSongs.size() + p.songsPastLimit)});
        for (int i = 0; i < static_cast<int>(p.skippedSongs.size()); ++i) {
            const auto& skipped = p.skippedSongs[static_cast<std::size_t>(i)];
            const auto title = text::trim(skipped.title);
            rows.push_back({.kind = Kind::skipped,
                            .index = i,
                            .title = title.empty() ? texts.untitled() : title,
                            .subtitle = joined({text::trim(skipped.artist.value_or("")),
                                                songbook_pro_texts::skipReason(texts, skipped.reason)},
                                               " · "),
                            .status = Status::unreadable});
        }
        if (p.songsPastLimit > 0) {
            // The index is one past the last skipped song, which keeps it distinct within this
            // kind. It must not be used to look up an entry in skippedSongs.
            rows.push_back({.kind = Kind::skipped,
                            .index = static_cast<int>(p.skippedSongs.size()),
                            .title = songbook_pro_texts::songsPastLimit(texts, p.songsPastLimit,
                                                                        SongbookProLibraryMapper::kMaxSongs),
                            .status = Status::unreadable});
        }
    }
    // Nested and top-level songs are filled in one place, so both always follow the same rules for
    // text, check mark and tapping.
    for (auto& row : rows) {
        if (row.kind != Kind::song) continue;
        const auto& song = p.songs[static_cast<std::size_t>(row.index)];
        const auto status = s.songStatuses[static_cast<std::size_t>(row.index)];
        const bool sel = s.selectedSongs.contains(row.index);
        row.title = song.title;
        row.subtitle = joined({song.artist.value_or(""), text::join(song.folders(), " / "), statusNote(status, texts)},
                              " · ");
        row.status = status;
        row.selected = sel;
        row.checked = sel && status == Status::waiting;
        row.tappable = ready && status == Status::waiting;
    }
    return rows;
}

// The phase picks the wording: the current choice before the run, progress during it and a summary
// after it.
std::string folderImportHeaderText(const FolderImportState& s, const ImportTexts& texts) {
    if (!s.preview) return {};
    switch (s.phase) {
        case FolderImportPhase::ready: {
            if (!s.hasSelectable()) return texts.everythingInLibrary();
            std::string out = texts.songCount(static_cast<int>(s.selectedSongs.size()));
            if (!s.preview->setlists.empty()) {
                out += " · " + texts.setlistCount(static_cast<int>(s.selectedSetlists.size()));
            }
            return out;
        }
        case FolderImportPhase::done: {
            // The imported count includes songs stored as versions, so they are taken off the
            // first number: 10 imported with 2 versions gives songsImported(8, 2).
            const int stored = s.countSongs(Status::imported);
            std::string out = texts.songsImported(stored - s.versionsImported, s.versionsImported);
            // The parts from here on appear only when their count is above zero, so a plain run
            // shows just the first part.
            if (const int n = s.countSetlists(Status::imported); n > 0) out += " · " + texts.setlistCount(n, false);
            if (const int n = s.countSongs(Status::repeated); n > 0) out += " · " + texts.repeatedSummary(n);
            if (const int n = s.countSongs(Status::inLibrary); n > 0) out += " · " + texts.alreadyThereSummary(n);
            return out;
        }
        case FolderImportPhase::running:
        // An interrupted run keeps showing how far it got, in the same form as a running one.
        case FolderImportPhase::interrupted:
            return std::to_string(s.processed()) + texts.of() + std::to_string(s.total());
        case FolderImportPhase::loading: break;
    }
    return {};
}

}  // namespace bramet

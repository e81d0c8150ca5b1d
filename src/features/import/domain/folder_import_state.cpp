/*
 * Computes each next state of the folder import as a changed copy, leaving the current one as it
 * was. readyWith builds one status per preview row and selects the waiting ones; the toggles then
 * change the selection. A run goes through begin, then withProgress and applyOutcomes as reports
 * arrive, then finish. Statuses and selections refer to rows by their index in the preview, so the
 * status lists must stay as long as the preview's lists and in the same order.
 */
#include "features/import/domain/folder_import_state.hpp"

#include <algorithm>
#include <map>

namespace bramet {

namespace {

using Status = FolderImportItemStatus;

int countStatus(const std::vector<Status>& statuses, Status status) {
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
}

std::vector<int> waitingOf(const std::vector<Status>& statuses) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(statuses.size()); ++i) {
        if (statuses[static_cast<std::size_t>(i)] == Status::waiting) out.push_back(i);
    }
    return out;
}

// Selected rows that still wait, in ascending order because the set is sorted. An index outside
// the statuses is left out.
std::vector<int> pendingOf(const std::set<int>& selected, const std::vector<Status>& statuses) {
    std::vector<int> out;
    for (int i : selected) {
        if (i >= 0 && i < static_cast<int>(statuses.size()) && statuses[static_cast<std::size_t>(i)] == Status::waiting) {
            out.push_back(i);
        }
    }
    return out;
}

// Counts the selected rows that have reached a final status. Unlike pendingOf it throws on an
// index outside the statuses, so the selection must fit them.
int processedOf(const std::set<int>& selected, const std::vector<Status>& statuses) {
    int n = 0;
    for (int i : selected) {
        const auto s = statuses.at(static_cast<std::size_t>(i));
        if (s != Status::waiting && s != Status::importing) ++n;
    }
    return n;
}

// The list is taken by value, so the caller's statuses stay unchanged. An index out of range
// throws.
std::vector<Status> marked(std::vector<Status> statuses, const std::vector<int>& indexes, Status status) {
    for (int i : indexes) statuses.at(static_cast<std::size_t>(i)) = status;
    return statuses;
}

bool isWaiting(const std::vector<Status>& statuses, int index) {
    return index >= 0 && index < static_cast<int>(statuses.size()) &&
           statuses[static_cast<std::size_t>(index)] == Status::waiting;
}

void flip(std::set<int>& set, int index) {
    // erase returns how many entries it removed; 0 means the index was absent, so it is added.
    if (!set.erase(index)) set.insert(index);
}

Status statusOf(FolderFileOutcome outcome) {
    switch (outcome) {
        case FolderFileOutcome::imported:
        case FolderFileOutcome::importedVersion: return Status::imported;
        case FolderFileOutcome::duplicate: return Status::inLibrary;
        case FolderFileOutcome::repeated: return Status::repeated;
        case FolderFileOutcome::unreadable: return Status::unreadable;
        // A started file has no result yet and so maps to importing. applyOutcomes skips such
        // entries before it calls this.
        case FolderFileOutcome::started: break;
    }
    return Status::importing;
}

}  // namespace

int FolderImportState::countSongs(Status status) const { return countStatus(songStatuses, status); }
int FolderImportState::countSetlists(Status status) const { return countStatus(setlistStatuses, status); }
std::vector<int> FolderImportState::pendingSongs() const { return pendingOf(selectedSongs, songStatuses); }
std::vector<int> FolderImportState::pendingSetlists() const { return pendingOf(selectedSetlists, setlistStatuses); }

std::vector<int> FolderImportState::songsIn(const std::optional<std::string>& folder) const {
    std::vector<int> out;
    if (!preview) return out;
    for (int i = 0; i < static_cast<int>(preview->songs.size()); ++i) {
        // Two empty optionals compare equal, which is how a missing folder picks the songs at the
        // top.
        if (preview->songs[static_cast<std::size_t>(i)].firstFolder() == folder) out.push_back(i);
    }
    return out;
}

int FolderImportState::processed() const {
    // Without a run total the count comes from the rows: with three selected, two imported and one
    // waiting, it is 2. During a run the reported number is used instead.
    if (runTotal < 1) return processedOf(selectedSongs, songStatuses) + processedOf(selectedSetlists, setlistStatuses);
    return runDone;
}

int FolderImportState::total() const {
    if (runTotal > 0) return runTotal;
    return static_cast<int>(selectedSongs.size() + selectedSetlists.size());
}

bool FolderImportState::hasSelectable() const {
    return countSongs(Status::waiting) > 0 || countSetlists(Status::waiting) > 0;
}

FolderImportState FolderImportState::readyWith(FolderImportPreview preview) {
    FolderImportState state;
    state.phase = FolderImportPhase::ready;
    for (const auto& song : preview.songs) {
        // Unreadable is tested first, so a row flagged both unreadable and in the library shows as
        // unreadable.
        state.songStatuses.push_back(!song.readable ? Status::unreadable
                                     : song.inLibrary ? Status::inLibrary
                                                      : Status::waiting);
    }
    for (const auto& setlist : preview.setlists) {
        state.setlistStatuses.push_back(setlist.inLibrary ? Status::inLibrary : Status::waiting);
    }
    for (int i : waitingOf(state.songStatuses)) state.selectedSongs.insert(i);
    for (int i : waitingOf(state.setlistStatuses)) state.selectedSetlists.insert(i);
    // Moved last, because the loops above still read the songs and setlists from the parameter.
    state.preview = std::move(preview);
    return state;
}

FolderImportState FolderImportState::toggleSong(int index) const {
    // A row that is not waiting cannot be toggled, nor can an index out of range; the caller gets
    // an equal copy back.
    if (phase != FolderImportPhase::ready || !isWaiting(songStatuses, index)) return *this;
    auto next = *this;
    flip(next.selectedSongs, index);
    return next;
}

FolderImportState FolderImportState::toggleSetlist(int index) const {
    if (phase != FolderImportPhase::ready || !isWaiting(setlistStatuses, index)) return *this;
    auto next = *this;
    flip(next.selectedSetlists, index);
    return next;
}

// Works on the waiting songs of the folder alone. With three waiting and one selected, the first
// call selects all three and the next one clears them.
FolderImportState FolderImportState::toggleFolder(const std::string& folder) const {
    if (phase != FolderImportPhase::ready) return *this;
    std::vector<int> waiting;
    for (int i : songsIn(folder)) {
        if (isWaiting(songStatuses, i)) waiting.push_back(i);
    }
    // all_of is true for an empty list, so a folder without waiting songs leaves here before that
    // answer is used.
    if (waiting.empty()) return *this;
    const bool allSelected =
        std::all_of(waiting.begin(), waiting.end(), [&](int i) { return selectedSongs.contains(i); });
    auto next = *this;
    for (int i : waiting) {
        if (allSelected) {
            next.selectedSongs.erase(i);
        } else {
            next.selectedSongs.insert(i);
        }
    }
    return next;
}

FolderImportState FolderImportState::toggleAll() const {
    if (phase != FolderImportPhase::ready) return *this;
    const auto songs = waitingOf(songStatuses);
    const auto setlists = waitingOf(setlistStatuses);
    // Songs and setlists count together: one waiting setlist left unselected makes the call select
    // everything that waits.
    const bool allSelected =
        std::all_of(songs.begin(), songs.end(), [&](int i) { return selectedSongs.contains(i); }) &&
        std::all_of(setlists.begin(), setlists.end(), [&](int i) { return selectedSetlists.contains(i); });
    auto next = *this;
    next.selectedSongs.clear();
    next.selectedSetlists.clear();
    if (!allSelected) {
        next.selectedSongs.insert(songs.begin(), songs.end());
        next.selectedSetlists.insert(setlists.begin(), setlists.end());
    }
    return next;
}

FolderImportState FolderImportState::toggleExpanded(const std::string& folder) const {
    auto next = *this;
    if (!next.expanded.erase(folder)) next.expanded.insert(folder);
    return next;
}

// versionsImported and missingSetlistSongs are carried over, so a run begun again after an
// interruption adds to them. The error of an earlier run is cleared.
FolderImportState FolderImportState::begin(const std::vector<int>& songs, const std::vector<int>& setlists,
                                           int total) const {
    auto next = *this;
    next.songStatuses = marked(songStatuses, songs, Status::importing);
    next.setlistStatuses = marked(setlistStatuses, setlists, Status::importing);
    next.phase = FolderImportPhase::running;
    next.runError.reset();
    next.runDone = 0;
    next.runTotal = total;
    return next;
}

FolderImportState FolderImportState::finish(FolderImportPhase newPhase) const {
    auto next = *this;
    for (auto& s : next.songStatuses) {
        // A row still importing got no outcome. Back at waiting, and still selected, it is found
        // again by pendingSongs or pendingSetlists.
        if (s == Status::importing) s = Status::waiting;
    }
    for (auto& s : next.setlistStatuses) {
        if (s == Status::importing) s = Status::waiting;
    }
    next.phase = newPhase;
    next.runDone = 0;
    // A zero total makes processed() and total() count rows again instead of reading the run's
    // numbers.
    next.runTotal = 0;
    return next;
}

FolderImportState FolderImportState::withProgress(int done, int newTotal) const {
    auto next = *this;
    next.runDone = done;
    next.runTotal = newTotal;
    return next;
}

FolderImportState FolderImportState::applyOutcomes(
    const std::vector<std::pair<std::string, FolderFileOutcome>>& outcomes, const MissingSetlistSongs& missing) const {
    auto next = *this;
    if (!preview) return next;
    std::map<std::string, int> songIndex;
    std::map<std::string, int> setlistIndex;
    for (int i = 0; i < static_cast<int>(preview->songs.size()); ++i) {
        // try_emplace keeps the first row when a path occurs twice, so an outcome goes to the
        // earlier one.
        songIndex.try_emplace(preview->songs[static_cast<std::size_t>(i)].path, i);
    }
    for (int i = 0; i < static_cast<int>(preview->setlists.size()); ++i) {
        setlistIndex.try_emplace(preview->setlists[static_cast<std::size_t>(i)].key, i);
    }
    for (const auto& [path, outcome] : outcomes) {
        if (outcome == FolderFileOutcome::started) continue;
        // Songs are looked up before setlists, and a path known to neither is ignored.
        if (auto s = songIndex.find(path); s != songIndex.end()) {
            next.songStatuses[static_cast<std::size_t>(s->second)] = statusOf(outcome);
            if (outcome == FolderFileOutcome::importedVersion) ++next.versionsImported;
        } else if (auto l = setlistIndex.find(path); l != setlistIndex.end()) {
            next.setlistStatuses[static_cast<std::size_t>(l->second)] = statusOf(outcome);
        }
    }
    for (const auto& entry : missing) {
        auto same = std::find_if(next.missingSetlistSongs.begin(), next.missingSetlistSongs.end(),
                                 [&](const auto& e) { return e.first == entry.first; });
        if (same != next.missingSetlistSongs.end()) {
            // The entry is replaced in place, so the order in which the names first arrived stays.
            same->second = entry.second;
        } else {
            next.missingSetlistSongs.push_back(entry);
        }
    }
    return next;
}

bool ProgressThrottle::accept(int done, int total) {
    // With 1000 files the step is 10: after 0, the reports 1 to 9 are dropped and 10 passes. Below
    // 200 the integer division gives at most 1, so each advance passes.
    const int step = std::max(total / 100, 1);
    // The count must rise: a number below the last one shown is refused unless it equals the
    // total. Nothing resets the memory, so a new run needs a new object.
    if (_last < 0 || done == total || done - _last >= step) {
        _last = done;
        return true;
    }
    return false;
}

}  // namespace bramet

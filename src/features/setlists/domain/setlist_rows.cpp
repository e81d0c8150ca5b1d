/*
 * Turns a setlist's entries into display rows and turns a dragged row back into a new entry order.
 * Row positions count headers and entry positions do not, so a move has to be translated between
 * the two.
 */
#include "features/setlists/domain/setlist_rows.hpp"

namespace bramet {

std::vector<SetlistRowEntry> setlistRowsOf(const std::vector<SetlistItem>& items) {
    const auto blocks = setBlocksOf(items);
    std::vector<SetlistRowEntry> rows;
    rows.reserve(items.size() + blocks.size());
    std::size_t next = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        // Blocks come in ascending startIndex, so one cursor is enough to merge them with the
        // entries.
        if (next < blocks.size() && blocks[next].startIndex == i) rows.push_back({blocks[next++], std::nullopt});
        rows.push_back({std::nullopt, i});
    }
    return rows;
}

std::optional<std::vector<SetlistItem>> movedSetlistItems(const std::vector<SetlistItem>& items,
                                                          const std::vector<SetlistRowEntry>& rows, int from, int to) {
    if (from < 0 || from >= static_cast<int>(rows.size())) return std::nullopt;
    const auto& moved = rows[static_cast<std::size_t>(from)];
    if (!moved.item) return std::nullopt;
    auto rest = rows;
    rest.erase(rest.begin() + from);
    int position = 0;
    // The target position is the number of entry rows above it. For song, break, song the rows are
    // header, 0, 1, header, 2; moving row 4 to 3 passes only a header, gives position 2 again and
    // so changes nothing.
    for (int r = 0; r < to && r < static_cast<int>(rest.size()); ++r) {
        if (rest[static_cast<std::size_t>(r)].item) ++position;
    }
    const int old = *moved.item;
    if (position == old || old >= static_cast<int>(items.size())) return std::nullopt;
    auto out = items;
    auto item = out[static_cast<std::size_t>(old)];
    out.erase(out.begin() + old);
    out.insert(out.begin() + position, std::move(item));
    return out;
}

}  // namespace bramet

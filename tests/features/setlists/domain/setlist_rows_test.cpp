#include <gtest/gtest.h>

#include <string>

#include "features/setlists/domain/setlist_rows.hpp"

namespace bramet {
namespace {

// Entries named by one letter each: lower case a song with a version, "|" a
// break, "?" a song whose version is gone, "n" a stage note.
std::vector<SetlistItem> itemsOf(const std::string& spec) {
    std::vector<SetlistItem> out;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const char c = spec[i];
        SetlistItem item{.uuid = std::string(1, c) + std::to_string(i), .setlistUuid = "s", .sortOrder = int(i)};
        if (c == '|') {
            item.kind = SetlistItemKind::pause;
            item.durationSec = 900;
        } else if (c == 'n') {
            item.kind = SetlistItemKind::note;
        } else if (c == '?') {
            item.scoreUuid = "";
        } else {
            item.scoreUuid = std::string(1, c);
            item.score = Score(Score::Fields{.uuid = std::string(1, c), .title = std::string(1, c)});
        }
        out.push_back(item);
    }
    return out;
}

// "H1" for a header of set 1, the entry's letter for an entry.
std::string shape(const std::vector<SetlistItem>& items, const std::vector<SetlistRowEntry>& rows) {
    std::string out;
    for (const auto& row : rows) {
        if (row.header) {
            out += "H" + std::to_string(row.header->number);
        } else {
            out += items[static_cast<std::size_t>(*row.item)].uuid.substr(0, 1);
        }
    }
    return out;
}

std::string letters(const std::vector<SetlistItem>& items) {
    std::string out;
    for (const auto& item : items) out += item.uuid.substr(0, 1);
    return out;
}

TEST(SetlistRowsTest, HeadersStandBeforeTheFirstEntryOfEachRealSet) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "abc"},                  // no break: no sets
        {"ab|cd", "H1ab|H2cd"},          // set 2 starts after the break
        {"|ab", "|H1ab"},                // a leading break holds no set
        {"ab|n|cd", "H1ab|n|H2cd"},      // a run with only a note is no set
        {"ab|?", "H1ab|?"},              // nor one with only a missing song
        {"", ""},
    };
    for (const auto& [spec, expected] : cases) {
        SCOPED_TRACE(spec);
        const auto items = itemsOf(spec);
        EXPECT_EQ(shape(items, setlistRowsOf(items)), expected);
    }
}

TEST(SetlistRowsTest, AMoveCountsOnlyEntryRowsAndIgnoresHeaders) {
    struct Case {
        const char* name;
        std::string spec;
        int from;
        int to;
        std::optional<std::string> after;
    };
    // Rows of "ab|cd": H1 a b | H2 c d  (0..6)
    const std::vector<Case> cases = {
        {"first song of set 2 above the break", "ab|cd", 5, 3, "abc|d"},
        {"first entry of set 2 above its own header", "ab|cd", 5, 4, std::nullopt},
        {"first entry of set 1 above its own header", "ab|cd", 1, 0, std::nullopt},
        {"the break across the next header only", "ab|cd", 3, 4, std::nullopt},
        {"a song past the break", "ab|cd", 2, 3, "a|bcd"},
        {"a header does not move", "ab|cd", 0, 4, std::nullopt},
        {"the break between b and c", "abcd|", 5, 3, "ab|cd"},
        {"last to first without sets", "abc", 2, 0, "cab"},
        {"first to last", "abc", 0, 2, "bca"},
        {"onto itself", "abc", 1, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = itemsOf(c.spec);
        const auto moved = movedSetlistItems(items, setlistRowsOf(items), c.from, c.to);
        ASSERT_EQ(moved.has_value(), c.after.has_value());
        if (moved) EXPECT_EQ(letters(*moved), *c.after);
    }
}

}  // namespace
}  // namespace bramet

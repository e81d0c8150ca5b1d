#pragma once

// The tag picker's choices and what it shows for a query: the chosen tags
// (always listed), the other tags whose names contain the query in any
// case, and whether a tag of that name can be created. Plain C++, main
// thread only.

#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/tag.hpp"

namespace bramet {

// The first tag, in list order, whose lower-cased name equals the text
// lower-cased; names are compared as stored, the text is already trimmed.
std::optional<Tag> exactTagMatch(const std::string& text, const std::vector<Tag>& tags);

// The least used colour index 0-11 (the lowest on a tie); indexes outside
// 0-11 are not counted.
int nextTagColorIndex(const std::vector<Tag>& tags);

struct TagPickerView {
    std::vector<Tag> chosen;
    std::vector<Tag> others;
    bool offerCreate = false;
    // Only "No labels yet…": the tag list is empty and nothing can be created.
    bool emptyLibrary = false;
};

class TagPickerState {
public:
    explicit TagPickerState(std::vector<std::string> initial);

    const std::vector<std::string>& selected() const { return _selected; }
    bool isSelected(const std::string& uuid) const;
    // Off when on; on (at the end) when off.
    void toggle(const std::string& uuid);
    // Adds at the end unless it is chosen already.
    void choose(const std::string& uuid);

    TagPickerView view(const std::vector<Tag>& tags, const std::string& query) const;
    // The chosen uuids, in order, that are still tags of the list.
    std::vector<std::string> applied(const std::vector<Tag>& tags) const;

private:
    std::vector<std::string> _selected;
};

}  // namespace bramet

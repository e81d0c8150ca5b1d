/*
 * Keeps the chosen tags as an ordered list of uuids without duplicates, and derives from it what
 * the picker shows and what it answers. Additions go through choose or toggle, which both look the
 * uuid up first. No tag data is held here: view and applied take the current list on each call, so
 * a uuid whose tag is gone stays chosen but appears in neither result.
 */
#include "features/library/presentation/tags/tag_picker_state.hpp"

#include <algorithm>
#include <array>

#include "core/text/text.hpp"

namespace bramet {

std::optional<Tag> exactTagMatch(const std::string& text, const std::vector<Tag>& tags) {
    const std::string folded = text::toLower(text);
    for (const Tag& tag : tags) {
        if (text::toLower(tag.name) == folded) return tag;
    }
    return std::nullopt;
}

int nextTagColorIndex(const std::vector<Tag>& tags) {
    std::array<int, 12> uses{};
    for (const Tag& tag : tags) {
        if (tag.colorIndex >= 0 && tag.colorIndex < 12) ++uses[static_cast<std::size_t>(tag.colorIndex)];
    }
    // min_element gives the first of equal minima: colours 0, 0 and 1 in use leave index 2 as the
    // first unused one.
    return static_cast<int>(std::min_element(uses.begin(), uses.end()) - uses.begin());
}

TagPickerState::TagPickerState(std::vector<std::string> initial) {
    for (auto& uuid : initial) choose(uuid);
}

bool TagPickerState::isSelected(const std::string& uuid) const {
    return std::find(_selected.begin(), _selected.end(), uuid) != _selected.end();
}

void TagPickerState::toggle(const std::string& uuid) {
    auto found = std::find(_selected.begin(), _selected.end(), uuid);
    if (found != _selected.end()) {
        _selected.erase(found);
    } else {
        _selected.push_back(uuid);
    }
}

void TagPickerState::choose(const std::string& uuid) {
    if (!isSelected(uuid)) _selected.push_back(uuid);
}

TagPickerView TagPickerState::view(const std::vector<Tag>& tags, const std::string& query) const {
    TagPickerView v;
    const std::string q = text::trim(query);
    const std::string folded = text::toLower(q);
    for (const Tag& tag : tags) {
        // Tested before the query, so a chosen tag is listed even when its name does not match;
        // the order is that of the tag list, not of choosing.
        if (isSelected(tag.uuid)) {
            v.chosen.push_back(tag);
        } else if (folded.empty() || text::toLower(tag.name).find(folded) != std::string::npos) {
            v.others.push_back(tag);
        }
    }
    // Looks at all tags, chosen ones too: with a tag "Live", the query "live" offers nothing while
    // "liv" does.
    v.offerCreate = !q.empty() && !exactTagMatch(q, tags);
    v.emptyLibrary = tags.empty() && !v.offerCreate;
    return v;
}

std::vector<std::string> TagPickerState::applied(const std::vector<Tag>& tags) const {
    std::vector<std::string> out;
    for (const std::string& uuid : _selected) {
        if (std::any_of(tags.begin(), tags.end(), [&](const Tag& t) { return t.uuid == uuid; })) out.push_back(uuid);
    }
    return out;
}

}  // namespace bramet

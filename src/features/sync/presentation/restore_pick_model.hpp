#pragma once

// What the song picker of a partial restore shows and takes: the visible
// songs (all of the version's, or only those that differ from now while the
// switch is on), the ticked songs, and the taken ones, which are the ticked
// songs the switch leaves visible, in list order. The switch starts on and
// nothing is ticked. Visible rows are worked out once per switch change, so
// a version of 10,000 songs costs one pass. Pure; main thread only.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "features/sync/domain/restore_plans.hpp"

namespace bramet {

class RestorePickModel {
public:
    using Choices = std::shared_ptr<const std::vector<RestoreSongChoice>>;

    explicit RestorePickModel(Choices choices);

    bool onlyDifferent() const { return _onlyDifferent; }
    void setOnlyDifferent(bool on);

    // Indexes into the choices, in list order.
    const std::vector<std::size_t>& visible() const { return _visible; }
    const RestoreSongChoice& visibleAt(std::size_t row) const { return (*_choices)[_visible[row]]; }
    bool isTicked(const std::string& uuid) const { return _ticked.contains(uuid); }
    void toggle(const std::string& uuid);
    void toggleVisible(std::size_t row) { toggle(visibleAt(row).uuid); }
    // The ticked uuids among the visible songs, in the visible order.
    std::vector<std::string> taken() const;
    std::size_t takenCount() const;
    // The row of a uuid among the visible ones, or none.
    std::optional<std::size_t> rowOf(const std::string& uuid) const;

private:
    Choices _choices;
    bool _onlyDifferent = true;
    std::vector<std::size_t> _visible;
    std::set<std::string> _ticked;
};

// "Artist · Not in the library any more", "Different from now", or empty.
std::string restorePickSubtitle(std::string_view language, const RestoreSongChoice& choice, bool onlyDifferent);
// "Choose at least one song", "Take 1 song", "Take 3 songs".
std::string restorePickTakeLabel(std::string_view language, std::size_t taken);

}  // namespace bramet

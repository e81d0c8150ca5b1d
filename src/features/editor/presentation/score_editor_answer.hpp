#pragma once

// The extra of "/score/<id>/edit" when the page that pushed the editor waits
// for it: the answer is the uuid of the version to show after a save, none
// when the editor closed any other way. It comes exactly once. Main thread only.

#include <functional>
#include <optional>
#include <string>

namespace bramet {

struct ScoreEditorAnswer {
    std::function<void(std::optional<std::string>)> answer;
};

}  // namespace bramet

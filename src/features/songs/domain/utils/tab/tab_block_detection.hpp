#pragma once

// Whether a version's text holds a tablature block ("{start_of_tab}" or
// "{sot}", with or without a label). Stored as the version's has_tab flag and
// read by version facets and filters. Pure, any thread.

#include <optional>
#include <string_view>

#include "features/songs/domain/models/score_content.hpp"

namespace bramet {

// True when the text is present and holds "{start_of_tab" or "{sot" (blanks
// allowed after "{" and after the name) followed by ":" or "}", in any case.
bool hasTabBlockIn(std::optional<std::string_view> text);

// True only for text content whose ChordPro holds a tab block.
bool hasTabBlock(const ScoreContent& content);

}  // namespace bramet

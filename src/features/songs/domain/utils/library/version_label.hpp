#pragma once

// The normal form of a version label, and the label of a version imported
// from a web page. Lengths count UTF-16 code units. Pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

inline constexpr std::size_t kMaxVersionLabelLength = 40;

// White-space runs to one blank, trimmed, at most 40 units (trailing blanks
// of a cut removed); none when nothing is left.
std::optional<std::string> normalizeVersionLabel(std::optional<std::string_view> label);

// The source's name ("Chordie", a host...) made unique against the existing
// labels by " 2", " 3", ... (case-insensitive); none when the source has no name.
std::optional<std::string> sourceVersionLabel(const std::optional<std::string>& sourceUrl,
                                              const std::vector<std::optional<std::string>>& existingLabels);

}  // namespace bramet

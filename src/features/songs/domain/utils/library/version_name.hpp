#pragma once

// The display name of a version in menus and lists. Pure.

#include <optional>
#include <string>

#include "core/domain/score_enums.hpp"

namespace bramet {

// The localized default names (English "Bass", "Ukulele", "PDF", "Tabs", "Chords").
struct VersionNames {
    std::string bass;
    std::string ukulele;
    std::string pdf;
    std::string tabs;
    std::string chords;
    bool operator==(const VersionNames&) const = default;
};

// The label when it is not empty; else the bass or ukulele name of the
// stored instrument; else "PDF" for PDF versions; else tabs or chords.
std::string versionNameOf(ScoreContentKind kind, bool hasTab, const std::optional<std::string>& instrument,
                          const std::optional<std::string>& label, const VersionNames& names);

}  // namespace bramet

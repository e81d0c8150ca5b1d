#pragma once

// How a version is named and pictured outside the viewer: its display name
// (the label, else a localized default from the instrument or the content)
// and its icon (by instrument, else by content). Pure apart from the
// language; any thread.

#include <cstdint>
#include <string>

#include "features/songs/domain/models/score_version_summary.hpp"
#include "features/songs/domain/utils/library/version_name.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

VersionNames versionNames(const AppLocalizations& l);

std::string versionDisplayName(const VersionNames& names, const ScoreVersionSummary& version);
inline std::string versionDisplayName(const AppLocalizations& l, const ScoreVersionSummary& version) {
    return versionDisplayName(versionNames(l), version);
}

// A Material Symbols icon by name, or a glyph of the app's own icon font
// (BrametIcons: U+E800 guitar, U+E803 bass).
struct VersionIcon {
    std::string symbol;          // empty for a glyph
    std::uint32_t glyph = 0;     // 0 for a symbol

    static VersionIcon named(std::string name) { return {std::move(name), 0}; }
    static VersionIcon bramet(std::uint32_t codePoint) { return {{}, codePoint}; }
    bool operator==(const VersionIcon&) const = default;
};

inline constexpr std::uint32_t kGuitarGlyph = 0xE800;
inline constexpr std::uint32_t kBassGlyph = 0xE803;

VersionIcon versionIcon(const ScoreVersionSummary& version);

}  // namespace bramet

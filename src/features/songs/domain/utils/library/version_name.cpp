/*
 * Chooses the text shown for a version by trying sources from the most specific to the most
 * general and returning at the first that applies.
 */
#include "features/songs/domain/utils/library/version_name.hpp"

namespace bramet {

std::string versionNameOf(ScoreContentKind kind, bool hasTab, const std::optional<std::string>& instrument,
                          const std::optional<std::string>& label, const VersionNames& names) {
    if (label && !label->empty()) return *label;
    // An absent instrument, or one that maps to neither bass nor ukulele, falls through to the
    // content kind.
    auto member = versionInstrumentFromStorage(instrument ? std::optional<std::string_view>(*instrument)
                                                          : std::nullopt);
    if (member == VersionInstrument::bass) return names.bass;
    if (member == VersionInstrument::ukulele) return names.ukulele;
    // The same in every language.
    if (kind == ScoreContentKind::pdf) return "PDF";
    if (hasTab) return names.tabs;
    return names.chords;
}

}  // namespace bramet

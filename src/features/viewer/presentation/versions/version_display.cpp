/*
 * Turns a version summary into the name and the icon shown for it. The name comes from
 * versionNameOf, fed with the localized defaults, while the icon is chosen here from the
 * instrument or, failing that, from the kind of content.
 */
#include "features/viewer/presentation/versions/version_display.hpp"

#include "features/songs/domain/utils/library/version_instrument.hpp"
#include "l10n/pick.hpp"

namespace bramet {

VersionNames versionNames(const AppLocalizations& l) {
    return {.bass = pick(l, {"Bass", "Bajo", "Basso"}),
            .ukulele = pick(l, {"Ukulele", "Ukelele", "Ukulele"}),
            .pdf = "PDF",
            .tabs = pick(l, {"Tabs", "Tabs", "Tab"}),
            .chords = pick(l, {"Chords", "Acordes", "Accordi"})};
}

std::string versionDisplayName(const VersionNames& names, const ScoreVersionSummary& version) {
    return versionNameOf(version.contentKind, version.hasTab, version.instrument, version.versionLabel, names);
}

VersionIcon versionIcon(const ScoreVersionSummary& version) {
    std::optional<VersionInstrument> instrument = versionInstrumentFromStorage(
        version.instrument ? std::optional<std::string_view>(*version.instrument) : std::nullopt);
    // The label is read only when the stored value yields no instrument, so a version stored as
    // bass keeps the bass glyph whatever its label says.
    if (!instrument && version.versionLabel) instrument = versionInstrumentFromLabel(*version.versionLabel);
    if (instrument) {
        switch (*instrument) {
            case VersionInstrument::chords: return VersionIcon::named("piano");
            case VersionInstrument::guitar: return VersionIcon::bramet(kGuitarGlyph);
            case VersionInstrument::bass: return VersionIcon::bramet(kBassGlyph);
            case VersionInstrument::ukulele: return VersionIcon::named("beach_access");
            case VersionInstrument::voice: return VersionIcon::named("mic");
        }
    }
    // Reached when neither the stored value nor the label gave an instrument; content other than a
    // PDF gets the plain note.
    if (version.contentKind == ScoreContentKind::pdf) return VersionIcon::named("picture_as_pdf");
    return VersionIcon::named("music_note");
}

}  // namespace bramet

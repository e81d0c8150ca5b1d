#pragma once

// The sheets around the web import screen: where to search, the legal notice
// of a site, the question before importing a song without chords, and what to
// do with a song the library already has. Each completes with the answer, or
// none when dismissed. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

class AppMessages;

// The web import's widget styles, once per screen.
void installWebImportCss(Gtk::Widget& anyWidget);

class SongSiteSheet {
public:
    // One card per offered site ("song_site_" and its id); the current one selected.
    static Pending<std::optional<SongSite>> show(SheetHost& sheets, AppMessages& messages, const SongSite& current,
                                                 const std::vector<SongSite>& sites);
};

class UGDisclaimerSheet {
public:
    // Not dismissable by the scrim or a drag: true for Accept, false for Decline.
    static Pending<std::optional<bool>> show(SheetHost& sheets, AppMessages& messages, const SongSite& site);
};

class LyricsOnlySheet {
public:
    // true: "Import anyway" ("lyrics_only_import"); false: "Back to results" ("lyrics_only_back").
    static Pending<std::optional<bool>> show(SheetHost& sheets, AppMessages& messages, const SongSite& site);
};

enum class SameSongChoice { addVersion, separate };

class SameSongSheet {
public:
    // "same_song_add_version" or "same_song_separate". `theme` may be null.
    static Pending<std::optional<SameSongChoice>> show(SheetHost& sheets, AppMessages& messages,
                                                       ThemeDataHolder* theme, const std::string& title);
};

}  // namespace bramet

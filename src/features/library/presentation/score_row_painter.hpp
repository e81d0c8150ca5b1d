#pragma once

// One song row of the library, painted with cairo: cover (or its
// placeholder) and booklet number, title, artist with the tag chips, and the
// key pills on the right. Main thread only (Pango).

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>

#include <optional>
#include <string>
#include <vector>

#include "core/theme/app_theme.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/tag.hpp"
#include "features/songs/domain/utils/library/library_artists.hpp"
#include "features/library/presentation/score_row_paint_cache.hpp"
#include "features/library/presentation/version_keys.hpp"

namespace bramet {

struct ScoreRowContent {
    std::string title;
    std::string artist;  // the artist, or the placeholder for none
    std::optional<std::string> bookletNumber;
    std::vector<Tag> tags;  // in tag-list order
    VersionKeyColumn keys;
    bool selected = false;
    bool numbered = false;
    bool showCovers = true;
    // The decoded cover, or none: the generated placeholder of `coverSeed`.
    Glib::RefPtr<Gdk::Pixbuf> cover;
    std::string coverSeed;
    bool divider = true;
    double dividerIndent = 0;
    double rightInset = 16;
    // Where the title and artist hold this text (any case), it is marked.
    std::string highlight;
    // Shown right after the artist in the primary colour (" · Gigs").
    std::string artistNote;
};

// One artist row of the library grouped by artist: the round picture, the
// name, the song count and a chevron.
struct ArtistRowContent {
    LibraryArtist artist;  // its name is the shown one (the placeholder for none)
    std::string songCount;
    // Decoded covers of the artist (one, or four for the mosaic); none yet: plain.
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> pictures;
    bool divider = true;
    double dividerIndent = 0;
    double rightInset = 16;
    std::string highlight;  // marked in the name, as on song rows
};

class ScoreRowPainter {
public:
    static constexpr double kRowHeight = 76;
    static constexpr double kCover = 56;

    // With a cache kept by the list across frames, rows seen before reuse
    // their layouts and rendered covers.
    static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      const ScoreRowContent& row, const ThemeData& theme, bool hovered, ScoreRowPaintCache& cache);
    // One row without a kept cache (single rows, tests).
    static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      const ScoreRowContent& row, const ThemeData& theme, bool hovered);
    static void paintArtist(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                            const ArtistRowContent& row, const ThemeData& theme, bool hovered,
                            ScoreRowPaintCache& cache);
    // Paints a made-up row with each of a row's fonts on `cr`: the fonts
    // load (Pango sorts a font set in a thread of its own, the face and its
    // glyphs load) before a list's first frame needs them. `cr` should draw
    // where the rows will, for the same font options.
    static void warmFonts(const Cairo::RefPtr<Cairo::Context>& cr, const ThemeData& theme);
    // What a song row without its cover shows in the cover's place.
    static CoverArtInputs coverPlaceholder(const std::string& seed) {
        CoverArtInputs placeholder;
        placeholder.size = kCover;
        placeholder.seed = seed;
        return placeholder;
    }
    // The footer row: "N songs", centred.
    static void paintFooter(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                            const std::string& text, const ThemeData& theme, double leftInset);
};

}  // namespace bramet

#pragma once

// One song row of the search results, painted: the library's song row and,
// under it, the quoted line of the song's text the query was found in, the
// found words marked. Main thread only (Pango).

#include <cairomm/context.h>

#include <optional>

#include "core/theme/app_theme.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/library/presentation/score_row_painter.hpp"

namespace bramet {

class SearchRowPainter {
public:
    // Room for two lines of snippet under the library row.
    static constexpr double kSnippetHeight = 34;
    static constexpr double kRowExtent = ScoreRowPainter::kRowHeight + kSnippetHeight;

    // `row.divider` draws the line under the whole row, snippet included.
    static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, const ScoreRowContent& row,
                      const std::optional<ScoreTextMatch>& match, const ThemeData& theme, bool hovered,
                      ScoreRowPaintCache& cache);
};

}  // namespace bramet

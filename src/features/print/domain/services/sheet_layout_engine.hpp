#pragma once

// Lays one SongSheet out on pages of marks: picks the body size that meets
// the page target (or the user's size), the column count, sets the header
// (title, artist, note, facts, chord diagrams), turns every line into
// unbreakable strips and flows them into columns and pages, keeping labels
// with their first line. Pure given its measurer; runs on the render worker.

#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/models/sheet_marks.hpp"
#include "features/print/domain/models/song_sheet.hpp"
#include "features/print/domain/services/sheet_text_measurer.hpp"

namespace bramet {

enum class SheetFooter { shown, hidden };

class SheetLayoutEngine {
public:
    explicit SheetLayoutEngine(const SheetTextMeasurer& measurer, SheetFooter footer = SheetFooter::shown)
        : _measurer(measurer), _footer(footer) {}

    SheetLayout layout(const SongSheet& sheet, const PrintOptions& options) const;

    // The outcome of one layout attempt at a fixed size and column count, with
    // the counters the column choice weighs.
    struct Attempt {
        SheetLayout layout;
        int lyricLines = 0;
        int wrappedLines = 0;
        int tabBreaks = 0;
    };
    Attempt attempt(const SongSheet& sheet, const PrintOptions& options, double fontSize, int columns) const;

private:
    Attempt bestAt(const SongSheet& sheet, const PrintOptions& options, double fontSize) const;

    const SheetTextMeasurer& _measurer;
    SheetFooter _footer;
};

}  // namespace bramet

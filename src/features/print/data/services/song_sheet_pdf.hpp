#pragma once

// Writes a song sheet as PDF: lays it out with the print faces' own metrics,
// then paints every page on a cairo PDF surface the exact size of the paper,
// with the faces embedded. Title, author (the artist), creator "Bramet" and
// the creation date go into the document's metadata. Runs on a render
// worker; errors (layout or writing) are thrown to the caller.

#include <chrono>
#include <memory>
#include <string>

#include "features/print/data/services/print_fonts.hpp"
#include "features/print/domain/models/booklet.hpp"
#include "features/print/domain/services/booklet_layout_engine.hpp"
#include "features/print/domain/models/print_options.hpp"
#include "features/print/domain/models/sheet_marks.hpp"
#include "features/print/domain/models/song_sheet.hpp"

namespace bramet {

// A finished render as the preview reads it: the PDF file's bytes and its paper.
class RenderedPdf {
public:
    virtual ~RenderedPdf() = default;
    virtual const std::string& bytes() const = 0;
    virtual PaperSize paper() const = 0;
};

class RenderedSheet final : public RenderedPdf {
public:
    RenderedSheet(std::string bytes, SheetLayout layout) : _bytes(std::move(bytes)), _layout(std::move(layout)) {}
    const std::string& bytes() const override { return _bytes; }
    PaperSize paper() const override { return _layout.paper; }
    const SheetLayout& layout() const { return _layout; }

private:
    std::string _bytes;
    SheetLayout _layout;
};

class RenderedBooklet final : public RenderedPdf {
public:
    RenderedBooklet(std::string bytes, BookletLayout layout, std::vector<std::string> leftOut = {})
        : _bytes(std::move(bytes)), _layout(std::move(layout)), _leftOut(std::move(leftOut)) {}
    const std::string& bytes() const override { return _bytes; }
    PaperSize paper() const override { return _layout.paper; }
    const BookletLayout& layout() const { return _layout; }
    // The titles of the PDF scores whose pages could not be merged (their pages stay blank).
    const std::vector<std::string>& leftOut() const { return _leftOut; }

private:
    std::string _bytes;
    BookletLayout _layout;
    std::vector<std::string> _leftOut;
};

class SongSheetPdf {
public:
    static RenderedSheet render(const SongSheet& sheet, const PrintOptions& options,
                                const std::shared_ptr<const PrintFonts>& fonts,
                                std::chrono::system_clock::time_point createdAt = std::chrono::system_clock::now());
    // The booklet's pages, score pages as blank placeholders (see BookletPdfPages); no author entry.
    static RenderedBooklet renderBooklet(const Booklet& booklet, const PrintOptions& options,
                                         const std::shared_ptr<const PrintFonts>& fonts,
                                         std::shared_ptr<BookletSongLayouts> songLayouts = nullptr,
                                         std::chrono::system_clock::time_point createdAt = std::chrono::system_clock::now());
};

// Writes laid-out pages as PDF bytes (shared with the booklet writer).
std::string writeSheetPdf(const std::vector<SheetPage>& pages, PaperSize paper, const class PrintText& text,
                          const std::string& title, const std::optional<std::string>& author,
                          std::chrono::system_clock::time_point createdAt);

}  // namespace bramet

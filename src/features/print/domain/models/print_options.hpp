#pragma once

// The options of one print (a song sheet or a setlist booklet): paper,
// columns, text size or page target, and four switches. Immutable values;
// any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/given.hpp"

namespace bramet {

enum class PaperSize { a4, letter };

// Page size in PDF points (1/72 inch).
double paperWidth(PaperSize paper);
double paperHeight(PaperSize paper);
// Letter for the 16 regions that use it (any case), A4 for every other code and for none.
PaperSize paperForRegion(std::optional<std::string_view> region);

// The country of a locale name ("en_US.UTF-8", "pt-BR", "de_DE@euro"), with the
// withdrawn codes read as their successors (BU as MM, DD as DE, FX as FR, TP as
// TL, YD as YE, ZR as CD); none when the name carries no country.
std::optional<std::string> regionOfLocaleName(std::string_view localeName);

// The country whose paper the system prints on: of the locale named by
// LC_ALL, else LC_PAPER, else LANG (the first one set and not empty decides,
// as for the C library; "C" names no country). `variable` reads the
// environment.
std::optional<std::string> paperRegionOfEnvironment(
    const std::function<std::optional<std::string>(std::string_view name)>& variable);

enum class PrintColumns { automatic, one, two, three };
enum class PrintFit { onePage, twoPages, free };

// The page target of a fit: 1, 2, or none for `free`.
std::optional<int> fitPages(PrintFit fit);

// The stored member names ("auto", "one", ...; "onePage", ...).
std::string_view memberName(PaperSize value);
std::string_view memberName(PrintColumns value);
std::string_view memberName(PrintFit value);
// "PaperSize.a4", "PrintColumns.auto", "PrintFit.onePage".
std::string toString(PaperSize value);
std::string toString(PrintColumns value);
std::string toString(PrintFit value);

struct PrintOptions {
    PaperSize paper = PaperSize::a4;
    PrintColumns columns = PrintColumns::automatic;
    double fontSize = 11.0;  // points; used directly only when fit is free
    PrintFit fit = PrintFit::onePage;
    bool showSectionHeaders = true;
    bool showChords = true;
    bool showDiagrams = true;
    bool pageNumbers = true;

    struct Changes {
        Given<PaperSize> paper;
        Given<PrintColumns> columns;
        Given<double> fontSize;
        Given<PrintFit> fit;
        Given<bool> showSectionHeaders;
        Given<bool> showChords;
        Given<bool> showDiagrams;
        Given<bool> pageNumbers;
    };
    PrintOptions copyWith(const Changes& changes) const;

    bool operator==(const PrintOptions&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

}  // namespace bramet

template <>
struct std::hash<bramet::PrintOptions> {
    std::size_t operator()(const bramet::PrintOptions& v) const { return v.hash(); }
};
